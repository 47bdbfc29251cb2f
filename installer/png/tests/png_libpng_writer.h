// Pictures of any colour type, depth, filter and interlace written by libpng (test-only),
// for the differential test and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace perivox::test {

struct Image {
    std::uint32_t width, height;
    int colorType, depth, interlace, filter;  // filter: a PNG_FILTER_* mask
    bool trns;                                // a colour key (grey, RGB) or palette alphas
};

std::string name(const Image& im);
// A whole PNG file; empty when libpng refused the image.
std::vector<std::uint8_t> writeWithLibpng(const Image& im, std::mt19937& rng);

}  // namespace perivox::test
