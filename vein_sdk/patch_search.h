// The patch cost and the search of the shift that best aligns a patch of one image with the
// other, for the three matching points.
#pragma once

#include <cstdint>

#include "vein_sdk/match_image.h"

namespace solmirra {

// The cost of a patch that cannot be compared (255^3).
inline constexpr float kUnusablePatchCost = 16581375.0f;

// Root mean square difference of a 14 x 17 sample patch of P around (x, y) against Q displaced
// by (dx, dy), over the pairs where both samples are non-zero; unusable (16581375) when x is
// outside the image or more than 9 of the 238 pairs are missing. The row-major form is the
// plain computation; the matcher's form gives the same costs.
float patchDifference(const std::uint8_t* P, const std::uint8_t* Q, int x, int y, int dx, int dy);
float patchDifference(const MatchImage& P, const MatchImage& Q, int x, int y, int dx, int dy);

struct PointShift {
    int rowShift = 0;
    int columnShift = 0;
    float score = 0.0f;  // 0..1000
};

struct ShiftSearch {
    PointShift point[3];
};

// Coarse, refine and diagonal search of the best shift for the three points (rows 50, 100, 150;
// columns xP in P, expected columns xQ in Q).
ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3], const int xQ[3]);
ShiftSearch searchBestShifts(const MatchImage& P, const MatchImage& Q, const int xP[3], const int xQ[3]);

}  // namespace solmirra
