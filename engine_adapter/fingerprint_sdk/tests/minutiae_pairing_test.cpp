/*
 * Tests minutiae pairing: trimming a view's grid, shifting grids, moving and turning a view by an
 * alignment result, splitting minutiae into regions, pairing one region against another view, and
 * the whole pairing step with its guard against too few minutiae. Views are built with every inner
 * cell filled, so only the cells a test empties or moves can decide whether a minutia is kept. The
 * pairing tests change the global gMatcherTuning and restore it after each case. They also reset
 * the context fields they check before every call.
 */
#include "engine_adapter/fingerprint_sdk/matching/minutiae_pairing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {
namespace {

using test::Minutia;
using test::View;

// Every inner cell gets the same value, so a minutia survives trimming or transforming on the grid
// alone unless the test empties a cell or shifts an outer cell in.
View FullGridView(const std::vector<Minutia>& minutiae) {
    View v = test::EmptyView();
    test::FillInner(v, [](int, int) { return 20; });
    test::SetMinutiae(v, minutiae);
    return v;
}

// Reads the minutiae back in view order, so ElementsAre also checks that order is kept.
std::vector<Minutia> MinutiaeOf(const View& v) {
    std::vector<Minutia> out;
    for (int i = 0; i < ViewMinutiaCount(v.data()); ++i)
        out.push_back({ViewMinutiaX(v.data(), i), ViewMinutiaY(v.data(), i), ViewMinutiaDirection(v.data(), i)});
    return out;
}

// Compares all three fields, so a change in position or in direction alone fails the match.
MATCHER_P(IsMinutia, expected, "") {
    return arg.x == expected.x && arg.y == expected.y && arg.direction == expected.direction;
}

TEST(MinutiaePairing, TrimEmptiesEdgesAndNeighboursOfHolesAndDropsTheirMinutiae) {
    View v = FullGridView({{40, 80, 1}, {70, 80, 2}, {12, 100, 3}, {100, 150, 4}, {72, 88, 5}});
    test::Cell(v, 10, 8) = kEmptyCell;  // a hole: cells (9..11, 7..9) go
    TrimView(v.data());

    for (int r = 0; r < kViewGridHeight; ++r) {
        for (int c = 0; c < kViewGridWidth; ++c) {
            // The edge band is two cells deep on every side of the grid.
            const bool nearEdge = r <= 1 || r >= kViewGridHeight - 2 || c <= 1 || c >= kViewGridWidth - 2;
            const bool nearHole = r >= 9 && r <= 11 && c >= 7 && c <= 9;
            EXPECT_EQ(ViewGridCell(v.data(), r, c) == kEmptyCell, nearEdge || nearHole) << r << "," << c;
        }
    }
    // (70, 80) and (72, 88) lie in cells (10, 8) and (11, 9); (12, 100) in column 1.
    EXPECT_THAT(MinutiaeOf(v), ::testing::ElementsAre(IsMinutia(Minutia{40, 80, 1}), IsMinutia(Minutia{100, 150, 4})));
}

TEST(MinutiaePairing, ShiftMovesCellsAndEmptiesWhatComesFromOutside) {
    const View v = test::PrintLikeView(1);
    const std::uint8_t* source = ViewGrid(v.data());
    std::uint8_t out[kViewGridCells];
    // The expectations give out(r, c) = source(r - dy, c - dx). For (2, -1), out row 5, column 7
    // reads source row 6, column 5. The last row reads from beyond the bottom and column 1 reads
    // column -1, so both come out empty.
    ShiftGrid(source, out, 2, -1);
    EXPECT_EQ(out[5 * kViewGridWidth + 7], source[6 * kViewGridWidth + 5]);
    EXPECT_EQ(out[(kViewGridHeight - 1) * kViewGridWidth + 7], kEmptyCell);
    EXPECT_EQ(out[5 * kViewGridWidth + 1], kEmptyCell);
    // A shift by a whole grid height or width brings every cell in from outside, so every output
    // cell must be empty.
    const std::pair<int, int> outside[] = {
        {0, kViewGridHeight}, {0, -kViewGridHeight}, {kViewGridWidth, 0}, {-kViewGridWidth, 0}};
    for (auto [dx, dy] : outside) {
        ShiftGrid(source, out, dx, dy);
        for (std::uint8_t cell : out) ASSERT_EQ(cell, kEmptyCell) << dx << "," << dy;
    }
}

TEST(MinutiaePairing, TransformKeepsMinutiaeUpToTheLastCellAndDropsThoseBeyond) {
    struct Case {
        const char* name;
        int dx, dy;
        Minutia in;
        bool kept;
        Minutia out;
    };
    // A step of one moves a minutia by 8 pixels, so 135 becomes 143 and 136 becomes 144. In the
    // last case 136 moves to 128, and the test expects the cell it lands on, shifted in from
    // column 17, to be empty.
    const Case cases[] = {
        {"x to 143", 1, 0, {135, 100, 4}, true, {143, 100, 4}}, {"x to 144", 1, 0, {136, 100, 4}, false, {}},
        {"y to 199", 0, 1, {76, 191, 4}, true, {76, 199, 4}},   {"y to 200", 0, 1, {76, 192, 4}, false, {}},
        {"x below 0", -2, 0, {15, 100, 4}, false, {}},          {"onto an empty cell", -1, 0, {136, 100, 4}, false, {}},
    };
    for (const Case& c : cases) {
        const View v = FullGridView({c.in});
        AlignmentResult result{};
        result.dx = static_cast<std::int16_t>(c.dx);
        result.dy = static_cast<std::int16_t>(c.dy);
        View out{};
        TransformView(v.data(), result, out.data());
        if (c.kept) {
            EXPECT_THAT(MinutiaeOf(out), ::testing::ElementsAre(IsMinutia(c.out))) << c.name;
        } else {
            EXPECT_TRUE(MinutiaeOf(out).empty()) << c.name;
        }
    }
}

TEST(MinutiaePairing, TransformTurnsPositionsAndDirectionsByTheStep) {
    // The centre stays put; directions move by +1, +1, 0, 0, 0, -1, -1 over steps -3..3.
    const int offsets[7] = {1, 1, 0, 0, 0, -1, -1};
    for (int step = -3; step <= 3; ++step) {
        // Directions 0 and 23 check that turning wraps modulo 24. With o = -1, 0 becomes 23; with
        // o = +1, 23 becomes 0.
        const View v = FullGridView({{76, 100, 10}, {76, 100, 0}, {76, 100, 23}});
        AlignmentResult result{};
        result.rotationStep = static_cast<std::int16_t>(step);
        View out{};
        TransformView(v.data(), result, out.data());
        // offsets runs over steps -3..3, so step + 3 indexes it from 0.
        const int o = offsets[step + 3];
        EXPECT_THAT(MinutiaeOf(out), ::testing::ElementsAre(IsMinutia(Minutia{76, 100, 10 + o}),
                                                            IsMinutia(Minutia{76, 100, (24 + o) % 24}),
                                                            IsMinutia(Minutia{76, 100, (23 + o) % 24})))
            << step;
    }
    // Step 3 turns by u = -9 (891, -454): (116, 100) goes to 76 + T(40 * 891 / 1000) = 111,
    // 100 + T(40 * -454 / 1000) = 82.
    const View v = FullGridView({{116, 100, 5}});
    AlignmentResult result{};
    result.rotationStep = 3;
    View out{};
    TransformView(v.data(), result, out.data());
    EXPECT_THAT(MinutiaeOf(out), ::testing::ElementsAre(IsMinutia(Minutia{111, 82, 4})));
}

TEST(MinutiaePairing, SplitFollowsTheMeansAndTheThreshold) {
    auto block = [](int count, int x, int y) {
        std::vector<Minutia> m;
        // Small jitter of i % 3 and i % 2 keeps a block's minutiae close together without placing
        // them all on one point.
        for (int i = 0; i < count; ++i) m.push_back({x + i % 3, y + i % 2, 0});
        return m;
    };
    auto line = [](int count, int x, int y) {
        std::vector<Minutia> m;
        // A row spaced 4 pixels apart has no vertical spread, which leaves the lower half of any
        // split empty.
        for (int i = 0; i < count; ++i) m.push_back({x + 4 * i, y, 0});
        return m;
    };
    auto join = [](std::vector<std::vector<Minutia>> parts) {
        std::vector<Minutia> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<Minutia> minutiae;
        std::vector<int> counts;  // per region, in region order
    };
    // A group of nine stands as its own region, but a side with eight is merged. Eight below folds
    // everything into one region of 28, and eight on the upper left keeps the upper half whole at
    // 20.
    const Case cases[] = {
        {"eight minutiae", block(8, 30, 30), {8}},
        {"nine on one row: the lower half is empty", line(9, 30, 60), {9}},
        {"four quadrants of ten",
         join({block(10, 30, 30), block(10, 110, 30), block(10, 30, 150), block(10, 110, 150)}),
         {10, 10, 10, 10}},
        {"nine below, not split", join({block(10, 30, 30), block(10, 110, 30), block(9, 30, 150)}), {10, 10, 9}},
        {"eight below: one region", join({block(10, 30, 30), block(10, 110, 30), block(8, 30, 150)}), {28}},
        {"left side too small above",
         join({block(8, 30, 30), block(12, 110, 30), block(9, 30, 150), block(9, 110, 150)}),
         {20, 9, 9}},
    };
    for (const Case& c : cases) {
        const View v = FullGridView(c.minutiae);
        MatchRegion regions[kMaxRegions];
        const int n = SplitRegions(v.data(), regions);
        std::vector<int> counts;
        for (int i = 0; i < n; ++i) counts.push_back(regions[i].count);
        // Comparing whole vectors checks both the number of regions and their order.
        EXPECT_EQ(counts, c.counts) << c.name;
    }
}

TEST(MinutiaePairing, RegionTakesOnlyTheFirstFiftyInViewOrder) {
    std::vector<Minutia> minutiae;
    // Sixty minutiae on one row stay in a single region. Directions cycle through 0..23, so entry
    // 49 can be checked by its value.
    for (int i = 0; i < 60; ++i) minutiae.push_back({16 + 2 * i, 100, i % 24});
    const View v = FullGridView(minutiae);
    MatchRegion regions[kMaxRegions];
    ASSERT_EQ(SplitRegions(v.data(), regions), 1);
    ASSERT_EQ(regions[0].count, 50);
    EXPECT_EQ(regions[0].x[0], 16);
    EXPECT_EQ(regions[0].x[49], 16 + 98);
    EXPECT_EQ(regions[0].direction[49], 49 % 24);
}

// Fills a region in order with the counts and scores left at zero, so PairRegion can be tested
// without SplitRegions.
MatchRegion RegionOf(const std::vector<Minutia>& minutiae) {
    MatchRegion r{};
    for (const Minutia& m : minutiae) {
        r.x[r.count] = static_cast<std::int16_t>(m.x);
        r.y[r.count] = static_cast<std::int16_t>(m.y);
        r.direction[r.count] = static_cast<std::int16_t>(m.direction);
        ++r.count;
    }
    return r;
}

TEST(MinutiaePairing, RegionPairingCases) {
    auto context = test::NewContext();  // set 1: w = 105, 105, 94, 73, ...; dw = 17, 14, 10, 7
    // Ten minutiae far apart from each other, and the same ten moved by (dx, 0).
    auto spread = [](int dx) {
        std::vector<Minutia> m;
        // Columns 30 pixels apart and rows 40 apart keep each minutia out of reach of the others'
        // partners. Directions 0..9 make each one distinct.
        for (int i = 0; i < 10; ++i) m.push_back({20 + 30 * (i % 4) + dx, 20 + 40 * (i / 4), i});
        return m;
    };
    struct Case {
        const char* name;
        std::vector<Minutia> region;
        std::vector<Minutia> b;
        int iterations;
        int score;
        int closePairs;
    };
    const Case cases[] = {
        {"partner at distance 14 pairs nothing", {{50, 50, 0}}, {{60, 60, 0}}, 8, 0, 0},
        // Distance 13 pairs without scoring; the pass moves the region onto it: 17 * 105 / 79.
        {"far partner pulled in by re-centring", {{50, 50, 0}}, {{62, 55, 0}}, 8, 22, 1},
        // Both take (51, 50) at distance 1: 2 * 17 * 105 / 79.
        {"two minutiae share one partner", {{50, 50, 0}, {52, 50, 0}}, {{51, 50, 0}}, 8, 45, 2},
        // Pass 1 pairs at distance 3 (10 * 17 * 73), moves all by -3, pass 2 at distance 0.
        {"re-centring after the first pass", spread(3), spread(0), 8, 10 * 17 * 105 / 79, 10},
        {"one pass allowed", spread(3), spread(0), 1, 10 * 17 * 73 / 79, 10},
        {"no pass allowed", spread(3), spread(0), 0, 0, 0},
        // Directions differ by 3 (weight 7) and, round the circle, 23 against 1 by 2 (10).
        {"direction tolerance",
         {{50, 50, 0}, {90, 90, 23}, {130, 130, 10}},
         {{50, 50, 3}, {90, 90, 1}, {130, 130, 14}},
         8,
         (7 * 105 + 10 * 105) / 79,
         2},
        // The nearest candidate wins, the earliest one on ties: (52, 50) at distance 2 with
        // direction weight 17, not (48, 50) with weight 10.
        {"nearest partner wins, earliest on ties",
         {{50, 50, 0}},
         {{54, 50, 0}, {52, 50, 0}, {48, 50, 2}},
         1,
         17 * 94 / 79,
         1},
    };
    for (const Case& c : cases) {
        // The iteration limit is global tuning, so it is saved and put back before the
        // expectations run. Later cases and tests then see the default.
        const std::int16_t savedIterations = gMatcherTuning.maximumPairingIterations;
        gMatcherTuning.maximumPairingIterations = static_cast<std::int16_t>(c.iterations);
        MatchRegion region = RegionOf(c.region);
        const View b = FullGridView(c.b);
        PairRegion(region, b.data());
        gMatcherTuning.maximumPairingIterations = savedIterations;
        EXPECT_EQ(region.regionScore, c.score) << c.name;
        EXPECT_EQ(region.closePairs, c.closePairs) << c.name;
    }
}

TEST(MinutiaePairing, TooFewMinutiaeStopThePairingAndAreRecorded) {
    auto context = test::NewContext();
    const std::vector<Minutia> five = {{40, 40, 1}, {80, 40, 2}, {40, 120, 3}, {80, 120, 4}, {60, 160, 5}};
    struct Case {
        const char* name;
        int count;       // of the five, in A and B alike
        int emptiedInB;  // cells of the first minutiae emptied in B's grid
        int flag;
        int lastShort;
        int common;
    };
    const Case cases[] = {
        {"four minutiae: the minimum fails", 4, 0, 1, 4, 0},
        {"five minutiae pass", 5, 0, 0, 0, 10},
        {"three of five outside B's area", 5, 3, 1, 4, 0},
        {"two of five outside B's area", 5, 2, 0, 0, 6},
    };
    for (const Case& c : cases) {
        // A and B hold the same minutiae, so any shortfall comes only from the count or from the
        // emptied cells.
        const std::vector<Minutia> m(five.begin(), five.begin() + c.count);
        const View a = FullGridView(m);
        View b = FullGridView(m);
        // Cell rows and columns are pixel y and x divided by 8, so this empties the cell under
        // each of the first minutiae in B only.
        for (int i = 0; i < c.emptiedInB; ++i) test::Cell(b, m[i].y / 8, m[i].x / 8) = kEmptyCell;
        // The context is shared across cases, so both recorded values are cleared before each run.
        context->tooFewFlag = 0;
        context->lastShortCount = 0;
        AlignmentResult result{};
        // A nonzero starting sum shows that a failed minimum resets it to 0 instead of leaving it
        // untouched.
        result.regionScoreSum = 99;
        PairMinutiae(result, a.data(), b.data(), *context);
        EXPECT_EQ(context->tooFewFlag, c.flag) << c.name;
        EXPECT_EQ(context->lastShortCount, c.lastShort) << c.name;
        EXPECT_EQ(result.commonMinutiae, c.common) << c.name;
        if (c.flag) {
            EXPECT_EQ(result.regionScoreSum, 0) << c.name;
            EXPECT_EQ(result.closePairCount, 0) << c.name;
        } else {
            // Pairing reads all of B's minutiae, wherever its grid is empty.
            EXPECT_EQ(result.closePairCount, c.count) << c.name;
        }
    }
}

}  // namespace
}  // namespace fpsdk
