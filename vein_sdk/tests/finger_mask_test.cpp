#include "vein_sdk/finger_mask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vein_sdk/fixtures/allocation_sweep.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/result_codes.h"

namespace solmirra {
namespace {

using fixtures::at;
using fixtures::Image;

constexpr int kW = 120, kH = 160;
constexpr std::uint8_t kFinger = 180, kBackground = 40;

// Finger where `inside(x, y)`, background elsewhere.
Image stepImage(const std::function<bool(int, int)>& inside) {
    Image img(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) at(img, kW, x, y) = inside(x, y) ? kFinger : kBackground;
    return img;
}

struct Box {
    int x0, x1, y0, y1;  // inclusive
};

// Reports the first sample where the mask differs from 255 inside the box and 0 outside.
::testing::AssertionResult maskIsBox(const Image& mask, Box b) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int expected = (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) ? 255 : 0;
            if (at(mask, kW, x, y) != expected)
                return ::testing::AssertionFailure()
                       << "mask(" << x << "," << y << ") = " << int(at(mask, kW, x, y)) << ", expected " << expected;
        }
    return ::testing::AssertionSuccess();
}

TEST(CentreBrightness, IsTheTruncatedMeanOfTheCentralRegion) {
    // 200 x 400: rows 100 .. 299, columns 75 .. 124; outside them everything is 255.
    Image img(200 * 400, 255);
    for (int y = 100; y < 300; ++y)
        for (int x = 75; x < 125; ++x) at(img, 200, x, y) = 230;
    EXPECT_EQ(centreBrightness(img.data(), 200, 400), 230);
    at(img, 200, 75, 299) = 229;  // mean 229.9999
    EXPECT_EQ(centreBrightness(img.data(), 200, 400), 229);
    at(img, 200, 124, 100) = 231;
    EXPECT_EQ(centreBrightness(img.data(), 200, 400), 230);
    // The region of a 64 x 64 image: rows 16 .. 47, columns 24 .. 39.
    Image small(64 * 64, 0);
    for (int y = 16; y < 48; ++y)
        for (int x = 24; x < 40; ++x) at(small, 64, x, y) = 100;
    EXPECT_EQ(centreBrightness(small.data(), 64, 64), 100);
}

// Each side worked out from the scan rule: the first block position whose finger-side block
// is 1.5 times as bright as the background block (two of its three columns or rows in the
// background) is 10 samples from the step; clearing from there, three erosions and two
// dilations of radius 2 leave the boundary 12 samples inside the finger. The fixed border
// shrinks the same way to 9 samples at the top and left and 10 at the bottom and right.
struct SideCase {
    const char* side;
    std::function<bool(int, int)> finger;
    Box mask;
};

class BuildFingerMaskSides : public ::testing::TestWithParam<SideCase> {};

TEST_P(BuildFingerMaskSides, StepEdgeMovesTheBoundaryTwelveSamplesInside) {
    const SideCase& c = GetParam();
    const Image img = stepImage(c.finger);
    Image mask(kW * kH, 1);
    ASSERT_EQ(buildFingerMask(img.data(), mask.data(), kW, kH), kSuccess);
    EXPECT_TRUE(maskIsBox(mask, c.mask)) << c.side;
}

INSTANTIATE_TEST_SUITE_P(
    Sides, BuildFingerMaskSides,
    ::testing::Values(SideCase{"none", [](int, int) { return false; }, Box{9, kW - 11, 9, kH - 11}},
                      SideCase{"right", [](int x, int) { return x < 90; }, Box{9, 77, 9, kH - 11}},
                      SideCase{"left", [](int x, int) { return x >= 30; }, Box{42, kW - 11, 9, kH - 11}},
                      SideCase{"bottom", [](int, int y) { return y < 140; }, Box{9, kW - 11, 9, 127}},
                      SideCase{"top", [](int, int y) { return y >= 20; }, Box{9, kW - 11, 32, kH - 11}},
                      SideCase{"all four", [](int x, int y) { return x >= 30 && x < 90 && y >= 20 && y < 140; },
                               Box{42, 77, 32, 127}}),
    [](const auto& info) {
        std::string s = info.param.side;
        for (auto& ch : s)
            if (ch == ' ') ch = '_';
        return s;
    });

TEST(BuildFingerMask, EveryFailedAllocationGivesEightAndLeaksNothing) {
    const Image img = stepImage([](int x, int) { return x >= 30 && x < 90; });
    Image mask(kW * kH);
    EXPECT_GE(fixtures::expectEveryAllocationFailureGives(
                  kNotEnoughMemory, [&] { return buildFingerMask(img.data(), mask.data(), kW, kH); }),
              1);
}

// Edge map with vertical runs [x0, x1] in every row.
Image edgeRuns(std::initializer_list<std::pair<int, int>> runs) {
    Image e(kW * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (auto [x0, x1] : runs)
            for (int x = x0; x <= x1; ++x) at(e, kW, x, y) = 255;
    return e;
}

// With the edge map: the intensity hit lies 3 samples from the step (blocks 2 to 4 samples
// each side of the position), the mask is cleared 7 samples beyond the hit, or beyond the
// near end of an edge run found between the hit and the centre; the border is 9 / 10 wide.
struct EdgeCase {
    const char* name;
    std::function<bool(int, int)> finger;
    Image edges;
    Box mask;
};

class BuildFingerMaskFromEdgesCases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(BuildFingerMaskFromEdgesCases, FollowsTheRule) {
    const EdgeCase& c = GetParam();
    const Image img = stepImage(c.finger);
    Image buf = c.edges;
    ASSERT_EQ(buildFingerMaskFromEdges(img.data(), buf.data(), kW, kH), kSuccess);
    EXPECT_TRUE(maskIsBox(buf, c.mask)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BuildFingerMaskFromEdgesCases,
    ::testing::Values(
        EdgeCase{"no_edges", [](int, int) { return false; }, edgeRuns({}), Box{11, kW - 13, 11, kH - 13}},
        // Right step at 110: hit at 107, cleared from 100, last inside 97.
        EdgeCase{"right_intensity", [](int x, int) { return x < 110; }, edgeRuns({}), Box{11, 97, 11, kH - 13}},
        // A run starting at 95 (searched from w/2 + w/4 = 90) pulls the boundary to 95 - 10.
        EdgeCase{"right_run", [](int x, int) { return x < 110; }, edgeRuns({{95, 97}}), Box{11, 85, 11, kH - 13}},
        // A run already under way at 90 has no start in the searched range.
        EdgeCase{"right_run_started_before_search", [](int x, int) { return x < 110; }, edgeRuns({{85, 100}}),
                 Box{11, 97, 11, kH - 13}},
        // A run right of the intensity hit does not move it.
        EdgeCase{"right_run_beyond_hit", [](int x, int) { return x < 100; }, edgeRuns({{105, 106}}),
                 Box{11, 87, 11, kH - 13}},
        // Left step at 15: hit at 17, cleared to 24, first inside 27.
        EdgeCase{"left_intensity", [](int x, int) { return x >= 15; }, edgeRuns({}), Box{27, kW - 13, 11, kH - 13}},
        // A run ending at 25 (searched from w/2 - w/4 = 30 down) pulls the boundary to 25 + 10.
        EdgeCase{"left_run", [](int x, int) { return x >= 15; }, edgeRuns({{22, 25}}), Box{35, kW - 13, 11, kH - 13}},
        // A run left of the intensity hit does not move it.
        EdgeCase{"left_run_beyond_hit", [](int x, int) { return x >= 15; }, edgeRuns({{5, 10}}),
                 Box{27, kW - 13, 11, kH - 13}},
        // Bottom and top as in the intensity mask.
        EdgeCase{"bottom_top", [](int, int y) { return y >= 20 && y < 140; }, edgeRuns({}), Box{11, kW - 13, 32, 127}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildFingerMaskFromEdges, EveryFailedAllocationGivesEightAndLeaksNothing) {
    const Image img = stepImage([](int x, int) { return x >= 30 && x < 90; });
    const Image edges = edgeRuns({{40, 41}});
    Image buf;
    const auto build = [&] {
        buf = edges;  // the edge map is the output buffer too
        return buildFingerMaskFromEdges(img.data(), buf.data(), kW, kH);
    };
    EXPECT_GE(fixtures::expectEveryAllocationFailureGives(kNotEnoughMemory, build), 1);
}

}  // namespace
}  // namespace solmirra
