// Scanner-sized vein images (200 wide, 400 high) for the tests and the end-to-end run: a finger
// upright in a dark frame with a few darker veins, which `veinShift` moves along the finger.
#pragma once

#include <cstdint>
#include <vector>

namespace solmirra::test_images {

inline constexpr int kScannerWidth = 200;
inline constexpr int kScannerHeight = 400;

std::vector<std::uint8_t> scannerFingerImage(int veinShift = 0);

}  // namespace solmirra::test_images
