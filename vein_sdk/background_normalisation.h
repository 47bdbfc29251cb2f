// Background normalisation: a morphological background estimate, averaged on a coarse grid of
// blocks (about 32 samples a side), interpolated bilinearly and divided out, so that the
// background becomes 128.
#pragma once

#include <cstdint>

namespace solmirra {

// Masked block means of `image` into the gw x gh grid (one byte per block, row after row);
// 128 for a block with too few masked samples.
void blockMeans(const std::uint8_t* image, std::uint8_t* grid, const std::uint8_t* mask, int width, int height, int gw,
                int gh);

// dst = src x 128 / background, the background interpolated from the grid. The samples below
// the last cell row's lower half and right of the last cell column's right half are not
// written. Needs gw >= 2 and gh >= 2; with less nothing is written.
void applyBackgroundGrid(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* grid, int width, int height,
                         int gw, int gh);

// closeThenOpen, blockMeans and applyBackgroundGrid on the width / 32 x height / 32 grid. 0 or 8.
std::int32_t normaliseBackground(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask, int width,
                                 int height);

}  // namespace solmirra
