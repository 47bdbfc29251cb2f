// Orientation normalisation: turns the half image about its centre so that the finger's
// principal axis, from the second-order moments of its region, takes a fixed direction.
#pragma once

#include <cstdint>

namespace solmirra {

// Turns `half` (w x h) into `out` (w x h) and reports the angle used (radians, in
// [-pi/2, pi/2)); `angle` may be null. 0, or 8 when the scratch mask cannot be allocated.
std::int32_t normaliseOrientation(const std::uint8_t* half, std::uint8_t* out, double* angle, int w, int h);

// Principal-axis angle of a mask (0 / 255) from its central moments, minus pi/2.
double momentOrientation(const std::uint8_t* mask, int w, int h);

// Bilinear turn by -theta about (w/2, h/2) in 1/128-sample fixed point; 0 where the source
// position falls outside the image.
void rotateImage(const std::uint8_t* src, std::uint8_t* dst, double theta, int w, int h);

}  // namespace solmirra
