/*
 * Runs the fast and direct local-contrast stretches through the same hand-checked cases, then
 * requires the two to agree sample for sample and mask for mask. Both take source, destination and
 * mask buffers with a width and height, and both may clear mask samples in place. Agreement is
 * checked on random images and masks, on sizes near the block edges, and on real captures with
 * masks from buildFingerMask. A last test makes the first allocation fail and checks the error
 * code and the live allocation count.
 */
#include "vein_sdk/local_contrast.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/finger_mask.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

using fixtures::at;
using fixtures::Image;

using Stretch = std::int32_t (*)(const std::uint8_t*, std::uint8_t*, std::uint8_t*, int, int);

// The parameter is the stretch function itself, so each TEST_P below runs once per form.
class BothForms : public ::testing::TestWithParam<Stretch> {};

// A lone masked sample has too few masked neighbours: it is cleared, and every sample, masked or
// not, comes out 128.
TEST_P(BothForms, IsolatedMaskSampleGets128AndLeavesTheMask) {
    const int w = 40, h = 40;
    const Image src = fixtures::randomImage(w, h, 4);
    Image mask(w * h, 0), dst(w * h, 0);
    at(mask, w, 20, 20) = 255;
    ASSERT_EQ(GetParam()(src.data(), dst.data(), mask.data(), w, h), kSuccess);
    EXPECT_EQ(dst, Image(w * h, 128));
    EXPECT_EQ(mask, Image(w * h, 0));
}

TEST_P(BothForms, TwoValuedWindowStretchesBetweenTheOuterValues) {
    // Values 100 and 200 only: lo = 99, hi = 201, range 102.
    const int w = 31, h = 31;
    Image src(w * h), mask(w * h, 255), dst(w * h, 0);
    for (int i = 0; i < w * h; ++i) src[i] = (i % 3) ? 100 : 200;
    ASSERT_EQ(GetParam()(src.data(), dst.data(), mask.data(), w, h), kSuccess);
    // 100 gives (100 - 99) * 255 / 102 = 2.5, truncated to 2; 200 gives 101 * 255 / 102 = 252.5,
    // truncated to 252.
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(dst[i], src[i] == 100 ? 2 : 252) << i;
    EXPECT_EQ(mask, Image(w * h, 255));
}

TEST_P(BothForms, ConstantWindowUsesTheSmallestRange) {
    // All 90: lo = 89, hi = 91, range 2: (90 - 89) * 255 / 2 = 127.5.
    const int w = 20, h = 10;
    // A mask value of 1 counts as masked just as 255 does.
    Image src(w * h, 90), mask(w * h, 1), dst(w * h, 0);
    ASSERT_EQ(GetParam()(src.data(), dst.data(), mask.data(), w, h), kSuccess);
    EXPECT_EQ(dst, Image(w * h, 127));
}

TEST_P(BothForms, SampleBelowTheSecondLowestClampsToZeroAndExtremesOfOneDoNotCount) {
    // One 10 and one 250 among 120s and 130s: the bounds come from the second-lowest (120)
    // and second-highest (130) samples: lo = 119, hi = 131.
    const int w = 16, h = 16;
    Image src(w * h), mask(w * h, 255), dst(w * h, 0);
    for (int i = 0; i < w * h; ++i) src[i] = (i % 2) ? 120 : 130;
    at(src, w, 3, 3) = 10;
    at(src, w, 12, 12) = 250;
    ASSERT_EQ(GetParam()(src.data(), dst.data(), mask.data(), w, h), kSuccess);
    EXPECT_EQ(at(dst, w, 3, 3), 0);
    EXPECT_EQ(at(dst, w, 12, 12), 255);  // (250 - 119) * 255 / 12, limited
    EXPECT_EQ(at(dst, w, 1, 0), 21);     // (120 - 119) * 255 / 12 = 21.25
    EXPECT_EQ(at(dst, w, 0, 0), 233);    // 11 * 255 / 12 = 233.75
}

TEST_P(BothForms, ClearedSampleIsNoLongerCountedByLaterWindows) {
    // A row of masked samples whose windows, at the left end, hold fewer than a quarter of
    // the area; as they are cleared one after another the windows further right shrink too.
    const int w = 60, h = 31;
    Image src = fixtures::randomImage(w, h, 17), mask(w * h, 0), dst(w * h, 0);
    // A full block on the right half keeps those windows populated, while the single row at y = 15
    // on the left is sparse.
    for (int y = 0; y < 31; ++y)
        for (int x = 30; x < 60; ++x) at(mask, w, x, y) = 255;
    for (int x = 0; x < 30; ++x) at(mask, w, x, 15) = 255;
    // The copies are taken before either call because both calls rewrite the mask.
    Image maskDirect = mask, dstDirect(w * h, 0);
    ASSERT_EQ(GetParam()(src.data(), dst.data(), mask.data(), w, h), kSuccess);
    ASSERT_EQ(stretchLocalContrastDirect(src.data(), dstDirect.data(), maskDirect.data(), w, h), kSuccess);
    EXPECT_EQ(at(mask, w, 0, 15), 0);
    // Equal masks show that both forms clear the row in the same order, each later window seeing
    // the earlier clearings.
    EXPECT_EQ(mask, maskDirect);
    EXPECT_EQ(dst, dstDirect);
}

INSTANTIATE_TEST_SUITE_P(Forms, BothForms, ::testing::Values(&stretchLocalContrast, &stretchLocalContrastDirect),
                         [](const auto& info) {
                             // Index 0 is stretchLocalContrast, the order given to Values.
                             return info.index == 0 ? std::string("Fast") : std::string("Direct");
                         });

struct RandomCase {
    int w, h;
    // Out of 256: a sample is masked when the top byte of the engine output is below it, so 256
    // masks every sample.
    unsigned maskChance;
    std::uint32_t seed;
};

class FastEqualsDirect : public ::testing::TestWithParam<RandomCase> {};

TEST_P(FastEqualsDirect, OnRandomImagesAndMasks) {
    const auto [w, h, chance, seed] = GetParam();
    const Image src = fixtures::randomImage(w, h, seed);
    // seed + 1 keeps the mask's draws apart from the image's.
    Image maskFast = fixtures::randomMask(w, h, seed + 1, chance), maskDirect = maskFast;
    // Different prefills (1 and 2) make any sample left unwritten by one form show up as a
    // mismatch.
    Image fast(w * h, 1), direct(w * h, 2);
    ASSERT_EQ(stretchLocalContrast(src.data(), fast.data(), maskFast.data(), w, h), kSuccess);
    ASSERT_EQ(stretchLocalContrastDirect(src.data(), direct.data(), maskDirect.data(), w, h), kSuccess);
    EXPECT_EQ(fast, direct);
    EXPECT_EQ(maskFast, maskDirect);
}

// Sparse masks clear many samples in place; small images have clipped windows everywhere.
INSTANTIATE_TEST_SUITE_P(Images, FastEqualsDirect,
                         ::testing::Values(RandomCase{200, 400, 256, 1}, RandomCase{200, 400, 230, 2},
                                           RandomCase{97, 61, 70, 3}, RandomCase{64, 64, 40, 4},
                                           RandomCase{7, 50, 128, 5}, RandomCase{50, 3, 200, 6},
                                           RandomCase{1, 1, 256, 7}));
// Heights around the 15- and 16-row blocks the column windows are built from, and widths
// around the 16-column runs.
INSTANTIATE_TEST_SUITE_P(BlockEdges, FastEqualsDirect,
                         ::testing::Values(RandomCase{33, 15, 150, 8}, RandomCase{17, 16, 100, 9},
                                           RandomCase{40, 31, 90, 10}, RandomCase{31, 32, 180, 11},
                                           RandomCase{130, 47, 110, 12}, RandomCase{16, 90, 140, 13}));

TEST(StretchLocalContrast, FastEqualsDirectOnRealCapturesAndTheirMasks) {
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    for (const char* name : {"1_01", "3_04", "6_06"}) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        const int w = frame.width, h = frame.height;
        Image mask(w * h);
        // Real masks come from the same finger-mask step, so both forms see realistic sparse
        // edges.
        ASSERT_EQ(buildFingerMask(frame.pixels.data(), mask.data(), w, h), kSuccess);
        Image maskDirect = mask, fast(w * h), direct(w * h);
        ASSERT_EQ(stretchLocalContrast(frame.pixels.data(), fast.data(), mask.data(), w, h), kSuccess);
        ASSERT_EQ(stretchLocalContrastDirect(frame.pixels.data(), direct.data(), maskDirect.data(), w, h), kSuccess);
        EXPECT_EQ(fast, direct) << name;
        EXPECT_EQ(mask, maskDirect) << name;
    }
}

TEST(StretchLocalContrast, FailedAllocationGivesEightAndLeaksNothing) {
    const int w = 32, h = 32;
    const Image src = fixtures::randomImage(w, h, 2);
    Image mask(w * h, 255), dst(w * h);
    const long before = testing::liveAllocations();
    // Arms a failure at allocation 1 before the call; it is disarmed with 0 before the live count
    // is read again.
    testing::failAllocationAt(1);
    EXPECT_EQ(stretchLocalContrast(src.data(), dst.data(), mask.data(), w, h), kNotEnoughMemory);
    testing::failAllocationAt(0);
    EXPECT_EQ(testing::liveAllocations(), before);
}

}  // namespace
}  // namespace solmirra
