#include "engine_adapter/fingerprint_sdk/matching/rotated_grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"

namespace fpsdk {
namespace {

using test::Cell;
using test::View;

// The literals of the rotation steps must be what RoundScaled makes of cos and sin.
TEST(RotatedGrids, StepLiteralsAreTheRoundedTrigonometry) {
    struct Case {
        int a;
        int cosine;
        int sine;
    };
    const Case cases[] = {{3, 988, 156},   {-3, 988, -156}, {6, 951, 309},
                          {-6, 951, -309}, {9, 891, 454},   {-9, 891, -454}};
    for (const Case& c : cases) {
        const double angle = c.a * std::numbers::pi / 60;
        EXPECT_EQ(RoundScaled(std::cos(angle)), c.cosine) << c.a;
        EXPECT_EQ(RoundScaled(std::sin(angle)), c.sine) << c.a;
        const ScaledRotation turn = RotationForAngle(c.a);
        EXPECT_EQ(turn.cosine, c.cosine) << c.a;
        EXPECT_EQ(turn.sine, c.sine) << c.a;
    }
}

TEST(RotatedGrids, RoundScaledRoundsAwayFromZeroByHalfAThousandth) {
    EXPECT_EQ(RoundScaled(0.9995), 1000);
    EXPECT_EQ(RoundScaled(0.9994), 999);
    EXPECT_EQ(RoundScaled(-0.9995), -1000);
    EXPECT_EQ(RoundScaled(-0.0004), 0);
    EXPECT_EQ(RoundScaled(0.0), 0);
}

// Grid of distinct-looking values so that a misplaced source cell shows.
View NumberedGrid() {
    View v = test::EmptyView();
    test::FillInner(v, [](int r, int c) { return (r * kViewGridWidth + c) % 60; });
    return v;
}

TEST(RotatedGrids, ZeroTurnCopiesTheGridUnchanged) {
    const View v = NumberedGrid();
    std::uint8_t out[kViewGridCells];
    RotateGrid(ViewGrid(v.data()), out, 0, +1);
    EXPECT_EQ(0, std::memcmp(out, ViewGrid(v.data()), kViewGridCells));
}

// Destination (12, 17) under a = 9 (891 / 454) reads source row 12 + T(8 * 454 / 1000) = 15,
// column 9 + T(8 * 891 / 1000) = 16; destination (0, 0) reads row -2, outside.
TEST(RotatedGrids, TurnReadsTheInverselyRotatedSourceCell) {
    View v = NumberedGrid();
    const std::uint8_t* grid = ViewGrid(v.data());
    const int source = grid[15 * kViewGridWidth + 16];
    std::uint8_t out[kViewGridCells];

    RotateGrid(grid, out, 9, +1);
    EXPECT_EQ(out[12 * kViewGridWidth + 17], (source + 69) % 60);
    EXPECT_EQ(out[0], kEmptyCell);
    RotateGrid(grid, out, 9, -1);
    EXPECT_EQ(out[12 * kViewGridWidth + 17], (source + 51) % 60);

    // The centre cell stays where it is under any turn.
    RotateGridByVector(grid, out, kRotate22Cosine, kRotate22Sine);
    EXPECT_EQ(out[12 * kViewGridWidth + 9], (grid[12 * kViewGridWidth + 9] + 67) % 60);
    RotateGridByVector(grid, out, kRotate22Cosine, -kRotate22Sine);
    EXPECT_EQ(out[12 * kViewGridWidth + 9], (grid[12 * kViewGridWidth + 9] + 53) % 60);

    // An empty source cell stays empty.
    Cell(v, 15, 16) = kEmptyCell;
    RotateGrid(grid, out, 9, +1);
    EXPECT_EQ(out[12 * kViewGridWidth + 17], kEmptyCell);
}

TEST(RotatedGrids, SetHoldsTheFlippedGridInSlotThreeAndTurnedCopiesAround) {
    const View v = NumberedGrid();
    const std::uint8_t* grid = ViewGrid(v.data());
    RotatedGridSet set;
    std::memset(&set, kEmptyCell, sizeof set);
    BuildRotatedGrids(set, v.data());

    for (int r = 0; r < kViewGridHeight; ++r) {
        for (int b = 0; b < kRotatedSlotRowBytes; ++b) {
            const int c = b - kRotatedSlotDataColumn;
            const int g = (c >= 0 && c < kViewGridWidth) ? grid[r * kViewGridWidth + c] : kEmptyCell;
            const int expected = g == kEmptyCell ? kEmptyCell : 59 - g;
            ASSERT_EQ(set.slots[3][r][b], expected) << r << "," << b;
        }
    }
    // Step 1 (a = 3, 988 / 156): destination (12, 17) reads row 13, column 16, flipped and
    // moved by -3.
    EXPECT_EQ(set.slots[4][12][kRotatedSlotDataColumn + 17], (59 - grid[13 * kViewGridWidth + 16] + 57) % 60);
    // Margins of a turned slot are empty.
    EXPECT_EQ(set.slots[0][12][0], kEmptyCell);
    EXPECT_EQ(set.slots[6][12][kRotatedSlotRowBytes - 1], kEmptyCell);
}

TEST(RotatedGrids, TurnedViewKeepsOnlyMinutiaeThatStayOnTheGrid) {
    View v = test::EmptyView();
    test::FillInner(v, [](int, int) { return 20; });
    // The centre stays; (140, 100) turns to x 76 + T(64 * 927 / 1000) = 135, y 100 -
    // T(64 * 374 / 1000) = 77; (76, 10) turns to x 76 + T(-90 * 374 / 1000) = 43,
    // y 100 + T(-90 * 927 / 1000) = 17; (8, 195) turns to y 213, outside the area.
    test::SetMinutiae(v, {{76, 100, 5}, {140, 100, 0}, {76, 10, 23}, {8, 195, 7}});
    View out{};
    RotateViewBy(v.data(), out.data(), kRotate22Cosine, kRotate22Sine);

    ASSERT_EQ(ViewMinutiaCount(out.data()), 3);
    EXPECT_EQ(ViewMinutiaX(out.data(), 0), 76);
    EXPECT_EQ(ViewMinutiaY(out.data(), 0), 100);
    EXPECT_EQ(ViewMinutiaDirection(out.data(), 0), 4);
    EXPECT_EQ(ViewMinutiaX(out.data(), 1), 135);
    EXPECT_EQ(ViewMinutiaY(out.data(), 1), 77);
    EXPECT_EQ(ViewMinutiaDirection(out.data(), 1), 23);
    EXPECT_EQ(ViewMinutiaX(out.data(), 2), 43);
    EXPECT_EQ(ViewMinutiaY(out.data(), 2), 17);
    EXPECT_EQ(ViewMinutiaDirection(out.data(), 2), 22);

    RotateViewBy(v.data(), out.data(), kRotate22Cosine, -kRotate22Sine);
    EXPECT_EQ(ViewMinutiaDirection(out.data(), 0), 6);
}

}  // namespace
}  // namespace fpsdk
