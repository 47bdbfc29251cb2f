// The three enhancement pipelines: vein image (width x height) in, half image
// (width / 2 x height / 2, 0 outside the finger, 1 to 254 inside) out.
//
// `half` must hold (width / 2) x (height / 2) bytes. Each pipeline returns 0, 8 when working
// memory cannot be had (the half image is then incomplete), or 87, before allocating anything,
// when width or height is below kMinPipelineSide. An over-exposed image (centre brightness
// 230 or more) is no failure: the half image is all zero.
#pragma once

#include <cstdint>

#include "vein_sdk/edge_map.h"

namespace solmirra {

// The background grid needs at least two blocks of 32 samples each way.
inline constexpr int kMinPipelineSide = 64;

// Default pipeline; its half image goes into the template.
std::int32_t enhanceVeinImage(const std::uint8_t* image, std::uint8_t* half, int width, int height, int* halfWidth,
                              int* halfHeight);

// Pipeline of scanners with device code 26: the finger mask follows the Canny edge map.
std::int32_t enhanceVeinImageEdgeGuided(const std::uint8_t* image, std::uint8_t* half, int width, int height,
                                        int* halfWidth, int* halfHeight);
// The same with another edge detector in place of detectEdges (tests).
std::int32_t enhanceVeinImageEdgeGuided(const std::uint8_t* image, std::uint8_t* half, int width, int height,
                                        int* halfWidth, int* halfHeight, EdgeDetector detect);

// Lighter pipeline whose half image is only graded.
std::int32_t enhanceForQuality(const std::uint8_t* image, std::uint8_t* half, int width, int height, int* halfWidth,
                               int* halfHeight);

// The quality pipeline into `quality` and the default (or edge-guided) pipeline into `half`,
// as the three above make them, doing the steps they share once: what the template step
// needs. On failure both half images may be incomplete.
std::int32_t enhanceForTemplate(const std::uint8_t* image, std::uint8_t* quality, std::uint8_t* half, bool edgeGuided,
                                int width, int height, int* halfWidth, int* halfHeight);

}  // namespace solmirra
