/*
 * Checks blockMeans and applyBackgroundGrid against hand-traced numbers and against
 * regionByRegion, a slow reference. normaliseBackground is checked end to end on constant images
 * and under failing allocations. Every destination starts filled with kUntouched, so samples a
 * step leaves unwritten keep that value and show in the expectations.
 */
#include "vein_sdk/background_normalisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vein_sdk/fixtures/allocation_sweep.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/result_codes.h"

namespace solmirra {
namespace {

using fixtures::at;
using fixtures::Image;

// Fill value for destinations, so that unwritten samples can be told apart from written ones.
constexpr std::uint8_t kUntouched = 7;

// The regions written one after another in the order interior, top, bottom, left and right
// strips, then the corners, each later region overwriting what it shares with earlier ones.
Image regionByRegion(const Image& src, const Image& grid, int w, int h, int gw, int gh) {
    Image dst(src.size(), kUntouched);
    // Truncating division: with 400 / 12 = 33 the grid covers only 396 rows, and the rows past
    // that belong to no cell.
    const int bw = w / gw, bh = h / gh;
    auto g = [&](int i, int j) { return int(grid[i * gw + j]); };
    // Virtual cells beyond each edge are linear extrapolations clipped at 0. With 100 over 140 the
    // virtual top is 2 * 100 - 140 = 60.
    auto vt = [&](int j) { return std::max(0, 2 * g(0, j) - g(1, j)); };
    auto vb = [&](int j) { return std::max(0, 2 * g(gh - 1, j) - g(gh - 2, j)); };
    auto vl = [&](int i) { return std::max(0, 2 * g(i, 0) - g(i, 1)); };
    auto vr = [&](int i) { return std::max(0, 2 * g(i, gw - 1) - g(i, gw - 2)); };
    // Corners extrapolate in both directions. With cells 100, 120, 140 and 200 this gives 400 -
    // 240 - 280 + 200 = 80.
    auto corner = [](int a, int b, int c, int d) { return std::max(0, 4 * a - 2 * b - 2 * c + d); };
    const int cTL = corner(g(0, 0), g(0, 1), g(1, 0), g(1, 1));
    const int cTR = corner(g(0, gw - 1), g(0, gw - 2), g(1, gw - 1), g(1, gw - 2));
    const int cBL = corner(g(gh - 1, 0), g(gh - 1, 1), g(gh - 2, 0), g(gh - 2, 1));
    const int cBR = corner(g(gh - 1, gw - 1), g(gh - 1, gw - 2), g(gh - 2, gw - 1), g(gh - 2, gw - 2));
    auto put = [&](int x, int y, int wt, int wb, int wl, int wr, int v00, int v01, int v10, int v11) {
        // Near and far weights sum to bh and bw, so D is bh * bw times the interpolated
        // background. The result is therefore 128 * source / background, capped at 255, and 0 when
        // the background is not positive.
        const int D = wt * (wl * v00 + wr * v01) + wb * (wl * v10 + wr * v11);
        at(dst, w, x, y) = D <= 0 ? 0 : std::uint8_t(std::min(255, bh * bw * 128 * at(src, w, x, y) / D));
    };
    auto cy = [&](int i) { return i * bh + bh / 2; };
    auto cx = [&](int j) { return j * bw + bw / 2; };
    // For an odd cell size the top and left strips get one more row or column than half a cell.
    // With bh = 33 the top strip is rows 0 .. 16, while the interior already starts at cy(0) = 16.
    const int topRows = bh - bh / 2, leftCols = bw - bw / 2;
    // Row bands: (y, wt, wb, upper cell row or -1 virtual top / gh virtual bottom)
    struct Band {
        int p, wNear, wFar, first;
    };
    std::vector<Band> interiorRows, interiorCols, topBand, bottomBand, leftBand, rightBand;
    for (int i = 0; i + 1 < gh; ++i)
        for (int k = 0; k < bh; ++k) interiorRows.push_back({cy(i) + k, bh - k, k, i});
    for (int j = 0; j + 1 < gw; ++j)
        for (int l = 0; l < bw; ++l) interiorCols.push_back({cx(j) + l, bw - l, l, j});
    for (int y = 0; y < topRows; ++y) topBand.push_back({y, bh - bh / 2 - y, bh / 2 + y, -1});
    // The bottom strip is only bh / 2 rows long. With bh = 33 and gh = 12 it ends at 379 + 15 =
    // 394, which is why rows from 395 on stay unwritten.
    for (int k = 0; k < bh / 2; ++k) bottomBand.push_back({cy(gh - 1) + k, bh - k, k, gh - 1});
    for (int x = 0; x < leftCols; ++x) leftBand.push_back({x, bw - bw / 2 - x, bw / 2 + x, -1});
    for (int l = 0; l < bw / 2; ++l) rightBand.push_back({cx(gw - 1) + l, bw - l, l, gw - 1});
    // Cell value at extended row I (-1 .. gh) and column J (-1 .. gw).
    auto value = [&](int I, int J) {
        const bool top = I < 0, bottom = I >= gh, left = J < 0, right = J >= gw;
        if (top && left) return cTL;
        if (top && right) return cTR;
        if (bottom && left) return cBL;
        if (bottom && right) return cBR;
        if (top) return vt(J);
        if (bottom) return vb(J);
        if (left) return vl(I);
        if (right) return vr(I);
        return g(I, J);
    };
    // Each row band is crossed with each column band. first and first + 1 pick the neighbouring
    // cells; -1, gh and gw select virtual ones.
    auto region = [&](const std::vector<Band>& rows, const std::vector<Band>& cols) {
        for (const Band& r : rows)
            for (const Band& c : cols)
                put(c.p, r.p, r.wNear, r.wFar, c.wNear, c.wFar, value(r.first, c.first), value(r.first, c.first + 1),
                    value(r.first + 1, c.first), value(r.first + 1, c.first + 1));
    };
    // Order only matters where regions share samples, which with odd cell sizes is row cy(0) and
    // column cx(0).
    region(interiorRows, interiorCols);
    region(topBand, interiorCols);
    region(bottomBand, interiorCols);
    region(interiorRows, leftBand);
    region(interiorRows, rightBand);
    region(topBand, leftBand);
    region(topBand, rightBand);
    region(bottomBand, leftBand);
    region(bottomBand, rightBand);
    return dst;
}

TEST(BlockMeans, SamplesEverySecondPositionInsideTheTrimmedBlocks) {
    // 70 x 67: 2 x 2 cells of 35 x 33; row 66 lies beyond the grid.
    const int w = 70, h = 67, gw = 2, gh = 2, bw = 35, bh = 33;
    Image img(w * h, 250), mask(w * h, 255);
    for (int i = 0; i < gh; ++i)
        for (int j = 0; j < gw; ++j) {
            // Six samples are trimmed only at the image's outer edges, so cell (1, 1) spans rows
            // 33 .. 59 and columns 35 .. 63.
            const int r0 = i * bh + (i == 0 ? 6 : 0), r1 = i * bh + bh - 1 - (i == gh - 1 ? 6 : 0);
            const int c0 = j * bw + (j == 0 ? 6 : 0), c1 = j * bw + bw - 1 - (j == gw - 1 ? 6 : 0);
            for (int y = r0; y <= r1; y += 2)
                for (int x = c0; x <= c1; x += 2) at(img, w, x, y) = std::uint8_t(40 + 10 * (i * gw + j));
        }
    // Masked-out samples on the sampled positions do not count either.
    at(img, w, 6, 6) = 255;
    at(mask, w, 6, 6) = 0;
    Image grid(gw * gh, 0);
    blockMeans(img.data(), grid.data(), mask.data(), w, h, gw, gh);
    EXPECT_EQ(grid, (Image{40, 50, 60, 70}));
}

TEST(BlockMeans, TooFewMaskedSamplesGive128) {
    // 64 x 64: cell (0, 0) keeps rows and columns 6 .. 31, a 26 x 26 region: 676 / 16 = 42.
    const int w = 64, h = 64;
    // The threshold is the trimmed area over 16. 41 masked samples fall short and give 128; 42
    // reach it and give the image's 90.
    for (auto [masked, expected] : {std::pair{41, 128}, std::pair{42, 90}, std::pair{0, 128}}) {
        Image img(w * h, 90), mask(w * h, 0);
        int placed = 0;
        for (int y = 6; y <= 31 && placed < masked; y += 2)
            for (int x = 6; x <= 31 && placed < masked; x += 2, ++placed) at(mask, w, x, y) = 255;
        Image grid(4, 0);
        blockMeans(img.data(), grid.data(), mask.data(), w, h, 2, 2);
        EXPECT_EQ(grid[0], expected) << masked << " masked samples";
    }
}

TEST(BlockMeans, MeanIsTruncated) {
    const int w = 64, h = 64;
    Image img(w * h, 0), mask(w * h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(img, w, x, y) = ((x / 2 + y / 2) % 2) ? 11 : 10;
    Image grid(4, 0);
    blockMeans(img.data(), grid.data(), mask.data(), w, h, 2, 2);
    // Cell (0, 0): 13 x 13 samples, 85 of 10 and 84 of 11: mean 10.497.
    EXPECT_EQ(grid[0], 10);
}

TEST(ApplyBackgroundGrid, GridOf128LeavesTheWrittenAreaEqualToTheSource) {
    const int w = 200, h = 400, gw = 6, gh = 12;
    const Image src = fixtures::randomImage(w, h, 21);
    // A background of 128 everywhere makes D equal bh * bw * 128, so each written sample equals
    // its source. Cells of 33 end the strips at 394 and 196.
    const Image grid(gw * gh, 128);
    Image dst(w * h, kUntouched);
    applyBackgroundGrid(src.data(), dst.data(), grid.data(), w, h, gw, gh);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool written = y < 395 && x < 197;
            ASSERT_EQ(at(dst, w, x, y), written ? at(src, w, x, y) : kUntouched) << x << "," << y;
        }
}

TEST(ApplyBackgroundGrid, StripsAndCornersOverwriteTheInteriorWhereTheyShareSamples) {
    // 66 x 66: cells of 33, centres at 16 and 49; the top strip is rows 0 .. 16, so row 16
    // belongs to the interior and to the strip, which is written later.
    const int w = 66, h = 66;
    const Image grid{100, 120, 140, 200};
    const Image src(w * h, 100);
    Image dst(w * h, kUntouched);
    applyBackgroundGrid(src.data(), dst.data(), grid.data(), w, h, 2, 2);
    // (30, 16): top strip weights 1 (virtual row: 60, 40) and 32 (row 0), columns 19 / 14:
    // D = 1 * (19 * 60 + 14 * 40) + 32 * (19 * 100 + 14 * 120) = 116260; 139392 * 100 / D.
    EXPECT_EQ(at(dst, w, 30, 16), 119);  // the interior alone would give 117
    // (16, 16): the top-left corner, written last: corner 80, virtual top 60, virtual left 80.
    // D = 1 * (1 * 80 + 32 * 60) + 32 * (1 * 80 + 32 * 100) = 106960.
    EXPECT_EQ(at(dst, w, 16, 16), 130);
    // (16, 30): the left strip over the interior's first column.
    // D = 19 * (1 * 80 + 32 * 100) + 14 * (1 * 80 + 32 * 140) = 126160 (virtual left 80, 80).
    EXPECT_EQ(at(dst, w, 16, 30), 110);
}

struct GridCase {
    int w, h;
    std::uint32_t seed;
};

class ApplyBackgroundGridOrder : public ::testing::TestWithParam<GridCase> {};

TEST_P(ApplyBackgroundGridOrder, EqualsWritingTheRegionsInTurn) {
    const auto [w, h, seed] = GetParam();
    const int gw = w / 32, gh = h / 32;
    const Image src = fixtures::randomImage(w, h, seed);
    Image grid = fixtures::randomImage(gw, gh, seed + 1);
    // Values 40 .. 239 keep real cells positive, while extrapolations such as 2 * 40 - 239 can
    // still fall below 0 and be clipped.
    for (auto& v : grid) v = std::uint8_t(40 + v % 200);  // keep D > 0 mostly, but let virtuals clip
    Image dst(w * h, kUntouched);
    applyBackgroundGrid(src.data(), dst.data(), grid.data(), w, h, gw, gh);
    EXPECT_EQ(dst, regionByRegion(src, grid, w, h, gw, gh));
}

// These sizes give cells of 33, 32, 42 and 47, both odd and even, and some grids fall short of the
// image, as 3 * 42 = 126 < 127 does.
INSTANTIATE_TEST_SUITE_P(Sizes, ApplyBackgroundGridOrder,
                         ::testing::Values(GridCase{200, 400, 1}, GridCase{64, 64, 2}, GridCase{66, 99, 3},
                                           GridCase{127, 95, 4}, GridCase{96, 200, 5}));

TEST(ApplyBackgroundGrid, ZeroBackgroundGivesZero) {
    const int w = 64, h = 64;
    const Image src(w * h, 200), grid(4, 0);
    Image dst(w * h, kUntouched);
    applyBackgroundGrid(src.data(), dst.data(), grid.data(), w, h, 2, 2);
    EXPECT_EQ(at(dst, w, 20, 20), 0);
    EXPECT_EQ(at(dst, w, 0, 0), 0);
}

TEST(NormaliseBackground, ConstantImageBecomes128WhereWritten) {
    const int w = 200, h = 400;
    // Whatever the level, written samples come out 128, because the background estimate equals the
    // constant.
    for (int v : {1, 60, 200, 255}) {
        const Image src(w * h, std::uint8_t(v)), mask(w * h, 255);
        Image dst(w * h, kUntouched);
        ASSERT_EQ(normaliseBackground(src.data(), dst.data(), mask.data(), w, h), kSuccess);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Outside the written area the background estimate stays.
                const int expected = (y < 395 && x < 197) ? 128 : v;
                ASSERT_EQ(at(dst, w, x, y), expected) << "v " << v << " at " << x << "," << y;
            }
    }
}

TEST(NormaliseBackground, EveryFailedAllocationGivesEightAndLeaksNothing) {
    const int w = 64, h = 64;
    const Image src = fixtures::randomImage(w, h, 8), mask(w * h, 255);
    Image dst(w * h);
    // The sweep fails each allocation in turn, expecting 8 every time, and returns how many there
    // were. At least one means the failure path ran.
    EXPECT_GE(fixtures::expectEveryAllocationFailureGives(
                  kNotEnoughMemory, [&] { return normaliseBackground(src.data(), dst.data(), mask.data(), w, h); }),
              1);
}

}  // namespace
}  // namespace solmirra
