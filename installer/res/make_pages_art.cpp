// Draws the wizard pages' icons and writes them into OUT_DIR: the corner icons of the pages and
// panels (16 to 64 pixels) and the start-menu tree's folder (16 pixels), all 32-bit. Run by
// the build, so nothing binary is committed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void le16(Bytes& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void le32(Bytes& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

struct Colour {
    double r, g, b;
};

// x, y in 0..1, y down: the glyph's pixels are white, the rest of `shape` the icon's colour.
using Test = bool (*)(double x, double y);

bool disc(double x, double y) { return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) <= 0.46 * 0.46; }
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
    if (std::fabs(x - 0.53) > 0.17) return std::fabs(x - 0.3) < 0.04 && std::fabs(y - 0.5) < 0.2 &&
                                           std::fmod((y - 0.3) / 0.14 + 10, 1.0) < 0.4;
    return std::fmod((y - 0.3) / 0.14 + 10, 1.0) < 0.4 && std::fabs(y - 0.5) < 0.2;
}
bool wrench(double x, double y) {  // a diagonal bar with a head: maintenance
    const double u = x - 0.5, v = y - 0.5;
    const bool bar = std::fabs(u - v) < 0.08 && std::fabs(u + v) < 0.36;
    const double hx = u + 0.17, hy = v + 0.17;
    return bar || (hx * hx + hy * hy < 0.12 * 0.12 && !(hx * hx + hy * hy < 0.05 * 0.05));
}

Bytes iconImage(Colour colour, Test shape, Test glyph, int size) {
    Bytes out;
    const int maskRow = ((size + 31) / 32) * 4;
    le32(out, 40), le32(out, size), le32(out, size * 2);
    le16(out, 1), le16(out, 32);
    le32(out, 0), le32(out, size * size * 4 + maskRow * size);
    for (int i = 0; i < 4; ++i) le32(out, 0);
    Bytes mask(maskRow * size, 0);
    const int ss = 4;
    for (int row = size - 1; row >= 0; --row) {  // bottom-up
        for (int col = 0; col < size; ++col) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const double x = (col + (sx + 0.5) / ss) / size, y = (row + (sy + 0.5) / ss) / size;
                    if (!shape(x, y)) continue;
                    const Colour c = glyph(x, y) ? Colour{255, 255, 255} : colour;
                    a += 1, r += c.r, g += c.g, b += c.b;
                }
            }
            out.push_back(a ? static_cast<std::uint8_t>(b / a) : 0);
            out.push_back(a ? static_cast<std::uint8_t>(g / a) : 0);
            out.push_back(a ? static_cast<std::uint8_t>(r / a) : 0);
            out.push_back(static_cast<std::uint8_t>(std::lround(255.0 * a / (ss * ss))));
            if (a == 0) mask[(size - 1 - row) * maskRow + col / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
        }
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

Bytes icon(Colour colour, Test shape, Test glyph, const std::vector<int>& sizes) {
    std::vector<Bytes> images;
    for (int s : sizes) images.push_back(iconImage(colour, shape, glyph, s));
    Bytes out;
    le16(out, 0), le16(out, 1), le16(out, static_cast<unsigned>(sizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(sizes[i]));
        out.push_back(static_cast<std::uint8_t>(sizes[i]));
        out.push_back(0), out.push_back(0);
        le16(out, 1), le16(out, 32);
        le32(out, static_cast<std::uint32_t>(images[i].size()));
        le32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& img : images) out.insert(out.end(), img.begin(), img.end());
    return out;
}

bool save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (f ? std::fclose(f) == 0 : false) && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Colour blue{42, 93, 198}, amber{214, 137, 16};
    const std::vector<int> corner = {16, 32, 48, 64};
    bool ok = save(dir + "/page_license.ico", icon(blue, disc, page, corner));
    ok &= save(dir + "/page_setup.ico", icon(blue, disc, gear, corner));
    ok &= save(dir + "/page_components.ico", icon(blue, disc, blocks, corner));
    ok &= save(dir + "/page_folder.ico", icon(blue, disc, folderGlyph, corner));
    ok &= save(dir + "/page_start_menu.ico", icon(blue, disc, menu, corner));
    ok &= save(dir + "/page_maintenance.ico", icon(blue, disc, wrench, corner));
    ok &= save(dir + "/tree_folder.ico", icon(amber, folderShape, none, {16}));
    if (!ok) {
        std::fprintf(stderr, "make_pages_art: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
