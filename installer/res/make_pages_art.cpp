// Draws the wizard pages' icons and writes them into OUT_DIR: the corner icons of the pages and
// panels (16 to 64 pixels) and the start-menu tree's folder (16 pixels), all 32-bit. Run by
// the build, so nothing binary is committed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art_canvas.h"

namespace {

bool folderShape(double x, double y) {
    const bool tab = x > 0.08 && x < 0.45 && y > 0.18 && y < 0.32;
    return tab || (x > 0.08 && x < 0.92 && y >= 0.28 && y < 0.82);
}
bool none(double, double) { return false; }
bool page(double x, double y) {  // a sheet with lines: the licence
    const bool sheet = std::fabs(x - 0.5) < 0.2 && std::fabs(y - 0.5) < 0.26;
    bool line = false;
    for (double c : {0.36, 0.46, 0.56, 0.66})
        if (std::fabs(y - c) < 0.025 && std::fabs(x - 0.5) < 0.13) line = true;
    return sheet && !line;
}
bool gear(double x, double y) {  // a ring with teeth: set-up
    const double u = x - 0.5, v = y - 0.5, r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
    const double outer = 0.22 + (std::cos(8 * a) > 0.3 ? 0.06 : 0.0);
    return r < outer && r > 0.09;
}
bool blocks(double x, double y) {  // four squares: components
    const double u = std::fabs(x - 0.5), v = std::fabs(y - 0.5);
    return u > 0.03 && v > 0.03 && u < 0.2 && v < 0.2;
}
bool folderGlyph(double x, double y) { return folderShape((x - 0.5) / 0.55 + 0.5, (y - 0.5) / 0.55 + 0.5); }
bool menu(double x, double y) {  // a list of entries: the start menu
    if (std::fabs(x - 0.53) > 0.17)
        return std::fabs(x - 0.3) < 0.04 && std::fabs(y - 0.5) < 0.2 && std::fmod((y - 0.3) / 0.14 + 10, 1.0) < 0.4;
    return std::fmod((y - 0.3) / 0.14 + 10, 1.0) < 0.4 && std::fabs(y - 0.5) < 0.2;
}
bool wrench(double x, double y) {  // a diagonal bar with a head: maintenance
    const double u = x - 0.5, v = y - 0.5;
    const bool bar = std::fabs(u - v) < 0.08 && std::fabs(u + v) < 0.36;
    const double hx = u + 0.17, hy = v + 0.17;
    return bar || (hx * hx + hy * hy < 0.12 * 0.12 && !(hx * hx + hy * hy < 0.05 * 0.05));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const art::Colour blue{42, 93, 198}, amber{214, 137, 16};
    const std::vector<int> corner = {16, 32, 48, 64};
    using art::disc;
    bool ok = art::save(dir + "/page_license.ico", art::icon(blue, disc, page, corner));
    ok &= art::save(dir + "/page_setup.ico", art::icon(blue, disc, gear, corner));
    ok &= art::save(dir + "/page_components.ico", art::icon(blue, disc, blocks, corner));
    ok &= art::save(dir + "/page_folder.ico", art::icon(blue, disc, folderGlyph, corner));
    ok &= art::save(dir + "/page_start_menu.ico", art::icon(blue, disc, menu, corner));
    ok &= art::save(dir + "/page_maintenance.ico", art::icon(blue, disc, wrench, corner));
    ok &= art::save(dir + "/tree_folder.ico", art::icon(amber, folderShape, none, {16}));
    if (!ok) {
        std::fprintf(stderr, "make_pages_art: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
