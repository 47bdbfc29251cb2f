// Quality grade of a vein image: 1 (best) to 5 (worst), from the grey-level range along three
// row pairs of the quality pipeline's half image.
#pragma once

#include <cstdint>

namespace solmirra {

// The grade reads half-image rows 50 to 155.
inline constexpr int kMinGradeHeight = 312;

// Note the argument order: height before width. Sets *grade to 0 first, then to 1 .. 5.
// 0; 8 when memory cannot be had; 87, before allocating, when width is below
// kMinPipelineSide or height below kMinGradeHeight. On failure *grade stays 0.
std::int32_t gradeImageQuality(const std::uint8_t* image, int height, int width, int* grade);

// Grade of the quality pipeline's half image (hw wide, at least 156 rows high).
int gradeHalfImage(const std::uint8_t* half, int hw);

// Grade from the three row ranges (max - min of each row pair, -255 when none qualified).
int gradeFromRanges(int range50, int range100, int range150);

}  // namespace solmirra
