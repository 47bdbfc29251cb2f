// Grey-image filters the enhancement pipelines are built from: median, grey dilation and
// erosion with their openings and closings, and the masked 2 x 2 downsampling.
// Images are 8-bit, row after row, stride = width; source and destination are distinct.
#pragma once

#include <cstdint>

namespace solmirra {

// Median of the (2ry + 1)-row by (2rx + 1)-column window, written displaced by rx + 1 columns
// and ry + 1 rows: the median of the window centred on (x, y) lands at (x + rx + 1, y + ry + 1).
// The first 2rx + 1 columns and 2ry + 1 rows of dst keep what they held. Windows of more than
// 49 samples (or negative radii) are outside the filter's range and leave dst untouched.
void medianFilter(const std::uint8_t* src, std::uint8_t* dst, int rx, int ry, int width, int height);

// Maximum (minimum) over the (2r + 1) x (2r + 1) window clipped to the image. 0 or 8.
std::int32_t greyDilate(std::uint8_t* dst, const std::uint8_t* src, int r, int width, int height);
std::int32_t greyErode(std::uint8_t* dst, const std::uint8_t* src, int r, int width, int height);

// Radius 10 openings and closings; each allocates one intermediate image. 0 or 8.
std::int32_t greyOpen(const std::uint8_t* src, std::uint8_t* dst, int width, int height);
std::int32_t greyClose(const std::uint8_t* src, std::uint8_t* dst, int width, int height);
std::int32_t closeThenOpen(const std::uint8_t* src, std::uint8_t* dst, int width, int height);

// dst(x, y) = mean of the 2 x 2 block at (2x, 2y) when all four samples are non-zero, else 0.
// Reports the half size width / 2 x height / 2.
void downsampleMasked(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int* outWidth, int* outHeight);

}  // namespace solmirra
