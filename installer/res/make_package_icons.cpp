// Draws the finish page's result icons and the files-in-use page's corner icon into OUT_DIR,
// each one 64 x 64 image of 32 bits: a tick on green, a bar on amber, a cross on red, and a
// padlock on blue. Run by the build, so nothing binary is committed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "art_canvas.h"

namespace {

using art::Bytes;

struct Rgb {
    std::uint8_t r, g, b;
};

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double segment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A disc of `disc` with a white glyph where `glyph` holds; x, y in 0..1, y down.
Bytes icon(Rgb disc, const std::function<bool(double, double)>& glyph) {
    const int size = 64;
    Bytes image;
    art::bitmapHeader(image, size, size * size * 4);
    for (int row = size - 1; row >= 0; --row) {
        for (int col = 0; col < size; ++col) {
            const double x = (col + 0.5) / size, y = (row + 0.5) / size;
            const double r = std::hypot(x - 0.5, y - 0.5);
            Rgb c = glyph(x, y) ? Rgb{255, 255, 255} : disc;
            const std::uint8_t alpha = r <= 0.47  ? 255
                                       : r <= 0.5 ? static_cast<std::uint8_t>((0.5 - r) / 0.03 * 255)
                                                  : 0;
            image.push_back(c.b), image.push_back(c.g), image.push_back(c.r), image.push_back(alpha);
        }
    }
    for (int row = 0; row < size; ++row)
        for (int i = 0; i < size / 8; ++i) image.push_back(0);  // the mask: alpha decides
    return art::iconFile({size}, {image});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_package_icons OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto tick = [](double x, double y) {
        return segment(x, y, 0.28, 0.52, 0.44, 0.68) < 0.06 || segment(x, y, 0.44, 0.68, 0.74, 0.34) < 0.06;
    };
    auto bar = [](double x, double y) { return std::fabs(y - 0.5) < 0.07 && std::fabs(x - 0.5) < 0.26; };
    auto cross = [](double x, double y) {
        return segment(x, y, 0.32, 0.32, 0.68, 0.68) < 0.06 || segment(x, y, 0.68, 0.32, 0.32, 0.68) < 0.06;
    };
    auto lock = [](double x, double y) {
        const bool body = std::fabs(x - 0.5) < 0.2 && y > 0.46 && y < 0.76;
        const double r = std::hypot(x - 0.5, y - 0.46);
        const bool shackle = y < 0.46 && r > 0.1 && r < 0.16;
        return body || shackle;
    };
    bool ok = art::save(dir + "/result_succeeded.ico", icon({46, 139, 87}, tick));
    ok &= art::save(dir + "/result_cancelled.ico", icon({214, 137, 16}, bar));
    ok &= art::save(dir + "/result_interrupted.ico", icon({190, 52, 44}, cross));
    ok &= art::save(dir + "/file_in_use.ico", icon({42, 93, 198}, lock));
    return ok ? 0 : 1;
}
