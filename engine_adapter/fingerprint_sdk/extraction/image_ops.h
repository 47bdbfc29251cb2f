// Operations on 304 x 416 work images (see work_area.h), shared by the extraction stages.
#pragma once

#include <cstdint>

namespace fpsdk {

// k x k convolution of a width x height image, each sum divided by `divisor` (integer
// division, low 8 bits kept). Rows 0..h-1 and height-e..height-1 and, in the other rows,
// columns 0..h-1 and width-e..width-1 are copied unchanged (h = k / 2, e = k - h).
// `kernel` holds k * k signed weights row by row; k runs up to 15, and a larger k, a
// divisor of 0 or an image smaller than the kernel copies the source. source and destination
// must differ.
void ConvolveImage(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                   const std::int32_t* kernel, int k, int divisor);

// Mean over the U x U window (U = size | 1) of every crop pixel, as sum * (65535 / U^2) >> 16;
// the margin becomes 0. A size whose even part is below 2 or above 14 copies the source.
// source and destination must differ.
void BoxMean(const std::uint8_t* source, std::uint8_t* destination, int size);

// Fills the first `top` and last `bottom` rows, and the first `left` and last `right` bytes of
// every other row, with `value`.
void FillBorder(std::uint8_t* image, int top, int left, int bottom, int right, std::uint8_t value);

// |a - b| over the crop rows; their margin columns become 0, the margin rows are not written.
void AbsDifference(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination);

// Spreads the crop's grey levels after clipping `clip` pixels at each end of the histogram of
// the crop shrunk by `margin`. `scratch` holds at least kStretchScratch values.
inline constexpr int kStretchScratch = 256;
void StretchContrast(std::uint8_t* image, int margin, int clip, std::int32_t* scratch);

}  // namespace fpsdk
