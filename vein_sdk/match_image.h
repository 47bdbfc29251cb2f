// The matcher's own form of a 100 x 200 image, made from a raw image or straight from a packed
// payload.
#pragma once

#include <cstdint>

namespace solmirra {

// The rows the matcher places its three points on, in both images.
inline constexpr int kMatchRows[3] = {50, 100, 150};

// Even and odd columns in two planes of 200 rows of 50, so the samples of a patch row (every
// second column) lie side by side. Padded for 16-byte loads past the last sample.
struct MatchImage {
    static constexpr int kPlaneWidth = 50;
    static constexpr int kPlaneBytes = kPlaneWidth * 200;
    alignas(16) std::uint8_t planes[2 * kPlaneBytes + 16];

    std::uint8_t at(int row, int column) const {
        return planes[(column & 1) * kPlaneBytes + row * kPlaneWidth + (column >> 1)];
    }
};

// image: 100 x 200, row after row.
void toMatchImage(const std::uint8_t* image, MatchImage& out);
// The packed 6250-byte payload straight into the matcher's form.
void unpackToMatchImage(const std::uint8_t* payload, MatchImage& out);

}  // namespace solmirra
