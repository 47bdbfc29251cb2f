// The matcher written plainly, step by step as the algorithm reads, with no regard for speed.
// The optimised matcher must give the very same costs, shifts and scores.
#pragma once

#include <cstdint>

#include "vein_sdk/vein_matcher.h"

namespace solmirra::reference {

float patchDifference(const std::uint8_t* P, const std::uint8_t* Q, int x, int y, int dx, int dy);
ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3],
                             const int xQ[3]);
// The score of two 100 x 200 images (already unpacked) with their device codes; both images are
// assumed to pass the 18000-zero rule.
float imageScore(const std::uint8_t* imgA, const std::uint8_t* imgB, std::uint8_t deviceA,
                 std::uint8_t deviceB);

}  // namespace solmirra::reference
