// Draws the installer's look art and writes it into OUT_DIR: the page background picture
// (background.png: 1 x 1, 8-bit RGB, one white pixel, with a pHYs chunk, 90 bytes) and the
// icons (program.ico and the operations' corner icons) as 32-bit images of 16, 32, 48 and 64
// pixels. Run by the build, so nothing binary is committed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art_canvas.h"

namespace {

using art::Bytes;

void be32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(png, crc32(png.data() + start, png.size() - start));
}

// DEFLATE of literals only, in one block of the fixed codes.
Bytes fixedLiterals(const Bytes& data) {
    Bytes out;
    int used = 8;
    auto bit = [&](unsigned b) {
        if (used == 8) out.push_back(0), used = 0;
        out.back() |= static_cast<std::uint8_t>(b << used++);
    };
    auto code = [&](unsigned c, int len) {
        for (int i = len - 1; i >= 0; --i) bit((c >> i) & 1u);
    };
    bit(1), bit(1), bit(0);  // final, type 1
    for (std::uint8_t v : data) {
        if (v < 144)
            code(0x30 + v, 8);
        else
            code(0x190 + (v - 144), 9);
    }
    code(0, 7);  // end of block
    return out;
}

Bytes backgroundPng() {
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    be32(ihdr, 1), be32(ihdr, 1);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    Bytes phys;
    be32(phys, 3780), be32(phys, 3780);  // 96 dots per inch
    phys.push_back(1);
    chunk(png, "pHYs", phys);
    const Bytes raw = {0, 255, 255, 255};
    Bytes z = {0x78, 0x9C};
    const Bytes d = fixedLiterals(raw);
    z.insert(z.end(), d.begin(), d.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    be32(z, (b << 16) | a);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

// The icons: a disc of the operation's colour with a white glyph.
bool downArrow(double x, double y) {
    const bool stem = std::fabs(x - 0.5) < 0.08 && y > 0.24 && y < 0.56;
    const bool head = y >= 0.52 && y < 0.74 && std::fabs(x - 0.5) < (0.74 - y) * 1.1;
    return stem || head;
}
bool cross(double x, double y) {
    const double u = x - 0.5, v = y - 0.5;
    return (std::fabs(u - v) < 0.11 || std::fabs(u + v) < 0.11) && std::fabs(u) < 0.22 && std::fabs(v) < 0.22;
}
bool plus(double x, double y) {
    const double u = std::fabs(x - 0.5), v = std::fabs(y - 0.5);
    return (u < 0.07 && v < 0.24) || (v < 0.07 && u < 0.24);
}
bool bars(double x, double y) {
    if (std::fabs(x - 0.5) > 0.24) return false;
    for (double c : {0.34, 0.5, 0.66})
        if (std::fabs(y - c) < 0.045) return true;
    return false;
}
bool box(double x, double y) {
    const bool outline =
        std::fabs(x - 0.5) < 0.24 && y > 0.42 && y < 0.74 && !(std::fabs(x - 0.5) < 0.17 && y > 0.49 && y < 0.67);
    return outline || downArrow(x, y * 0.8 - 0.02);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const art::Colour blue{42, 93, 198};
    const std::vector<int> sizes = {16, 32, 48, 64};
    bool ok = art::save(dir + "/background.png", backgroundPng());
    ok &= art::save(dir + "/program.ico", art::icon(blue, art::disc, box, sizes));
    ok &= art::save(dir + "/op_install.ico", art::icon(blue, art::disc, downArrow, sizes));
    ok &= art::save(dir + "/op_remove.ico", art::icon({190, 52, 44}, art::disc, cross, sizes));
    ok &= art::save(dir + "/op_repair.ico", art::icon({46, 139, 87}, art::disc, plus, sizes));
    ok &= art::save(dir + "/op_modify.ico", art::icon({214, 137, 16}, art::disc, bars, sizes));
    if (!ok) {
        std::fprintf(stderr, "make_look_art: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
