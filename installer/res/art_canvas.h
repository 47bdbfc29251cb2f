// What the build's art programs share: little-endian writing, 32-bit icon images drawn from a
// shape and a glyph with 4 x 4 samples a pixel, the .ico directory, and writing a file.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace art {

using Bytes = std::vector<std::uint8_t>;

inline void le16(Bytes& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
inline void le32(Bytes& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

struct Colour {
    double r, g, b;
};

// x, y in 0..1, y down.
using Test = bool (*)(double x, double y);

inline bool disc(double x, double y) { return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) <= 0.46 * 0.46; }

// An icon image's BITMAPINFOHEADER: twice the height, for the colour rows and the mask.
inline void bitmapHeader(Bytes& out, int size, std::uint32_t imageBytes) {
    le32(out, 40), le32(out, size), le32(out, size * 2);
    le16(out, 1), le16(out, 32);
    le32(out, 0), le32(out, imageBytes);
    for (int i = 0; i < 4; ++i) le32(out, 0);
}

// Inside `shape` the icon's colour, white where `glyph` holds too; outside, transparent.
inline Bytes iconImage(Colour colour, Test shape, Test glyph, int size) {
    Bytes out;
    const int maskRow = ((size + 31) / 32) * 4;
    bitmapHeader(out, size, size * size * 4 + maskRow * size);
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

// The .ico file of `images`, one for each of `sizes`, all 32-bit.
inline Bytes iconFile(const std::vector<int>& sizes, const std::vector<Bytes>& images) {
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

inline Bytes icon(Colour colour, Test shape, Test glyph, const std::vector<int>& sizes) {
    std::vector<Bytes> images;
    for (int s : sizes) images.push_back(iconImage(colour, shape, glyph, s));
    return iconFile(sizes, images);
}

inline bool save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (f ? std::fclose(f) == 0 : false) && ok;
}

}  // namespace art
