/*
 * Tests the view matcher under both tuning sets, which SelectTuningProfile picks by SDK mode: 1
 * for set 0 and 2 for set 1. The cases cover the alignment search over rotated grid sets, the grid
 * cost gate and distance, and the final score formulas. They also cover the symmetric and retry
 * windows of ScoreViews and the reuse of cached grid sets in the score workspace. Several tests
 * swap routine pointers or window bounds in the process-wide gMatcherTuning and restore them
 * through TuningGuard. The recording and scripted routines share file-scope globals that each test
 * resets before it searches.
 */
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <tuple>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/matching/minutiae_pairing.h"
#include "engine_adapter/fingerprint_sdk/matching/rotated_grids.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {
namespace {

using test::View;

// Puts the process-wide tuning back after a test changed a field or a routine.
class TuningGuard {
public:
    // Copies the whole tuning on construction and writes it back on destruction, so it restores
    // whatever profile was selected before the guard was made.
    TuningGuard() : saved_(gMatcherTuning) {}
    ~TuningGuard() { gMatcherTuning = saved_; }

private:
    MatcherTuning saved_;
};

struct SetCase {
    const char* name;
    std::uint32_t mode;  // SDK mode selecting the set
};
// Set 1 comes first. Mode 2 selects it, as the routine check below shows.
const SetCase kBothSets[] = {{"set 1", 2}, {"set 0", 1}};

// A constant orientation field: every turned copy still aligns under the cost gate.
View FlatView() {
    View v = test::EmptyView();
    // Orientation 20 in every inner cell, with six minutiae given as x, y and direction.
    test::FillInner(v, [](int, int) { return 20; });
    test::SetMinutiae(v, {{40, 40, 3}, {90, 60, 10}, {60, 120, 20}, {100, 150, 5}, {30, 170, 12}, {110, 100, 8}});
    return v;
}

TEST(ViewMatcher, EachSetCallsItsOwnRoutines) {
    auto context = test::NewContext();
    SelectTuningProfile(context.get(), 1);
    EXPECT_EQ(gMatcherTuning.searchAlignment, &SearchAlignmentSet0);
    EXPECT_EQ(gMatcherTuning.gridCost, &GridCostSet0);
    EXPECT_EQ(gMatcherTuning.combineMatchScore, &CombineMatchScoreSet0);
    SelectTuningProfile(context.get(), 2);
    EXPECT_EQ(gMatcherTuning.searchAlignment, &SearchAlignmentSet1);
    EXPECT_EQ(gMatcherTuning.gridCost, &GridCostSet1);
    EXPECT_EQ(gMatcherTuning.combineMatchScore, &CombineMatchScoreSet1);
}

TEST(ViewMatcher, SelfComparisonAlignsAtZeroCostWithoutShiftOrTurn) {
    auto context = test::NewContext();
    for (const SetCase& set : kBothSets) {
        SelectTuningProfile(context.get(), set.mode);
        const View v = test::PrintLikeView(7);
        RotatedGridSet grids;
        // Filling every byte with kEmptyCell first means that any cell BuildRotatedGrids leaves
        // unwritten reads as empty.
        std::memset(&grids, kEmptyCell, sizeof grids);
        BuildRotatedGrids(grids, v.data());
        AlignmentResult result{};
        SearchAlignment(result, grids, ViewGrid(v.data()));
        EXPECT_EQ(result.cost, 0) << set.name;
        EXPECT_EQ(result.dx, 0) << set.name;
        EXPECT_EQ(result.dy, 0) << set.name;
        EXPECT_EQ(result.rotationStep, 0) << set.name;
        // 23 inner rows by the compared columns that are inner columns too.
        EXPECT_EQ(result.overlapCells, set.mode == 2 ? 23 * 15 : 23 * 16) << set.name;
        // A view compared with itself gets the top score of 1000 in both sets.
        EXPECT_EQ(ScoreViews(context->scoreWorkspace, v.data(), v.data(), *context), 1000) << set.name;
    }
}

TEST(ViewMatcher, SearchFindsAShiftedAndATurnedCopy) {
    auto context = test::NewContext();
    for (const SetCase& set : kBothSets) {
        SelectTuningProfile(context.get(), set.mode);
        const View a = test::PrintLikeView(3);
        RotatedGridSet grids;
        std::memset(&grids, kEmptyCell, sizeof grids);
        BuildRotatedGrids(grids, a.data());

        // A placement of the first stage.
        const int dx = set.mode == 2 ? 3 : 5;
        const int dy = set.mode == 2 ? -4 : -5;
        std::uint8_t probe[kViewGridCells];
        // The probe is the same grid moved by (dx, dy), so the search must report exactly that
        // shift at cost 0.
        ShiftGrid(ViewGrid(a.data()), probe, dx, dy);
        AlignmentResult result{};
        SearchAlignment(result, grids, probe);
        EXPECT_EQ(std::make_tuple(result.cost, result.dx, result.dy, result.rotationStep),
                  std::make_tuple(0, dx, dy, 0))
            << set.name;

        for (int step : {-1, 1}) {
            // kRotationSteps is indexed with step + 3, the same offset that puts the unturned grid
            // in slot 3 and one turn each way in slots 2 and 4 below.
            RotateGrid(ViewGrid(a.data()), probe, kRotationSteps[step + 3], +1);
            SearchAlignment(result, grids, probe);
            EXPECT_EQ(std::make_tuple(result.cost, result.dx, result.dy, result.rotationStep),
                      std::make_tuple(0, 0, 0, step))
                << set.name << " step " << step;
        }
    }
}

TEST(ViewMatcher, GridCostNeedsTheMinimumOverlapAndMeasuresCircularDistance) {
    auto context = test::NewContext();
    struct Case {
        const char* name;
        decltype(&GridCostSet1) routine;
        int probeValue;
        int candidateValue;  // unflipped orientation of the candidate
        int fullRows;        // probe rows 0.. filled completely
        int extraCells;      // then this many cells of the next row, from column 0
        int dx;
        int dy;
        std::uint32_t cells;
        int cost;
    };
    // 6000 is the answer for too little overlap: both sets refuse 105 compared cells and accept
    // 106. Set 1 counts 15 columns of each filled row and set 0 counts 17, hence the different
    // fillings. With full overlap in set 1 (25 x 15 = 375 cells), an orientation distance of 10
    // costs 640. 0 against 59 is distance 1 the short way round 60, costing 64.
    const Case cases[] = {
        {"set 1, 7 rows of 15 columns", &GridCostSet1, 10, 10, 7, 0, 0, 0, 105, 6000},
        {"set 1, one cell more", &GridCostSet1, 10, 10, 7, 2, 0, 0, 106, 0},
        {"set 0, 6 rows of 17 columns", &GridCostSet0, 10, 10, 6, 3, 0, 0, 105, 6000},
        {"set 0, one cell more", &GridCostSet0, 10, 10, 6, 4, 0, 0, 106, 0},
        {"distance 10", &GridCostSet1, 10, 20, 25, 0, 0, 0, 375, 640},
        {"distance wraps round 60", &GridCostSet1, 0, 59, 25, 0, 0, 0, 375, 64},
        {"shift onto the margins", &GridCostSet1, 10, 10, 25, 0, 10, 0, 150, 0},
        {"shift onto the margins and up", &GridCostSet0, 10, 10, 25, 0, 10, -5, 140, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t probe[kViewGridCells];
        std::memset(probe, kEmptyCell, sizeof probe);
        std::memset(probe, c.probeValue, kViewGridWidth * c.fullRows + c.extraCells);
        RotatedGridSet grids;
        std::memset(&grids, kEmptyCell, sizeof grids);
        // The candidate is stored flipped, as 59 minus its orientation, from
        // kRotatedSlotDataColumn on in every row of slot 3.
        for (int r = 0; r < kViewGridHeight; ++r)
            std::memset(&grids.slots[3][r][kRotatedSlotDataColumn], 59 - c.candidateValue, kViewGridWidth);
        std::uint32_t cells = 0;
        // The routine gets the slot's first byte, the probe and the shift, and it writes the
        // compared cell count through its last argument.
        EXPECT_EQ(c.routine(&grids.slots[3][0][0], probe, c.dx, c.dy, &cells), c.cost) << c.name;
        EXPECT_EQ(cells, c.cells) << c.name;
    }
}

// A grid cost that records every placement it is asked for.
struct Placement {
    const std::uint8_t* slot;
    int dx;
    int dy;
};
// Placements are appended in calling order, so indexes in the tests below are positions in the
// search schedule.
std::vector<Placement> g_placements;
int g_costMode = 0;  // 0: always too little overlap, 1: always 0, 2: falling with every call

int RecordingGridCost(const std::uint8_t* slot, const std::uint8_t*, int dx, int dy, std::uint32_t* cells) {
    g_placements.push_back({slot, dx, dy});
    *cells = 200;
    if (g_costMode == 0) return 6000;
    if (g_costMode == 1) return 0;
    // Call n returns 1000 - n, so each placement costs less than every one before it.
    return 1000 - static_cast<int>(g_placements.size());
}

TEST(ViewMatcher, SearchSchedulesVisitTheirFixedPlacements) {
    auto context = test::NewContext();
    struct Case {
        const char* name;
        std::uint32_t mode;
        int costMode;
        std::size_t placements;
        int dx, dy, step;
    };
    // The schedules are fixed: set 1 asks for 95 placements and set 0 for 85, whatever the costs.
    const Case cases[] = {
        {"set 1, nothing overlaps", 2, 0, 95, 0, 0, 0},
        {"set 0, nothing overlaps", 1, 0, 85, 0, 0, 0},
        // Ties keep the earlier placement: the first one of the schedule.
        {"set 1, every placement costs 0", 2, 1, 95, -6, -8, 0},
        {"set 0, every placement costs 0", 1, 1, 85, -5, -5, 0},
    };
    RotatedGridSet grids;
    std::memset(&grids, kEmptyCell, sizeof grids);
    const std::uint8_t probe[kViewGridCells] = {};
    for (const Case& c : cases) {
        SelectTuningProfile(context.get(), c.mode);
        // Made after SelectTuningProfile, so it puts back the selected set's own gridCost once the
        // case ends.
        TuningGuard guard;
        gMatcherTuning.gridCost = RecordingGridCost;
        g_placements.clear();
        g_costMode = c.costMode;
        AlignmentResult result{};
        SearchAlignment(result, grids, probe);
        EXPECT_EQ(g_placements.size(), c.placements) << c.name;
        EXPECT_EQ(std::make_tuple(result.dx, result.dy, result.rotationStep), std::make_tuple(c.dx, c.dy, c.step))
            << c.name;
        // With no placement passing the overlap check, the result keeps cost 2000, zero overlap
        // and no shift or turn.
        EXPECT_EQ(result.cost, c.costMode == 0 ? 2000 : 0) << c.name;
        EXPECT_EQ(result.overlapCells, c.costMode == 0 ? 0 : 200) << c.name;
    }
}

TEST(ViewMatcher, StageRangesFollowTheBestPlacementAtTheStageStart) {
    auto context = test::NewContext();
    TuningGuard guard;
    gMatcherTuning.gridCost = RecordingGridCost;
    g_placements.clear();
    g_costMode = 2;  // every placement beats the one before
    // Left unfilled because RecordingGridCost only records the slot address and never reads cells.
    RotatedGridSet grids;
    const std::uint8_t probe[kViewGridCells] = {};
    AlignmentResult result{};
    SearchAlignment(result, grids, probe);

    // Stage 1 ends at its last placement (dy 8, dx 6); stage 2 ranges around it although the
    // best moves with each of its placements.
    ASSERT_GE(g_placements.size(), 31u);
    const std::uint8_t* slot0 = &grids.slots[3][0][0];
    // With falling costs, the best placement at the start of stage 2 is stage 1's last one, at dx
    // 6 and dy 8. Stage 2 visits dx 5 to 7 on dy 7 and dy 9 around it, as placements 25 to 30.
    const int expected[6][2] = {{5, 7}, {6, 7}, {7, 7}, {5, 9}, {6, 9}, {7, 9}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g_placements[25 + i].slot, slot0);
        EXPECT_EQ(g_placements[25 + i].dx, expected[i][0]) << i;
        EXPECT_EQ(g_placements[25 + i].dy, expected[i][1]) << i;
    }
    // Stage 3 turns one step each way at the best of stage 2.
    EXPECT_EQ(g_placements[31].slot, &grids.slots[2][0][0]);
    // Stage 2 ended at dx 7, dy 9, so both turned slots are tried there.
    EXPECT_EQ(g_placements[31].dx, 7);
    EXPECT_EQ(g_placements[31].dy, 9);
    EXPECT_EQ(g_placements[32].slot, &grids.slots[4][0][0]);
}

TEST(ViewMatcher, FinalFormulasOfBothSets) {
    auto context = test::NewContext();
    struct Case {
        const char* name;
        std::uint32_t mode;
        AlignmentResult result;  // overlap, cost, dx, dy, step, W, P, N
        int countA, countB;
        int score;
    };
    // Each case's comment traces the formula of its set. The rows with only four common minutiae
    // score 0 in both sets.
    const Case cases[] = {
        {"set 1, four common minutiae", 2, {300, 0, 0, 0, 0, 500, 20, 4}, 30, 30, 0},
        // h = 200 * 0 / 40 + 0 - 40 = -40; g = 245 - 100 - 30 + 236 - 40 + 10 = 321 < 372.
        {"set 1, g below 372", 2, {200, 100, 0, 0, 0, 10, 0, 40}, 30, 30, 0},
        // h = 100 * 2 / 60 + 4 - 60 = -53 < -50.
        {"set 1, h below -50", 2, {100, 0, 0, 0, 0, 500, 2, 60}, 30, 30, 0},
        // h = 300 * 10 / 40 + 20 - 40 = 55; g = 245 - 50 - 30 + 236 + 55 + 100 = 556;
        // s = 55 + 556 * 100 / (15 + 320) = 55 + 165 = 220, raised to h + 205 = 260.
        {"set 1, raised to h + 205", 2, {300, 50, 0, 0, 0, 100, 10, 40}, 30, 28, 260},
        // h = 300 * 30 / 60 + 60 - 60 = 150; g = 245 - 20 - 36 + 236 + 150 + 600 = 1175;
        // s = 150 + 1175 * 600 / (20 + 480) = 150 + 1410, lowered to 1000.
        {"set 1, capped at 1000", 2, {300, 20, 0, 0, 0, 600, 30, 60}, 36, 40, 1000},
        // h = 250 * 20 / 50 + 40 - 50 = 90; g = 245 - 40 - 30 + 236 + 90 + 400 = 901;
        // s = 90 + 901 * 400 / (17 + 400) = 90 + 864 = 954.
        {"set 1, inside the bounds", 2, {250, 40, 0, 0, 0, 400, 20, 50}, 30, 34, 954},
        {"set 0, four common minutiae", 1, {300, 0, 0, 0, 0, 500, 20, 4}, 30, 30, 0},
        // 200 * (200 + 250 + 230 - 60 - 30) / (30 + 360) + 300 * 15 / 40 + 30 - 40
        // = 118000 / 390 + 112 - 10 = 302 + 102 = 404.
        {"set 0, inside the bounds", 1, {300, 30, 0, 0, 0, 200, 15, 40}, 30, 28, 404},
        // 0 + 100 * 0 / 50 + 0 - 50 < 0.
        {"set 0, negative", 1, {100, 30, 0, 0, 0, 0, 0, 50}, 30, 30, 0},
        {"set 0, capped at 1000", 1, {375, 0, 0, 0, 0, 1500, 60, 70}, 35, 35, 1000},
    };
    for (const Case& c : cases) {
        SelectTuningProfile(context.get(), c.mode);
        // CombineMatchScore goes through the routine of the set just selected.
        EXPECT_EQ(CombineMatchScore(c.result, c.countA, c.countB), c.score) << c.name;
    }
}

// A final formula that answers from a script, to drive the windows of ScoreViews exactly.
std::deque<int> g_script;
int g_scriptCalls = 0;
// Each call takes the next scripted score and counts itself. An exhausted script answers 0.
int ScriptedCombine(const AlignmentResult&, int, int) {
    ++g_scriptCalls;
    if (g_script.empty()) return 0;
    const int s = g_script.front();
    g_script.pop_front();
    return s;
}

TEST(ViewMatcher, SymmetricAndRetryWindowsOfBothSets) {
    auto context = test::NewContext();
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::vector<int> script;  // one-way scores in calling order
        int score;
        int calls;
    };
    // Set 1 returns a first score of 9 or less, or 431 or more, after one call. From 10 to 430 it
    // retries twice, and a retry scoring above the kept score replaces it. From 60 to 430 a fourth
    // call scores the reverse comparison, which is combined with the kept score: 430 with 1000
    // gives 566. Set 0 uses 64 or less, 401 or more, 65 to 400 and 130 to 400 in the same roles.
    const Case cases[] = {
        {"set 1, 431 returned as it is", 2, {431}, 431, 1},
        {"set 1, 430 combined with the reverse", 2, {430, 0, 0, 1000}, 566, 4},
        {"set 1, 60 combined with the reverse", 2, {60, 0, 0, 9}, 27, 4},
        {"set 1, 59 returned after the retries", 2, {59, 0, 0}, 59, 3},
        {"set 1, 9 returned without retries", 2, {9}, 9, 1},
        {"set 1, 10 retried", 2, {10, 0, 0}, 10, 3},
        {"set 1, a retry above replaces the score", 2, {100, 200, 150, 431}, 249, 4},
        {"set 1, the later retry above replaces it", 2, {100, 150, 250, 500}, 296, 4},
        {"set 1, lower retries change nothing", 2, {100, 50, 60, 9}, 43, 4},
        {"set 0, 401 returned as it is", 1, {401}, 401, 1},
        {"set 0, 400 combined with the reverse", 1, {400, 0, 0, 1000}, 560, 4},
        {"set 0, 130 combined with the reverse", 1, {130, 0, 0, 64}, 77, 4},
        {"set 0, 129 returned after the retries", 1, {129, 0, 0}, 129, 3},
        {"set 0, 64 returned without retries", 1, {64}, 64, 1},
        {"set 0, 65 retried", 1, {65, 0, 0}, 65, 3},
    };
    // The view is compared with itself, and the scripted combine supplies every one-way score.
    const View v = FlatView();
    for (const Case& c : cases) {
        SelectTuningProfile(context.get(), c.mode);
        TuningGuard guard;
        gMatcherTuning.combineMatchScore = ScriptedCombine;
        g_script.assign(c.script.begin(), c.script.end());
        g_scriptCalls = 0;
        EXPECT_EQ(ScoreViews(context->scoreWorkspace, v.data(), v.data(), *context), c.score) << c.name;
        EXPECT_EQ(g_scriptCalls, c.calls) << c.name;
    }
}

TEST(ViewMatcher, BandTooNarrowForTheMinimumOverlapScoresZero) {
    auto context = test::NewContext();
    const View a = test::PrintLikeView(5);
    View b = a;
    // Six grid rows of B survive: at most 6 x 17 cell pairs, fewer than 106.
    for (int r = 0; r < kViewGridHeight; ++r)
        if (r < 9 || r > 14)
            for (int c = 0; c < kViewGridWidth; ++c) test::Cell(b, r, c) = kEmptyCell;
    for (const SetCase& set : kBothSets) {
        SelectTuningProfile(context.get(), set.mode);
        // Zero in both sets, since no placement can reach the 106 compared cells that the cost
        // gate needs.
        EXPECT_EQ(ScoreViews(context->scoreWorkspace, a.data(), b.data(), *context), 0) << set.name;
    }
}

TEST(ViewMatcher, ViewsWithOneGridShareOneCachedSet) {
    auto context = test::NewContext();
    ScoreWorkspace& ws = context->scoreWorkspace;
    const View a1 = test::PrintLikeView(11);
    View a2 = a1;
    test::SetMinutiae(a2, {{50, 50, 1}, {60, 90, 2}, {70, 130, 3}, {80, 60, 4}, {90, 100, 5}});
    const View b = test::PrintLikeView(12);

    // The first one-way comparison builds the rotated set for a1's grid in set slot 0.
    ScoreViewOneWay(ws, a1.data(), b.data(), *context);
    ASSERT_EQ(ws.currentSet, &ws.sets[0]);
    ASSERT_EQ(ws.nextSlot, 1);
    ScoreViewOneWay(ws, a2.data(), b.data(), *context);
    // a2 has a1's grid with other minutiae, so the cached set is reused and no new slot is taken.
    EXPECT_EQ(ws.currentSet, &ws.sets[0]);
    EXPECT_EQ(ws.nextSlot, 1);
}

TEST(ViewMatcher, ProbeSetStaysCachedWhileTheReverseComparisonsTakeTheOtherSlot) {
    auto context = test::NewContext();
    ScoreWorkspace& ws = context->scoreWorkspace;
    TuningGuard guard;
    // Widening the symmetric window to 0 to 1000 sends every pair to the reverse comparison.
    gMatcherTuning.symmetricWindowLow = 0;  // every pair takes the reverse comparison
    gMatcherTuning.symmetricWindowHigh = 1000;
    const View a = test::PrintLikeView(21);
    for (unsigned seed : {22u, 23u, 24u}) {
        const View b = test::PrintLikeView(seed);
        ScoreViews(ws, a.data(), b.data(), *context);
        // After each pair, key 0 still holds the probe's grid and key 1 holds the grid of the last
        // reverse comparison, which keeps reusing slot 1.
        EXPECT_EQ(0, std::memcmp(ws.keyGrids[0], ViewGrid(a.data()), kViewGridCells)) << seed;
        EXPECT_EQ(0, std::memcmp(ws.keyGrids[1], ViewGrid(b.data()), kViewGridCells)) << seed;
        EXPECT_EQ(ws.nextSlot, 1) << seed;
    }
}

TEST(ViewMatcher, CachedSetsGiveTheScoresOfFreshOnes) {
    const View probe = test::PrintLikeView(31);
    View moved = probe;
    // The same print one cell further right: grid and minutiae shifted together.
    ShiftGrid(ViewGrid(probe.data()), ViewGrid(moved.data()), 1, 0);
    // Minutia x moves by 8 to go with the one-cell grid shift.
    for (int i = 0; i < ViewMinutiaCount(moved.data()); ++i) moved[kViewXOffset + i] += 8;
    const View other = test::PrintLikeView(32);

    auto warm = test::NewContext();
    // The third comparison repeats the first, so it runs on sets cached by the two before it.
    std::vector<int> warmScores;
    for (const View* v : std::array<const View*, 3>{&moved, &other, &moved})
        warmScores.push_back(ScoreViews(warm->scoreWorkspace, probe.data(), v->data(), *warm));
    for (std::size_t i = 0; i < warmScores.size(); ++i) {
        // Each fresh context starts with an empty cache, and its score must equal the warm one.
        auto fresh = test::NewContext();
        const View* v = i == 1 ? &other : &moved;
        EXPECT_EQ(ScoreViews(fresh->scoreWorkspace, probe.data(), v->data(), *fresh), warmScores[i]) << i;
    }
    // The moved copy still matches well, and the other print does not.
    EXPECT_GE(warmScores[0], 600);
    EXPECT_LT(warmScores[1], 189);
}

// Arbitrary views that pass the view check: border cells empty, inner cells any orientation
// or empty, minutiae anywhere in the checked ranges, directions up to 24.
View ArbitraryValidView(std::mt19937& random) {
    View v = test::EmptyView();
    // Between 0 and 59 percent of the inner cells are left empty, and the rest get orientations 0
    // to 59.
    const int emptyShare = static_cast<int>(random() % 60);
    test::FillInner(v, [&](int, int) {
        return static_cast<int>(random() % 100) < emptyShare ? kEmptyCell : static_cast<int>(random() % 60);
    });
    // One to kViewMaxMinutiae minutiae, at x 8 to 139, y 8 to 195 and direction 0 to 24.
    std::vector<test::Minutia> minutiae(1 + random() % kViewMaxMinutiae);
    for (auto& m : minutiae)
        m = {8 + static_cast<int>(random() % 132), 8 + static_cast<int>(random() % 188),
             static_cast<int>(random() % 25)};
    test::SetMinutiae(v, minutiae);
    return v;
}

TEST(ViewMatcher, ArbitraryValidViewsScoreWithinRangeInBothSets) {
    auto context = test::NewContext();
    // A fixed seed makes the 300 random pairs the same on every run.
    std::mt19937 random(20261216);
    for (const SetCase& set : kBothSets) {
        SelectTuningProfile(context.get(), set.mode);
        for (int i = 0; i < 150; ++i) {
            const View a = ArbitraryValidView(random);
            const View b = ArbitraryValidView(random);
            // Both views must pass the view check first, so the score range is checked only on
            // accepted views.
            ASSERT_EQ(ValidateView(a.data(), context.get()), 0);
            ASSERT_EQ(ValidateView(b.data(), context.get()), 0);
            const int s = ScoreViews(context->scoreWorkspace, a.data(), b.data(), *context);
            ASSERT_GE(s, 0) << set.name << " " << i;
            ASSERT_LE(s, 1000) << set.name << " " << i;
        }
    }
}

}  // namespace
}  // namespace fpsdk
