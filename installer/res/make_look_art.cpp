// Draws the installer's look art and writes it into OUT_DIR: the page background picture
// (background.png: 1 x 1, 8-bit RGB, one white pixel, with a pHYs chunk, 90 bytes) and the
// icons (program.ico and the operations' corner icons) as 32-bit images of 16, 32, 48 and 64
// pixels. Run by the build, so nothing binary is committed.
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
        if (v < 144) code(0x30 + v, 8);
        else code(0x190 + (v - 144), 9);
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

struct Colour {
    double r, g, b;
};

// One icon: a disc of `disc` with a white glyph; x, y in 0..1, y down.
struct Art {
    Colour disc;
    bool (*glyph)(double x, double y);
};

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
    const bool outline = std::fabs(x - 0.5) < 0.24 && y > 0.42 && y < 0.74 &&
                         !(std::fabs(x - 0.5) < 0.17 && y > 0.49 && y < 0.67);
    return outline || downArrow(x, y * 0.8 - 0.02);
}

Bytes iconImage(const Art& art, int size) {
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
                    if ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) > 0.46 * 0.46) continue;
                    const Colour c = art.glyph(x, y) ? Colour{255, 255, 255} : art.disc;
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

Bytes icon(const Art& art) {
    const int sizes[] = {16, 32, 48, 64};
    std::vector<Bytes> images;
    for (int s : sizes) images.push_back(iconImage(art, s));
    Bytes out;
    le16(out, 0), le16(out, 1), le16(out, 4);
    std::uint32_t offset = 6 + 16 * 4;
    for (int i = 0; i < 4; ++i) {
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
    const Colour blue{42, 93, 198};
    bool ok = save(dir + "/background.png", backgroundPng());
    ok &= save(dir + "/program.ico", icon({blue, box}));
    ok &= save(dir + "/op_install.ico", icon({blue, downArrow}));
    ok &= save(dir + "/op_remove.ico", icon({{190, 52, 44}, cross}));
    ok &= save(dir + "/op_repair.ico", icon({{46, 139, 87}, plus}));
    ok &= save(dir + "/op_modify.ico", icon({{214, 137, 16}, bars}));
    if (!ok) {
        std::fprintf(stderr, "make_look_art: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
