// From two images in the matcher's form to the score: the finger's edges and matching points,
// the pass weights of the two searches, the finger-width and device-code factors. Also the
// descriptor distance of the prefilter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vein_sdk/match_image.h"
#include "vein_sdk/patch_search.h"

namespace solmirra {

struct FingerEdges {
    int left[3];
    int right[3];
};

// Per matching row: left = first non-zero column in 0..49 (else 0), right = first non-zero
// column scanning 99 down to 51 (else 100). image: 100 x 200.
FingerEdges findFingerEdges(const std::uint8_t* image);
FingerEdges findFingerEdges(const MatchImage& image);

// The weight of one pass: the lowest of the three points is dropped, the mean of the other two
// is lowered by how much their shifts disagree.
float passWeight(const ShiftSearch& pass);

// The score of two images (a whole number 0..1013): 0 when either has 18000 or more zero
// samples, else the better of the forward and backward pass, scaled by the finger widths and
// the device codes (26 = edge-guided) of the two templates.
float scoreMatchImages(const MatchImage& a, const MatchImage& b, std::uint8_t deviceA, std::uint8_t deviceB);

// Sum of squared differences of two 64-value descriptors, in index order, single precision.
float descriptorDistance(const float* descA, const float* descB);
// The prefilter's test: false for 8.0 and above, NaN and infinity.
bool descriptorsClose(float distance);

}  // namespace solmirra
