/*
 * Scores a pair of views: A's set of rotated grids is found in, or added to, the two-entry cache,
 * and a staged search picks the rotation step and grid shift with the lowest orientation cost
 * against B's grid. The minutiae are then paired, and the figures are folded into one score of
 * 0..1000. Two variants of the cost, the search schedule and the score formula exist, and function
 * pointers in the tuning record choose which one the dispatchers call. A one-way score inside one
 * tuned band is retried with B turned both ways. A score inside another band is recomputed with
 * the views swapped and averaged. The cache state lives in the context's workspace, not in the
 * scorer.
 */
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"

#include <algorithm>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/matching/minutiae_pairing.h"
#include "engine_adapter/fingerprint_sdk/matching/rotated_grids.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

namespace {

constexpr int kRows = kViewGridHeight;
constexpr int kColumns = kViewGridWidth;
// A placement must cost less than this to be recorded at all.
constexpr int kNoPlacementCost = 2000;
constexpr int kTooLittleOverlapCost = 6000;

// One packed sum per placement: orientation distances in the upper half, pairs in the lower.
template <int kFirstColumn, int kLastColumn>
int GridCostOverColumns(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells) {
    // Only rows where both the probe row r and the candidate row r - dy lie in 0..24 are compared;
    // dy = 3 compares probe rows 3..24 with candidate rows 0..21.
    const int firstRow = std::max(0, dy);
    const int lastRow = kRows - 1 + std::min(0, dy);
    // Candidate columns outside the grid are margin cells, which are empty and add nothing.
    const int firstColumn = std::max(kFirstColumn, dx);
    // Whatever the shift, Set1 never reads probe columns 0, 16 and 17, and Set0 never reads column
    // 17.
    const int lastColumn = std::min(kLastColumn, kColumns - 1 + dx);
    std::uint32_t sum = 0;
    for (int r = firstRow; r <= lastRow; ++r) {
        const std::uint8_t* probe = probeGrid + r * kColumns;
        const int candidate = (r - dy) * kRotatedSlotRowBytes + kRotatedSlotDataColumn - dx;
        for (int c = firstColumn; c <= lastColumn; ++c)
            sum += static_cast<std::uint32_t>(gGridCostTable[probe[c] + slot[candidate + c]]);
    }
    const std::uint32_t n = sum & 0xFFFF;
    *cells = n;
    const MatcherTuning& tuning = gMatcherTuning;
    // Testing the count first also keeps n = 0 away from the division below whenever the minimum
    // is at least one.
    if (n < tuning.minimumOverlapCells) return kTooLittleOverlapCost;
    // Shifting by 16 - costShift keeps the distance half scaled by 2 to the costShift, and
    // dividing by n turns it into a mean per compared cell.
    return static_cast<int>((sum >> (16 - tuning.costShift)) * tuning.costMultiplier / n);
}

// How a stage picks rotation steps: step 0 only, -1 and 1, the current best step, or up to three
// steps around it.
enum class StageSteps { kZero, kOneEachWay, kCurrent, kAround };

// One stage of the schedule: offsets from the best placement as it stood when the stage began.
struct SearchStage {
    StageSteps steps;
    std::int8_t dyCount;
    std::int8_t dy[5];
    std::int8_t dxCount;
    std::int8_t dx[5];
};

// Each schedule starts with a coarse grid of shifts at step 0, and later stages refine around the
// winner; Set1 starts with dy -8..8 in steps of 4 and dx -6..6 in steps of 3.
constexpr SearchStage kSet1Stages[] = {
    {StageSteps::kZero, 5, {-8, -4, 0, 4, 8}, 5, {-6, -3, 0, 3, 6}},
    {StageSteps::kZero, 2, {-1, 1}, 3, {-1, 0, 1}},
    {StageSteps::kOneEachWay, 1, {0}, 1, {0}},
    {StageSteps::kAround, 2, {-1, 1}, 1, {0}},
    {StageSteps::kCurrent, 1, {0}, 2, {-1, 1}},
    {StageSteps::kCurrent, 2, {-1, 1}, 1, {0}},
    {StageSteps::kCurrent, 1, {0}, 2, {-1, 1}},
    {StageSteps::kAround, 5, {-4, -2, 0, 2, 4}, 2, {-1, 1}},
    {StageSteps::kAround, 2, {-1, 1}, 2, {-1, 1}},
    {StageSteps::kCurrent, 2, {-1, 1}, 2, {-1, 1}},
    {StageSteps::kCurrent, 2, {-1, 1}, 1, {0}},
    {StageSteps::kCurrent, 1, {0}, 2, {-1, 1}},
};

constexpr SearchStage kSet0Stages[] = {
    {StageSteps::kZero, 3, {-5, 0, 5}, 3, {-5, 0, 5}},
    {StageSteps::kZero, 2, {-1, 1}, 3, {-1, 0, 1}},
    {StageSteps::kOneEachWay, 1, {0}, 1, {0}},
    {StageSteps::kCurrent, 1, {0}, 2, {-2, 2}},
    {StageSteps::kAround, 2, {-4, 4}, 1, {0}},
    {StageSteps::kAround, 2, {-2, 2}, 2, {-1, 1}},
    {StageSteps::kAround, 2, {-1, 1}, 2, {-1, 1}},
    {StageSteps::kAround, 3, {-1, 0, 1}, 3, {-1, 0, 1}},
    {StageSteps::kCurrent, 3, {-1, 0, 1}, 3, {-1, 0, 1}},
};

template <std::size_t kStageCount>
void RunSchedule(const SearchStage (&stages)[kStageCount], AlignmentResult& best, const RotatedGridSet& set,
                 const std::uint8_t* probeGrid) {
    // If no placement beats kNoPlacementCost, the result stays at step 0 with no shift, cost 2000
    // and no overlap.
    best.overlapCells = 0;
    best.cost = kNoPlacementCost;
    best.dx = 0;
    best.dy = 0;
    best.rotationStep = 0;
    const auto gridCost = gMatcherTuning.gridCost;
    for (const SearchStage& stage : stages) {
        // A stage centres on the best placement as it stood before the stage began, so an
        // improvement found inside a stage moves only the later stages.
        const int step = best.rotationStep;
        const int dy = best.dy;
        const int dx = best.dx;
        int steps[3];
        int stepCount = 0;
        switch (stage.steps) {
        case StageSteps::kZero:
            steps[stepCount++] = 0;
            break;
        case StageSteps::kOneEachWay:
            steps[stepCount++] = -1;
            steps[stepCount++] = 1;
            break;
        case StageSteps::kCurrent:
            steps[stepCount++] = step;
            break;
        case StageSteps::kAround: {
            // The range is clamped to -3..3: step 3 tries 2 and 3, while step -3 tries -3, -2 and
            // -1.
            const int lo = step > -3 ? step - 1 : -3;
            const int hi = std::min(lo + 2, 3);
            for (int s = lo; s <= hi; ++s) steps[stepCount++] = s;
            break;
        }
        }
        for (int i = 0; i < stepCount; ++i) {
            const std::uint8_t* slot = &set.slots[steps[i] + 3][0][0];
            for (int y = 0; y < stage.dyCount; ++y) {
                for (int x = 0; x < stage.dxCount; ++x) {
                    const int tryDy = dy + stage.dy[y];
                    const int tryDx = dx + stage.dx[x];
                    std::uint32_t cells = 0;
                    const int cost = gridCost(slot, probeGrid, tryDx, tryDy, &cells);
                    // The comparison is strict, so on a tie the placement tried first is kept.
                    if (cost < best.cost) {
                        best.cost = static_cast<std::int16_t>(cost);
                        best.overlapCells = static_cast<std::uint16_t>(cells);
                        best.dx = static_cast<std::int16_t>(tryDx);
                        best.dy = static_cast<std::int16_t>(tryDy);
                        best.rotationStep = static_cast<std::int16_t>(steps[i]);
                    }
                }
            }
        }
    }
}

class MatcherScorer final : public ViewScorer {
public:
    // The scorer keeps no cache of its own and works on the workspace of the context it is given.
    int Score(MatcherContext& context, const std::uint8_t* viewA, const std::uint8_t* viewB) override {
        return ScoreViews(context.scoreWorkspace, viewA, viewB, context);
    }
};

}  // namespace

int GridCostSet1(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells) {
    return GridCostOverColumns<1, 15>(slot, probeGrid, dx, dy, cells);
}

int GridCostSet0(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells) {
    return GridCostOverColumns<0, 16>(slot, probeGrid, dx, dy, cells);
}

void SearchAlignmentSet1(AlignmentResult& result, const RotatedGridSet& set, const std::uint8_t* probeGrid) {
    RunSchedule(kSet1Stages, result, set, probeGrid);
}

void SearchAlignmentSet0(AlignmentResult& result, const RotatedGridSet& set, const std::uint8_t* probeGrid) {
    RunSchedule(kSet0Stages, result, set, probeGrid);
}

int CombineMatchScoreSet1(const AlignmentResult& result, int countA, int countB) {
    const int n = result.commonMinutiae;
    const int p = result.closePairCount;
    const int w = result.regionScoreSum;
    const int v = result.overlapCells;
    const int c = result.cost;
    const int k = gMatcherTuning.maximumAlignmentCost;
    // Fewer than five common minutiae score 0; from five up, the denominator below is at least 40.
    if (n < 5) return 0;
    // h rewards close pairs relative to the common count, weighted by overlap: n = 10, p = 6 and v
    // = 200 give 120 + 12 - 10 = 122.
    const int h = v * p / n + 2 * p - n;
    if (h < -50) return 0;
    const int g = k - c - countA + 236 + h + w;
    if (g < 372) return 0;
    int s = h + g * w / (std::max(countA, countB) / 2 + 8 * n);
    // The floor is h + 205, and h is at least -50 here, so a pair that passes both gates scores at
    // least 155.
    if (s < h + 205) s = h + 205;
    if (s > 1000) s = 1000;
    return s;
}

int CombineMatchScoreSet0(const AlignmentResult& result, int countA, int countB) {
    const int n = result.commonMinutiae;
    const int p = result.closePairCount;
    const int w = result.regionScoreSum;
    const int v = result.overlapCells;
    const int c = result.cost;
    const int k = gMatcherTuning.maximumAlignmentCost;
    if (n < 5) return 0;
    // Takes the same inputs as Set1 but has no gate besides n; the denominator max(countA, countB)
    // + 9n is at least 45.
    int s = w * (w + k + 230 - 2 * countA - c) / (std::max(countA, countB) + 9 * n) + v * p / n + 2 * p - n;
    if (s < 0) s = 0;
    if (s > 1000) s = 1000;
    return s;
}

// The tuning record's pointers choose the variant behind each of these three dispatchers.
void SearchAlignment(AlignmentResult& result, const RotatedGridSet& set, const std::uint8_t* probeGrid) {
    gMatcherTuning.searchAlignment(result, set, probeGrid);
}

int GridCost(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells) {
    return gMatcherTuning.gridCost(slot, probeGrid, dx, dy, cells);
}

int CombineMatchScore(const AlignmentResult& result, int countA, int countB) {
    return gMatcherTuning.combineMatchScore(result, countA, countB);
}

int ScoreAligned(ScoreWorkspace& workspace, const std::uint8_t* viewA, const std::uint8_t* viewB,
                 MatcherContext& context) {
    AlignmentResult result{};
    // Reads the set chosen by ScoreViewOneWay, so currentSet must point at A's set before this
    // call.
    SearchAlignment(result, *workspace.currentSet, viewB + kViewGridOffset);
    // A best cost at or above the limit scores 0, and no pairing is done.
    if (result.cost >= gMatcherTuning.maximumAlignmentCost) return 0;
    // Trimming works in place, so the copy keeps A unchanged for the retries that reuse it.
    std::uint8_t trimmed[kViewRecordBytes];
    std::memcpy(trimmed, viewA, kViewRecordBytes);
    TrimView(trimmed);
    PairMinutiae(result, trimmed, viewB, context);
    // The counts come from the untrimmed views.
    return CombineMatchScore(result, viewA[kViewMinutiaCountOffset], viewB[kViewMinutiaCountOffset]);
}

int ScoreViewOneWay(ScoreWorkspace& workspace, const std::uint8_t* viewA, const std::uint8_t* viewB,
                    MatcherContext& context) {
    const std::uint8_t* grid = viewA + kViewGridOffset;
    // The key is the grid bytes only, which is all BuildRotatedGrids reads, so views that share a
    // grid share a set.
    if (std::memcmp(grid, workspace.keyGrids[0], kViewGridCells) == 0) {
        workspace.currentSet = &workspace.sets[0];
    } else if (std::memcmp(grid, workspace.keyGrids[1], kViewGridCells) == 0) {
        workspace.currentSet = &workspace.sets[1];
    } else {
        // Misses fill the slots alternately, 0, 1, 0 and so on, replacing the older entry.
        const int slot = workspace.nextSlot & 1;
        workspace.currentSet = &workspace.sets[slot];
        std::memcpy(workspace.keyGrids[slot], grid, kViewGridCells);
        workspace.nextSlot = (slot + 1) % kGridCacheEntries;
        BuildRotatedGrids(workspace.sets[slot], viewA);
    }

    const MatcherTuning& tuning = gMatcherTuning;
    const int e = ScoreAligned(workspace, viewA, viewB, context);
    // A score outside the retry band, bounds included, is returned as it is; inside the band B is
    // turned both ways and the highest of the three scores wins.
    if (e < tuning.rotationRetryLow || e > tuning.rotationRetryHigh) return e;

    std::uint8_t turned[kViewRecordBytes];
    // The turned copies are scored against A's cached set; only B changes.
    RotateViewBy(viewB, turned, kRotate22Cosine, kRotate22Sine);
    int best = e;
    const int f = ScoreAligned(workspace, viewA, turned, context);
    if (f > best) best = f;
    RotateViewBy(viewB, turned, kRotate22Cosine, -kRotate22Sine);
    const int g = ScoreAligned(workspace, viewA, turned, context);
    return g > best ? g : best;
}

std::int16_t ScoreViews(ScoreWorkspace& workspace, const std::uint8_t* viewA, const std::uint8_t* viewB,
                        MatcherContext& context) {
    const MatcherTuning& tuning = gMatcherTuning;
    const int a = ScoreViewOneWay(workspace, viewA, viewB, context);
    // Outside the symmetric window the one-way score is the answer; inside it B is scored against
    // A as well.
    if (a < tuning.symmetricWindowLow || a > tuning.symmetricWindowHigh) return static_cast<std::int16_t>(a);
    // Put the next slot back: a miss on B fills the slot that the next miss overwrites again,
    // so A's set stays cached while A is scored against a row of views.
    const std::int32_t nextSlot = workspace.nextSlot;
    // This call makes B's set current and may fill a cache slot with it.
    const int b = ScoreViewOneWay(workspace, viewB, viewA, context);
    workspace.nextSlot = nextSlot;
    // The sum is scaled by the tuning's numerator over its denominator, and the integer division
    // truncates.
    return static_cast<std::int16_t>((a + b) * tuning.symmetricNumerator / tuning.symmetricDenominator);
}

ViewScorer& MatcherViewScorer() {
    // One shared instance; a function-local static is initialised once, even when the first calls
    // are concurrent.
    static MatcherScorer scorer;
    return scorer;
}

}  // namespace fpsdk
