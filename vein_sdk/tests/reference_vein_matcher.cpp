/*
 * Scores how alike two 100-column, 200-row images are, treating zero pixels as missing. imageScore
 * finds each image's nonzero edges on rows 50, 100 and 150, takes their midpoints as column
 * anchors and their widths as a size-mismatch factor, then runs searchBestShifts both ways round.
 * That search tries row and column shifts per anchor row, coarse then finer, costing each with
 * patchDifference. weight folds the three results into one value, the larger direction wins, and
 * device codes scale the result before it is truncated.
 */
#include "vein_sdk/tests/reference_vein_matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace solmirra::reference {

// Root-mean-square difference between P's patch around (x, y) and Q's patch around (x+dx, y+dy),
// over pixels nonzero in both; the row and column bounds are clipped so that both patches stay
// inside the image.
float patchDifference(const std::uint8_t* P, const std::uint8_t* Q, int x, int y, int dx, int dy) {
    if (x < 0 || x > 99) return 16581375.0f;
    const int rLo = std::max({-26, -y, -(y + dy)});
    const int rHi = std::min({26, 199 - y, 199 - y - dy});
    const int cLo = std::max({-16, -x, -(x + dx)});
    const int cHi = std::min({16, 99 - x, 99 - x - dx});
    float sum = 0.0f;
    int count = 0;
    // The sampling grid starts at the clipped lower bound: with y = 50, x = 50 and no shift it is
    // 14 rows by 17 columns, 238 samples, so at most 9 may be missing.
    for (int r = rLo; r <= rHi; r += 4) {
        for (int c = cLo; c <= cHi; c += 2) {
            const int p = P[(y + r) * 100 + x + c];
            const int q = Q[(y + dy + r) * 100 + x + dx + c];
            if (p != 0 && q != 0) {
                ++count;
                sum += static_cast<float>((p - q) * (p - q));
            }
        }
    }
    // Too little overlap gets the same sentinel as an out-of-range x: y = 150 with dy = 60 leaves
    // 4 rows, at most 68 samples.
    if (count < 229) return 16581375.0f;
    return std::sqrt(sum / static_cast<float>(count));
}

ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3],
                             const int xQ[3]) {
    static constexpr int rows[3] = {50, 100, 150};
    float best[3] = {16581375.0f, 16581375.0f, 16581375.0f};
    int bestY[3] = {0, 0, 0};
    int bestX[3] = {0, 0, 0};
    // Strict < keeps the first minimum met, so a row that only ever sees the sentinel keeps shift
    // (0, 0) and scores 0. The base column shift lines Q's anchor up with P's.
    auto consider = [&](int k, int sy, int sx) {
        const float cost = patchDifference(P, Q, xP[k], rows[k], (xQ[k] - xP[k]) + sx, sy);
        if (cost < best[k]) {
            best[k] = cost;
            bestY[k] = sy;
            bestX[k] = sx;
        }
    };
    for (int sy = -60; sy <= 60; sy += 4)
        for (int sx = -24; sx <= 24; sx += 4)
            for (int k = 0; k < 3; ++k) consider(k, sy, sx);
    // Snapshots are needed because consider moves bestY and bestX during the finer passes; the odd
    // offsets reach shifts off the coarse 4-step grid.
    const int coarseY[3] = {bestY[0], bestY[1], bestY[2]};
    const int coarseX[3] = {bestX[0], bestX[1], bestX[2]};
    for (int oy : {-3, -1, 1, 3})
        for (int ox : {-3, -1, 1, 3})
            for (int k = 0; k < 3; ++k) consider(k, coarseY[k] + oy, coarseX[k] + ox);
    const int refinedY[3] = {bestY[0], bestY[1], bestY[2]};
    const int refinedX[3] = {bestX[0], bestX[1], bestX[2]};
    static constexpr int diagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : diagonal)
        for (int k = 0; k < 3; ++k) consider(k, refinedY[k] + d[0], refinedX[k] + d[1]);
    ShiftSearch out;
    for (int k = 0; k < 3; ++k) {
        out.point[k].rowShift = bestY[k];
        out.point[k].columnShift = bestX[k];
        // Cost 0 gives 1000, cost 25 gives 750, and any cost of 100 or more, the sentinel
        // included, gives 0.
        out.point[k].score = std::max(1000.0f - std::min(10.0f * best[k], 1000.0f), 0.0f);
    }
    return out;
}

namespace {

// Mean of the two highest scores, reduced by the distance between their shifts. Scores 800, 900,
// 700 with shifts (4, 2) and (8, -2) give 850 * (1 - 8/1200), about 844.3. Among tied lowest
// scores the later point is dropped. Shifts stay within ±64 and ±28, so the factor stays above
// 0.84.
float weight(const ShiftSearch& s) {
    const float s0 = s.point[0].score, s1 = s.point[1].score, s2 = s.point[2].score;
    int i = 1, j = 2;
    if (s0 <= s1 && s0 <= s2) { i = 1; j = 2; }
    if (s1 <= s0 && s1 <= s2) { i = 0; j = 2; }
    if (s2 <= s0 && s2 <= s1) { i = 0; j = 1; }
    const float mean = (s.point[i].score + s.point[j].score) * 0.5f;
    const int mix = std::abs(s.point[j].rowShift - s.point[i].rowShift) +
                    std::abs(s.point[j].columnShift - s.point[i].columnShift);
    return mean * (1.0f - static_cast<float>(mix) / 1200.0f);
}

// For each anchor row this finds the first nonzero column in 0..49 (0 if there is none) and the
// last in 51..99 (100 if there is none); column 50 is never read.
void edges(const std::uint8_t* img, int left[3], int right[3]) {
    static constexpr int rows[3] = {50, 100, 150};
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t* row = img + rows[k] * 100;
        left[k] = 0;
        for (int c = 0; c <= 49; ++c)
            if (row[c] != 0) { left[k] = c; break; }
        right[k] = 100;
        for (int c = 99; c >= 51; --c)
            if (row[c] != 0) { right[k] = c; break; }
    }
}

}  // namespace

float imageScore(const std::uint8_t* imgA, const std::uint8_t* imgB, std::uint8_t deviceA,
                 std::uint8_t deviceB) {
    int lA[3], rA[3], lB[3], rB[3];
    edges(imgA, lA, rA);
    edges(imgB, lB, rB);
    // Widths come from rows 100 and 150 only. The floor of 1 keeps two empty images from dividing
    // by zero. Widths 160 and 120 give f = 0.25, so the factor is 1 - 0.51 * 0.25 = 0.8725.
    const int wA = (rA[2] - lA[2]) + (rA[1] - lA[1]);
    const int wB = (rB[2] - lB[2]) + (rB[1] - lB[1]);
    const int smaller = std::min(wA, wB);
    const int larger = std::max(std::max(wA, wB), 1);
    const float f = 1.0f - static_cast<float>(smaller) / static_cast<float>(larger);
    int xA[3], xB[3];
    for (int k = 0; k < 3; ++k) {
        xA[k] = (lA[k] + rA[k]) / 2;
        xB[k] = (lB[k] + rB[k]) / 2;
    }
    const float w1 = weight(searchBestShifts(imgA, imgB, xA, xB));
    const float w2 = weight(searchBestShifts(imgB, imgA, xB, xA));
    const float best = w1 > w2 ? w1 : w2;
    // The 0.499 is added before the device scaling, and the cast truncates. Identical images give
    // 1000.499, which becomes 1000. With code 26 on both sides that is 896.447, so 896; with code
    // 26 on one side it is 1013.505, so 1013.
    float s = (1.0f - 0.51f * f) * best + 0.499f;
    if (deviceA == 26 && deviceB == 26)
        s = s * 0.896f;
    else if (deviceA == 26 || deviceB == 26)
        s = s * 1.013f;
    return static_cast<float>(static_cast<int>(s));
}

}  // namespace solmirra::reference
