// Intensity edge map for the edge-guided finger mask.
#pragma once

#include <cstdint>

namespace solmirra {

// Canny edges (thresholds 30 and 150, aperture 3, L1 gradient) as a map of 0 and 255.
// 0, or 8 when OpenCV fails (it reports allocation failure by exception).
std::int32_t detectEdges(const std::uint8_t* image, std::uint8_t* edges, int width, int height);

// Signature of an edge detector, so that tests can hand the pipeline a crafted edge map.
using EdgeDetector = std::int32_t (*)(const std::uint8_t* image, std::uint8_t* edges, int width, int height);

}  // namespace solmirra
