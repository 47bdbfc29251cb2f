// Finger region of a vein image: 255 inside the finger, 0 outside.
#pragma once

#include <cstdint>

namespace solmirra {

// Mean of the central region (rows h/4 .. 3h/4 - 1, columns 3w/8 .. 5w/8 - 1) as the
// saturation test sees it.
int centreBrightness(const std::uint8_t* image, int width, int height);

// Centre brightness at which an image counts as over-exposed.
inline constexpr int kSaturatedCentreBrightness = 230;

// Mask from intensity edges on the four sides. 0 or 8.
std::int32_t buildFingerMask(const std::uint8_t* image, std::uint8_t* mask, int width, int height);

// Mask from intensity edges, pulled to the runs of an edge map where they lie close by.
// `edgesAndMask` holds the edge map (0 / 255) on entry and the mask on return. 0 or 8.
std::int32_t buildFingerMaskFromEdges(const std::uint8_t* image, std::uint8_t* edgesAndMask, int width, int height);

}  // namespace solmirra
