// Draws the program's icon (a fingertip's ridges on a blue disc) and writes it as a .ico with
// 32-bit images of 16, 20, 24, 32, 40, 48, 96 and 256 pixels. Run by the build, so the icon
// is made from this source and never committed as a binary.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const int kSizes[] = {16, 20, 24, 32, 40, 48, 96, 256};

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct Colour {
    double b, g, r;
};

bool inDisc(double x, double y) { return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) <= 0.46 * 0.46; }

// Ridges: rings around a point below the middle, cut off at the disc's lower part.
bool onRidge(double x, double y) {
    const double dx = x - 0.5, dy = y - 0.58;
    const double d = std::sqrt(dx * dx + dy * dy * 0.8);
    if (d > 0.34 || y > 0.86) return false;
    const double phase = std::fmod(d / 0.075, 1.0);
    return phase > 0.25 && phase < 0.62;
}

// Bottom-up BGRA, then the AND mask (1: transparent), rows padded to 4 bytes.
std::vector<std::uint8_t> image(int size) {
    std::vector<std::uint8_t> out;
    const int maskRow = ((size + 31) / 32) * 4;
    put32(out, 40);
    put32(out, size);
    put32(out, size * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, size * size * 4 + maskRow * size);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    std::vector<std::uint8_t> mask(maskRow * size, 0);
    const int ss = 4;  // supersampling per axis
    const Colour disc{0xA8, 0x5A, 0x1E}, ridge{0xFF, 0xFF, 0xFF};
    for (int row = size - 1; row >= 0; --row) {
        const int maskOffset = (size - 1 - row) * maskRow;
        for (int col = 0; col < size; ++col) {
            double a = 0, b = 0, g = 0, r = 0;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const double x = (col + (sx + 0.5) / ss) / size, y = (row + (sy + 0.5) / ss) / size;
                    if (!inDisc(x, y)) continue;
                    const Colour& c = onRidge(x, y) ? ridge : disc;
                    a += 1, b += c.b, g += c.g, r += c.r;
                }
            }
            const double n = ss * ss;
            // Colour averaged over the covered samples: icons store straight alpha.
            out.push_back(a ? static_cast<std::uint8_t>(b / a) : 0);
            out.push_back(a ? static_cast<std::uint8_t>(g / a) : 0);
            out.push_back(a ? static_cast<std::uint8_t>(r / a) : 0);
            out.push_back(static_cast<std::uint8_t>(std::lround(255.0 * a / n)));
            if (a == 0) mask[maskOffset + col / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
        }
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.ico\n", argv[0]);
        return 2;
    }
    const int count = sizeof kSizes / sizeof kSizes[0];
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : kSizes) images.push_back(image(size));
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, count);
    std::uint32_t offset = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        out.push_back(kSizes[i] == 256 ? 0 : kSizes[i]);
        out.push_back(kSizes[i] == 256 ? 0 : kSizes[i]);
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& img : images) out.insert(out.end(), img.begin(), img.end());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
