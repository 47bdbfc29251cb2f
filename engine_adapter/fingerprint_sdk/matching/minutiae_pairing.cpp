/*
 * Pairs the minutiae of a view A with those of a view B once an alignment is known. PairMinutiae
 * first moves A into B's frame with TransformView, using the rotation step and grid shift. It
 * gives up when too few minutiae survive, or too few lie where both grids have cells, recording
 * the count in the context. Otherwise SplitRegions cuts moved A into up to four regions around
 * mean positions. For each region, PairRegion repeatedly matches minutiae to B's nearest
 * similar-direction minutia and shifts the region by the mean offset, keeping the best weighted
 * pass. All weights come from gMatcherTuning, so a set must be applied first.
 */
#include "engine_adapter/fingerprint_sdk/matching/minutiae_pairing.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/matching/rotated_grids.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

namespace {

constexpr int kRows = kViewGridHeight;
constexpr int kColumns = kViewGridWidth;
constexpr std::uint8_t kEmpty = kEmptyCell;
constexpr int kCentreX = kRotationCentreX;
constexpr int kCentreY = kRotationCentreY;
constexpr int kSplitThreshold = kRegionSplitThreshold;
constexpr int kPairingDistance = kPairingDistanceLimit;
constexpr int kClosePairDistance = kClosePairLimit;

// Cells are 8 × 8 pixels; (20, 17) falls in row 2, column 2.
inline int CellOf(int x, int y) { return (y / 8) * kColumns + x / 8; }

inline bool InBox(int x, int y, const RegionBox& box) {
    // Both bounds are inclusive.
    return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

}  // namespace

void TrimView(std::uint8_t* view) {
    std::uint8_t* grid = view + kViewGridOffset;
    std::uint8_t before[kRows * kColumns];
    std::memcpy(before, grid, sizeof before);
    // Erodes the grid: a cell empties when it lies on the border or any cell of its 3 × 3 block
    // was empty. Reading `before` keeps cells emptied in this pass from spreading further.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            bool empty = r == 0 || r == kRows - 1 || c == 0 || c == kColumns - 1;
            for (int i = -1; i <= 1 && !empty; ++i)
                for (int j = -1; j <= 1 && !empty; ++j) empty = before[(r + i) * kColumns + c + j] == kEmpty;
            if (empty) grid[r * kColumns + c] = kEmpty;
        }
    }

    const int count = view[kViewMinutiaCountOffset];
    std::uint8_t* xs = view + kViewXOffset;
    std::uint8_t* ys = view + kViewYOffset;
    std::uint8_t* ds = view + kViewDirectionOffset;
    int kept = 0;
    // Minutiae whose cell is now empty are dropped, and the rest are packed to the front in order.
    for (int i = 0; i < count; ++i) {
        if (grid[CellOf(xs[i], ys[i])] == kEmpty) continue;
        xs[kept] = xs[i];
        ys[kept] = ys[i];
        ds[kept] = ds[i];
        ++kept;
    }
    // Zeroes the slots freed by dropped minutiae.
    for (int i = kept; i < count; ++i) xs[i] = ys[i] = ds[i] = 0;
    view[kViewMinutiaCountOffset] = static_cast<std::uint8_t>(kept);
}

void ShiftGrid(const std::uint8_t* source, std::uint8_t* destination, int dx, int dy) {
    // Cells shifted in from outside the source stay empty.
    std::memset(destination, kEmpty, kRows * kColumns);
    for (int r = 0; r < kRows; ++r) {
        // Destination (r, c) takes source (r - dy, c - dx), so a positive dx moves content right
        // and a positive dy moves it down.
        const int sr = r - dy;
        if (sr < 0 || sr >= kRows) continue;
        for (int c = 0; c < kColumns; ++c) {
            const int sc = c - dx;
            if (sc < 0 || sc >= kColumns) continue;
            destination[r * kColumns + c] = source[sr * kColumns + sc];
        }
    }
}

void TransformView(const std::uint8_t* view, const AlignmentResult& result, std::uint8_t* out) {
    const int step = result.rotationStep;
    // Steps -3..3 index the table at 0..6; step -1 gives -3.
    const int v = kRotationSteps[step + 3];
    std::memcpy(out, view, kViewRecordBytes);
    std::uint8_t rotated[kRows * kColumns];
    // The grid turns by v, while the minutiae below are turned with the angle u = -v.
    RotateGrid(view + kViewGridOffset, rotated, v, +1);
    std::uint8_t* grid = out + kViewGridOffset;
    ShiftGrid(rotated, grid, result.dx, result.dy);

    const int u = -v;
    // Directions run in 24 steps, and the added 24 keeps the sum non-negative. For v = 6: 12 × -6
    // / 60 truncates to -1, giving an offset of 23, so each direction moves back one step. For v =
    // 3 the offset is 24, which leaves directions unchanged.
    const int offset = 24 + 12 * u / 60;
    const ScaledRotation turn = RotationForAngle(u);
    const int count = view[kViewMinutiaCountOffset];
    std::uint8_t* xs = out + kViewXOffset;
    std::uint8_t* ys = out + kViewYOffset;
    std::uint8_t* ds = out + kViewDirectionOffset;
    std::memset(xs, 0, kViewMaxMinutiae);
    std::memset(ys, 0, kViewMaxMinutiae);
    std::memset(ds, 0, kViewMaxMinutiae);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        int x = view[kViewXOffset + i];
        int y = view[kViewYOffset + i];
        // Step 0 skips the rotation and its truncation.
        if (step != 0) {
            const int rx = x - kCentreX;
            const int ry = y - kCentreY;
            // Fixed-point rotation about the centre, with cosine and sine scaled by 1000; the
            // division truncates toward zero.
            x = (rx * turn.cosine - ry * turn.sine) / 1000 + kCentreX;
            y = (rx * turn.sine + ry * turn.cosine) / 1000 + kCentreY;
        }
        // The shift is in grid cells, 8 pixels each.
        x += 8 * result.dx;
        y += 8 * result.dy;
        // Minutiae that leave the 144 × 200 area, or land on an empty cell of the moved grid, are
        // dropped.
        if (x < 0 || x > 143 || y < 0 || y > 199) continue;
        if (grid[CellOf(x, y)] == kEmpty) continue;
        xs[kept] = static_cast<std::uint8_t>(x);
        ys[kept] = static_cast<std::uint8_t>(y);
        ds[kept] = static_cast<std::uint8_t>((view[kViewDirectionOffset + i] + offset) % 24);
        ++kept;
    }
    out[kViewMinutiaCountOffset] = static_cast<std::uint8_t>(kept);
}

std::uint16_t CountInCommonArea(const std::uint8_t* view, const std::uint8_t* otherGrid) {
    const std::uint8_t* grid = view + kViewGridOffset;
    const int count = view[kViewMinutiaCountOffset];
    std::uint16_t inCommon = 0;
    for (int i = 0; i < count; ++i) {
        const int cell = CellOf(view[kViewXOffset + i], view[kViewYOffset + i]);
        // A minutia counts only when its cell is filled in both grids.
        if (grid[cell] != kEmpty && otherGrid[cell] != kEmpty) ++inCommon;
    }
    return inCommon;
}

BoxCount CountInBox(const std::uint8_t* view, const RegionBox& box) {
    const int count = view[kViewMinutiaCountOffset];
    int n = 0, sumX = 0, sumY = 0;
    for (int i = 0; i < count; ++i) {
        const int x = view[kViewXOffset + i];
        const int y = view[kViewYOffset + i];
        if (!InBox(x, y, box)) continue;
        ++n;
        sumX += x;
        sumY += y;
    }
    // An empty box yields zeros, which avoids dividing by zero.
    if (n == 0) return {0, 0, 0};
    return {n, sumX / n, sumY / n};
}

void FillRegion(const std::uint8_t* view, MatchRegion& region, const RegionBox& box) {
    const int count = view[kViewMinutiaCountOffset];
    int n = 0;
    // At most kMaxRegionMinutiae are taken; any later minutiae in the box are ignored.
    for (int i = 0; i < count && n < kMaxRegionMinutiae; ++i) {
        const int x = view[kViewXOffset + i];
        const int y = view[kViewYOffset + i];
        if (!InBox(x, y, box)) continue;
        region.x[n] = static_cast<std::int16_t>(x);
        region.y[n] = static_cast<std::int16_t>(y);
        region.direction[n] = view[kViewDirectionOffset + i];
        ++n;
    }
    region.count = static_cast<std::int16_t>(n);
    // PairRegion fills these in later.
    region.regionScore = 0;
    region.closePairs = 0;
}

int SplitRegions(const std::uint8_t* view, MatchRegion* regions) {
    // Covers every coordinate a view can hold, bounds included.
    const RegionBox whole{0, 144, 0, 200};
    const BoxCount all = CountInBox(view, whole);
    // With 8 or fewer minutiae there is a single region.
    if (all.count <= kSplitThreshold) {
        FillRegion(view, regions[0], whole);
        return 1;
    }
    const int meanY = all.meanY;
    const RegionBox upper{0, 144, 0, meanY};
    const RegionBox lower{0, 144, meanY + 1, 200};
    const BoxCount top = CountInBox(view, upper);
    // Both halves must hold more than the threshold; the upper half includes the mean row.
    if (top.count <= kSplitThreshold || all.count - top.count <= kSplitThreshold) {
        FillRegion(view, regions[0], whole);
        return 1;
    }
    int n = 0;
    // Each half is split in two when both sides of its mean x hold more than the threshold.
    for (const RegionBox& half : {upper, lower}) {
        const BoxCount inHalf = CountInBox(view, half);
        // Each half is cut at its own mean x.
        const RegionBox left{0, inHalf.meanX, half.y0, half.y1};
        const RegionBox right{inHalf.meanX + 1, 144, half.y0, half.y1};
        const int l = CountInBox(view, left).count;
        if (l > kSplitThreshold && inHalf.count - l > kSplitThreshold) {
            FillRegion(view, regions[n++], left);
            FillRegion(view, regions[n++], right);
        } else {
            FillRegion(view, regions[n++], half);
        }
    }
    // The result is 2 to 4 regions.
    return n;
}

void PairRegion(MatchRegion& region, const std::uint8_t* viewB) {
    const MatcherTuning& tuning = gMatcherTuning;
    const int countB = viewB[kViewMinutiaCountOffset];
    const std::uint8_t* bx = viewB + kViewXOffset;
    const std::uint8_t* by = viewB + kViewYOffset;
    const std::uint8_t* bd = viewB + kViewDirectionOffset;

    const int n = region.count;
    int xs[kMaxRegionMinutiae];
    int ys[kMaxRegionMinutiae];
    for (int i = 0; i < n; ++i) {
        xs[i] = region.x[i];
        ys[i] = region.y[i];
    }

    int best = 0, bestClose = 0;
    for (int pass = 1; pass <= tuning.maximumPairingIterations; ++pass) {
        int sumX = 0, sumY = 0, pairs = 0, close = 0, passSum = 0;
        for (int i = 0; i < n; ++i) {
            const int d = region.direction[i];
            int bestD = 0x7FFF, bestEx = 0, bestEy = 0, bestE = 0;
            for (int l = 0; l < countB; ++l) {
                const int ex = bx[l] - xs[i];
                const int ey = by[l] - ys[i];
                // Only minutiae of B within 13 pixels on each axis are considered.
                if (std::abs(ex) >= kPairingDistance || std::abs(ey) >= kPairingDistance) continue;
                const int diff = std::abs(bd[l] - d);
                // Direction difference around the 24-step circle: 1 and 23 differ by 2.
                const int e = diff < 24 - diff ? diff : 24 - diff;
                // Only differences of 0..3 pass, so bestE always indexes directionWeights.
                if (e > kDirectionTolerance) continue;
                // The offsets are at most 13, inside the 20 × 20 table. The strict < keeps the
                // first of equally close minutiae.
                const int distance = kDistanceTable.entry[std::abs(ey)][std::abs(ex)];
                if (distance < bestD) {
                    bestD = distance;
                    bestEx = ex;
                    bestEy = ey;
                    bestE = e;
                }
            }
            // Drops minutiae with no candidate, where bestD stays 0x7FFF, and diagonal candidates
            // that are too far: offsets (13, 13) give a distance of 18.
            if (bestD >= kPairingDistance) continue;
            sumX += bestEx;
            sumY += bestEy;
            ++pairs;
            // Only pairs closer than 6 are weighted, so bestD indexes closenessWeights. In set 0 a
            // pair at distance 0 and direction 0 adds 17 × 124 = 2108.
            if (bestD < kClosePairDistance) {
                ++close;
                passSum += tuning.directionWeights[bestE] * tuning.closenessWeights[bestD];
            }
        }
        // A pass with no pairs ends the search.
        if (pairs == 0) break;
        if (passSum > best) {
            best = passSum;
            bestClose = close;
        }
        // When the mean offset is under one pixel on both axes the region has settled: sumX 3 over
        // 4 pairs stops.
        if (std::abs(sumX) < pairs && std::abs(sumY) < pairs) break;
        // Integer division truncates toward zero.
        const int shiftX = sumX / pairs;
        const int shiftY = sumY / pairs;
        for (int i = 0; i < n; ++i) {
            xs[i] += shiftX;
            ys[i] += shiftY;
        }
    }
    // The best pass sum is scaled down; in set 0, 4216 / 80 gives 52.
    region.regionScore = static_cast<std::int16_t>(best / tuning.regionScoreDivisor);
    region.closePairs = static_cast<std::int16_t>(bestClose);
}

void PairMinutiae(AlignmentResult& result, const std::uint8_t* trimmedA, const std::uint8_t* viewB,
                  MatcherContext& context) {
    result.regionScoreSum = 0;
    result.closePairCount = 0;
    result.commonMinutiae = 0;

    std::uint8_t moved[kViewRecordBytes];
    TransformView(trimmedA, result, moved);
    const int minimum = static_cast<int>(context.minimumPairingCount);
    const int countA = moved[kViewMinutiaCountOffset];
    // The shortfall is left in the context for the caller, and `commonMinutiae` stays 0.
    if (countA <= minimum) {
        context.lastShortCount = static_cast<std::uint32_t>(countA);
        context.tooFewFlag = 1;
        return;
    }
    // Counts both A's minutiae in B's area and B's minutiae in A's area.
    const int inCommon =
        CountInCommonArea(moved, viewB + kViewGridOffset) + CountInCommonArea(viewB, moved + kViewGridOffset);
    if (inCommon <= minimum) {
        context.lastShortCount = static_cast<std::uint32_t>(inCommon);
        context.tooFewFlag = 1;
        return;
    }

    MatchRegion regions[kMaxRegions];
    const int regionCount = SplitRegions(moved, regions);
    result.commonMinutiae = static_cast<std::uint16_t>(inCommon);
    for (int i = 0; i < regionCount; ++i) {
        PairRegion(regions[i], viewB);
        // The region scores and close-pair counts are summed into 16-bit fields.
        result.regionScoreSum = static_cast<std::uint16_t>(result.regionScoreSum + regions[i].regionScore);
        result.closePairCount = static_cast<std::uint16_t>(result.closePairCount + regions[i].closePairs);
    }
}

}  // namespace fpsdk
