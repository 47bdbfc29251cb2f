// The vein matcher: both payloads are unpacked to 100 x 200 images, the finger's edges found on
// rows 50, 100 and 150, one point per row placed at the finger's centre, and for each point the
// shift searched that best aligns a patch of one image with the other. The best two points, the
// consistency of their shifts, the finger width and the device codes give the score (0..1013).
// All arithmetic that reaches the score is single precision.
#pragma once

#include <cstdint>

namespace solmirra {

inline constexpr int kMatchRows[3] = {50, 100, 150};
// The cost of a patch that cannot be compared (255^3).
inline constexpr float kUnusablePatchCost = 16581375.0f;

// The matcher's own form of a 100 x 200 image: even and odd columns in two planes of 200 rows of
// 50, so the samples of a patch row (every second column) lie side by side. Padded for 16-byte
// loads past the last sample.
struct MatchImage {
    static constexpr int kPlaneWidth = 50;
    static constexpr int kPlaneBytes = kPlaneWidth * 200;
    alignas(16) std::uint8_t planes[2 * kPlaneBytes + 16];

    std::uint8_t at(int row, int column) const {
        return planes[(column & 1) * kPlaneBytes + row * kPlaneWidth + (column >> 1)];
    }
};

// image: 100 x 200, row after row.
void toMatchImage(const std::uint8_t* image, MatchImage& out);
// The packed 6250-byte payload straight into the matcher's form.
void unpackToMatchImage(const std::uint8_t* payload, MatchImage& out);

struct FingerEdges {
    int left[3];
    int right[3];
};

// Per matching row: left = first non-zero column in 0..49 (else 0), right = first non-zero
// column scanning 99 down to 51 (else 100). image: 100 x 200.
FingerEdges findFingerEdges(const std::uint8_t* image);
FingerEdges findFingerEdges(const MatchImage& image);

// Root mean square difference of a 14 x 17 sample patch of P around (x, y) against Q displaced
// by (dx, dy), over the pairs where both samples are non-zero; unusable (16581375) when x is
// outside the image or more than 9 of the 238 pairs are missing.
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
ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3],
                             const int xQ[3]);
ShiftSearch searchBestShifts(const MatchImage& P, const MatchImage& Q, const int xP[3],
                             const int xQ[3]);

// The weight of one pass: the lowest of the three points is dropped, the mean of the other two
// is lowered by how much their shifts disagree.
float passWeight(const ShiftSearch& pass);

// Sum of squared differences of two 64-value descriptors, in index order, single precision.
float descriptorDistance(const float* descA, const float* descB);
// The prefilter's test: false for 8.0 and above, NaN and infinity.
bool descriptorsClose(float distance);

// Ordinal 102. Null pointer -> 87 (score set to 0 when it can be); a header the matcher does not
// accept -> 87 with score 0; else result 0 and the score.
std::int32_t compareVeinTemplates(const void* a, const void* b, float* score);

// Ordinal 103: the prefilter on the caller's descriptors, then compareVeinTemplates when close.
std::int32_t fastMatchTemplates(const void* a, const void* b, const float* descA,
                                const float* descB, float* score);

// Ordinal 105: magic of b, then of a (0x20000015, score untouched); with a descriptor in both,
// the prefilter on the stored descriptors; else compareVeinTemplates.
std::int32_t matchTemplatesEx(const void* a, const void* b, float* score);

}  // namespace solmirra
