/*
 * Checks the grey-level filters against slow reference versions built here. The median reference
 * sorts each full window and writes its middle value displaced by (rx+1, ry+1), leaving every
 * other sample at a sentinel. The dilate and erode reference takes the max or min over a square
 * window clipped to the image. Parameterised sweeps cover radii and sizes, including images
 * smaller than the window. Fixed cases check the radius-10 open/close chain, allocation-failure
 * sweeps and the masked 2 x 2 downsample.
 */
#include "vein_sdk/grey_filters.h"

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

// Sentinel filled into destinations, so any sample a filter does not write still reads 77
// afterwards.
constexpr std::uint8_t kUntouched = 77;

// Plain sorted-window median, written at the displaced position.
Image referenceMedian(const Image& src, int rx, int ry, int w, int h) {
    Image dst(src.size(), kUntouched);
    // Centres stop at h-ry-2 and w-rx-2 so that the displaced write stays inside the image. For
    // h=23 and ry=1, centres run over rows 1..20 and land on rows 3..22.
    for (int y = ry; y <= h - ry - 2; ++y)
        for (int x = rx; x <= w - rx - 2; ++x) {
            std::vector<std::uint8_t> win;
            for (int dy = -ry; dy <= ry; ++dy)
                for (int dx = -rx; dx <= rx; ++dx) win.push_back(at(src, w, x + dx, y + dy));
            std::sort(win.begin(), win.end());
            // The window holds (2rx+1)(2ry+1) samples, an odd count, so size/2 is the exact
            // middle: index 4 of 9 for a 3 x 3 window.
            at(dst, w, x + rx + 1, y + ry + 1) = win[win.size() / 2];
        }
    return dst;
}

// Extreme over the square window clipped to the image, sample by sample.
Image referenceExtreme(const Image& src, int r, int w, int h, bool max) {
    Image dst(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Starts at the identity of the extreme (0 for max, 255 for min), so the first window
            // sample always replaces it.
            int best = max ? 0 : 255;
            // Clamping both ranges clips the window at the image border rather than padding it, so
            // an image narrower than the window still has a defined result.
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx)
                    best = max ? std::max<int>(best, at(src, w, xx, yy)) : std::min<int>(best, at(src, w, xx, yy));
            at(dst, w, x, y) = static_cast<std::uint8_t>(best);
        }
    return dst;
}

struct MedianCase {
    int rx, ry, w, h;
};

class MedianAgainstReference : public ::testing::TestWithParam<MedianCase> {};

TEST_P(MedianAgainstReference, MatchesSortedWindowIncludingDisplacementAndUntouchedBorder) {
    const auto [rx, ry, w, h] = GetParam();
    // The seed differs per radius pair, e.g. rx=3, ry=1 gives 1031.
    const Image src = fixtures::randomImage(w, h, 1000u + rx * 10 + ry);
    Image dst(src.size(), kUntouched);
    medianFilter(src.data(), dst.data(), rx, ry, w, h);
    EXPECT_EQ(dst, referenceMedian(src, rx, ry, w, h));
}

// Edge cases: radius 0 copies the source shifted by one sample. At 5 x 5 with radius 2 the centre
// range 2..1 is empty, so nothing is written. At 4 x 4 with radius 1 only (3,3) is written.
INSTANTIATE_TEST_SUITE_P(Radii, MedianAgainstReference,
                         ::testing::Values(MedianCase{1, 1, 37, 23}, MedianCase{2, 2, 200, 40},
                                           MedianCase{3, 3, 41, 29}, MedianCase{0, 0, 9, 7}, MedianCase{3, 1, 300, 12},
                                           MedianCase{1, 3, 19, 33}, MedianCase{2, 2, 5, 5}, MedianCase{1, 1, 4, 4}));

TEST(MedianFilter, ConstantImageFillsFromTheDisplacedCornerOnly) {
    const int w = 20, h = 16;
    for (int r : {1, 2}) {
        Image src(w * h, 90), dst(w * h, kUntouched);
        medianFilter(src.data(), dst.data(), r, r, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A constant source makes every median 90, which isolates where writes land. With
                // r=1 the first centre is 1 and lands at 1+1+1 = 3 = 2r+1. The last centre lands
                // on w-1 and h-1, so only the top and left bands stay 77.
                const bool written = x >= 2 * r + 1 && y >= 2 * r + 1;
                ASSERT_EQ(at(dst, w, x, y), written ? 90 : kUntouched) << "r " << r << " at " << x << "," << y;
            }
    }
}

TEST(MedianFilter, WindowsBeyondRadiusThreeLeaveTheDestination) {
    const int w = 30, h = 30;
    const Image src = fixtures::randomImage(w, h, 5);
    Image dst(w * h, kUntouched);
    // Radius 4 and the negative radius are both outside 0..3; comparing against an all-77 image
    // shows that neither call wrote anything.
    medianFilter(src.data(), dst.data(), 4, 4, w, h);
    medianFilter(src.data(), dst.data(), -1, 1, w, h);
    EXPECT_EQ(dst, Image(w * h, kUntouched));
}

struct MorphCase {
    int r, w, h;
};

class MorphAgainstReference : public ::testing::TestWithParam<MorphCase> {};

TEST_P(MorphAgainstReference, DilateAndErodeMatchTheClippedWindow) {
    const auto [r, w, h] = GetParam();
    const Image src = fixtures::randomImage(w, h, 77u + r);
    Image dst(src.size());
    // dst is reused, so the erode must overwrite every sample the dilate left.
    ASSERT_EQ(greyDilate(dst.data(), src.data(), r, w, h), kSuccess);
    EXPECT_EQ(dst, referenceExtreme(src, r, w, h, true));
    ASSERT_EQ(greyErode(dst.data(), src.data(), r, w, h), kSuccess);
    EXPECT_EQ(dst, referenceExtreme(src, r, w, h, false));
}

// Includes images narrower or lower than the window, where no sample is interior.
INSTANTIATE_TEST_SUITE_P(Radii, MorphAgainstReference,
                         ::testing::Values(MorphCase{0, 8, 8}, MorphCase{1, 31, 17}, MorphCase{2, 64, 40},
                                           MorphCase{10, 70, 50}, MorphCase{10, 15, 9}, MorphCase{3, 1, 12},
                                           MorphCase{2, 12, 1}));
// A radius far beyond the image takes the extreme of the whole image.
TEST(GreyDilate, HugeRadiusGivesTheWholeImageExtreme) {
    const int w = 13, h = 9;
    const Image src = fixtures::randomImage(w, h, 21);
    Image dst(src.size());
    // With r = 2^30 every clipped window is the whole image, so each output is the global max, and
    // after the erode the global min.
    ASSERT_EQ(greyDilate(dst.data(), src.data(), 1 << 30, w, h), kSuccess);
    EXPECT_EQ(dst, Image(src.size(), *std::max_element(src.begin(), src.end())));
    ASSERT_EQ(greyErode(dst.data(), src.data(), 1 << 30, w, h), kSuccess);
    EXPECT_EQ(dst, Image(src.size(), *std::min_element(src.begin(), src.end())));
}

// The radii that chained steps combine into: 4 and 6 (finger mask), 20 (background).
INSTANTIATE_TEST_SUITE_P(CombinedRadii, MorphAgainstReference,
                         ::testing::Values(MorphCase{4, 50, 30}, MorphCase{6, 41, 63}, MorphCase{20, 70, 90},
                                           MorphCase{20, 30, 25}, MorphCase{20, 200, 45}));

TEST(GreyDilate, SingleBrightSampleBecomesAClippedSquare) {
    const int w = 30, h = 20, r = 10;
    // A lone 255 on zeros dilates to the samples within r in both axes, clipped. At (2,3) this is
    // columns 0..12 and rows 0..13. dst starts at 1 so that any unwritten sample shows.
    for (auto [px, py] : {std::pair{15, 10}, std::pair{2, 3}, std::pair{29, 19}}) {
        Image src(w * h, 0), dst(w * h, 1);
        at(src, w, px, py) = 255;
        ASSERT_EQ(greyDilate(dst.data(), src.data(), r, w, h), kSuccess);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = std::abs(x - px) <= r && std::abs(y - py) <= r;
                ASSERT_EQ(at(dst, w, x, y), inside ? 255 : 0) << x << "," << y;
            }
    }
}

TEST(GreyOpenClose, ChainTheRadiusTenSteps) {
    const int w = 60, h = 45;
    const Image src = fixtures::randomImage(w, h, 9);
    // The references are composed from referenceExtreme: close is max then min, open is min then
    // max, and closeOpen opens the closed image, all at radius 10.
    auto close = referenceExtreme(referenceExtreme(src, 10, w, h, true), 10, w, h, false);
    auto open = referenceExtreme(referenceExtreme(src, 10, w, h, false), 10, w, h, true);
    auto closeOpen = referenceExtreme(referenceExtreme(close, 10, w, h, false), 10, w, h, true);
    Image dst(src.size());
    ASSERT_EQ(greyClose(src.data(), dst.data(), w, h), kSuccess);
    EXPECT_EQ(dst, close);
    ASSERT_EQ(greyOpen(src.data(), dst.data(), w, h), kSuccess);
    EXPECT_EQ(dst, open);
    ASSERT_EQ(closeThenOpen(src.data(), dst.data(), w, h), kSuccess);
    EXPECT_EQ(dst, closeOpen);
}

TEST(GreyOpenClose, EveryFailedAllocationGivesEightAndLeaksNothing) {
    const int w = 40, h = 40;
    const Image src = fixtures::randomImage(w, h, 3);
    Image dst(src.size());
    // The returned count must be at least 1, so closeThenOpen makes at least one allocation for
    // the sweep to fail.
    EXPECT_GE(fixtures::expectEveryAllocationFailureGives(kNotEnoughMemory,
                                                          [&] { return closeThenOpen(src.data(), dst.data(), w, h); }),
              1);
}

TEST(DownsampleMasked, AveragesFullBlocksAndZeroesAnyBlockWithAZero) {
    const int w = 6, h = 4;
    // clang-format off
    const Image src = {
        10, 20,   0, 50,  255, 255,
        30, 41,   9,  9,  255, 254,
         1,  1,   7,  7,    3,   0,
         1,  2,   7,  7,    3,   3,
    };
    // clang-format on
    Image dst(6, 99);
    int hw = 0, hh = 0;
    // Each 2 x 2 block maps to one sample, with truncated averages. The first block gives
    // (10+20+30+41)/4 = 25, and the last block of the top row gives 1019/4 = 254. Blocks holding a
    // 0 give 0.
    downsampleMasked(src.data(), dst.data(), w, h, &hw, &hh);
    EXPECT_EQ(hw, 3);
    EXPECT_EQ(hh, 2);
    EXPECT_EQ(dst, (Image{25, 0, 254, 1, 7, 0}));
}

}  // namespace
}  // namespace solmirra
