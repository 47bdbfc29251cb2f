#include "vein_sdk/enhancement_pipelines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/finger_mask.h"
#include "vein_sdk/fixtures/allocation_sweep.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

using fixtures::at;
using fixtures::Image;

using PipelineFn = std::int32_t (*)(const std::uint8_t*, std::uint8_t*, int, int, int*, int*);

std::int32_t edgeGuided(const std::uint8_t* image, std::uint8_t* half, int w, int h, int* hw, int* hh) {
    return enhanceVeinImageEdgeGuided(image, half, w, h, hw, hh);
}

struct Named {
    const char* name;
    PipelineFn run;
};

const Named kPipelines[] = {
    {"Default", &enhanceVeinImage}, {"EdgeGuided", &edgeGuided}, {"Quality", &enhanceForQuality}};

class EachPipeline : public ::testing::TestWithParam<Named> {};

TEST_P(EachPipeline, SaturatedImageGivesAnAllZeroHalfImageOfExactlyTheHalfSize) {
    // Odd sizes: the half image is 100 x 200 and nothing beyond it is written.
    const int w = 201, h = 401;
    Image img(w * h, 240);
    Image half(w * h, 9);
    int hw = 0, hh = 0;
    ASSERT_EQ(GetParam().run(img.data(), half.data(), w, h, &hw, &hh), kSuccess);
    EXPECT_EQ(hw, 100);
    EXPECT_EQ(hh, 200);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(half[i], i < 100 * 200 ? 0 : 9) << i;
}

TEST_P(EachPipeline, HalfImageHoldsZeroOrOneTo254) {
    for (std::uint32_t seed : {1u, 2u}) {
        Image img = seed == 1 ? fixtures::syntheticFinger(true) : fixtures::randomImage(200, 400, seed);
        Image half(100 * 200, 0);
        int hw = 0, hh = 0;
        ASSERT_EQ(GetParam().run(img.data(), half.data(), 200, 400, &hw, &hh), kSuccess);
        ASSERT_EQ(hw, 100);
        ASSERT_EQ(hh, 200);
        for (std::uint8_t v : half) ASSERT_NE(v, 255);
    }
    // A finger of pure 255 and 0 samples still gives no 255 inside and 0 only outside.
    Image img = fixtures::syntheticFinger(true);
    for (auto& v : img) v = v > 100 ? 200 : 0;
    Image half(100 * 200, 0);
    int hw = 0, hh = 0;
    ASSERT_EQ(GetParam().run(img.data(), half.data(), 200, 400, &hw, &hh), kSuccess);
    for (std::uint8_t v : half) ASSERT_NE(v, 255);
    EXPECT_GT(at(half, 100, 50, 100), 0);  // the finger's middle is inside
}

TEST_P(EachPipeline, RefusesSizesTheBlockGridCannotHoldBeforeAllocating) {
    const Image img(64 * 64, 100);
    Image half(64 * 64, 0);
    for (auto [w, h] : {std::pair{63, 64}, std::pair{64, 63}, std::pair{0, 400}, std::pair{200, -4}}) {
        int hw = -1, hh = -1;
        testing::failAllocationAt(1);
        EXPECT_EQ(GetParam().run(img.data(), half.data(), w, h, &hw, &hh), kInvalidParameter) << w << "x" << h;
        // The armed failure is still pending: nothing was allocated.
        void* p = veinAlloc(1);
        testing::failAllocationAt(0);
        EXPECT_EQ(p, nullptr);
        veinFree(p);
    }
    int hw = 0, hh = 0;
    EXPECT_EQ(GetParam().run(img.data(), half.data(), 64, 64, &hw, &hh), kSuccess);
    EXPECT_EQ(hw, 32);
}

TEST_P(EachPipeline, EveryFailedAllocationGivesEightAndLeaksNothing) {
    const Image img = fixtures::syntheticFinger(true);
    Image half(100 * 200);
    const int allocations = fixtures::expectEveryAllocationFailureGives(kNotEnoughMemory, [&] {
        int hw = 0, hh = 0;
        return GetParam().run(img.data(), half.data(), 200, 400, &hw, &hh);
    });
    EXPECT_GE(allocations, 3);
}

TEST_P(EachPipeline, SameImageGivesTheSameHalfImageWhateverTheHeapHeld) {
    // A finger over the whole width: the mask reaches column 9, within the morphology's
    // reach of the 5 x 5 median's unwritten first columns.
    const Image img = fixtures::syntheticFinger(true, 0, 200);
    Image zeroFilled(100 * 200), patterned(100 * 200);
    int hw = 0, hh = 0;
    SCOPED_TRACE(fixtures::FreshMemoryFill::kActs ? "fresh blocks filled with 0, then 255" : "heap as it is");
    {
        fixtures::FreshMemoryFill fill(0x00);
        ASSERT_EQ(GetParam().run(img.data(), zeroFilled.data(), 200, 400, &hw, &hh), kSuccess);
    }
    {
        fixtures::FreshMemoryFill fill(0xFF);
        ASSERT_EQ(GetParam().run(img.data(), patterned.data(), 200, 400, &hw, &hh), kSuccess);
    }
    EXPECT_EQ(zeroFilled, patterned);
}

INSTANTIATE_TEST_SUITE_P(Pipelines, EachPipeline, ::testing::ValuesIn(kPipelines),
                         [](const auto& info) { return std::string(info.param.name); });

// --- edge-guided pipeline with a crafted edge map

std::int32_t noEdges(const std::uint8_t*, std::uint8_t* edges, int w, int h) {
    std::memset(edges, 0, static_cast<std::size_t>(w) * h);
    return kSuccess;
}

// Vertical edge-map runs over columns x0 .. x1 in every row.
std::int32_t runsAt(std::uint8_t* edges, int w, int h, int x0, int x1) {
    std::memset(edges, 0, static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = x0; x <= x1; ++x) edges[static_cast<std::size_t>(y) * w + x] = 255;
    return kSuccess;
}

std::int32_t runLeftOfRightEdge(const std::uint8_t*, std::uint8_t* edges, int w, int h) {
    return runsAt(edges, w, h, 152, 153);  // searched from w/2 + w/4 = 150
}

std::int32_t failingDetector(const std::uint8_t*, std::uint8_t*, int, int) { return kNotEnoughMemory; }

// Rightmost non-zero half-image column of a row.
int lastInside(const Image& half, int hw, int y) {
    for (int x = hw - 1; x >= 0; --x)
        if (at(half, hw, x, y)) return x;
    return -1;
}

TEST(EnhanceVeinImageEdgeGuided, TakesItsMaskFromTheEdgeMap) {
    // A run starting between the right intensity edge and the finger's centre pulls the
    // boundary in to the run.
    Image img = fixtures::syntheticFinger(false);
    for (int y = 0; y < 400; ++y)
        for (int x = 150; x < 170; ++x) at(img, 200, x, y) = 170;  // finger now ends at 169
    Image plain(100 * 200), pulled(100 * 200);
    int hw = 0, hh = 0;
    ASSERT_EQ(enhanceVeinImageEdgeGuided(img.data(), plain.data(), 200, 400, &hw, &hh, &noEdges), kSuccess);
    ASSERT_EQ(enhanceVeinImageEdgeGuided(img.data(), pulled.data(), 200, 400, &hw, &hh, &runLeftOfRightEdge), kSuccess);
    // Step at 170: hit at 167, cleared from 160, last inside 157 after the morphology and 159
    // after the shift: half column 79. With the run at 152: cleared from 145, then 142, 144: 71.
    EXPECT_EQ(lastInside(plain, 100, 100), 79);
    EXPECT_EQ(lastInside(pulled, 100, 100), 71);
}

TEST(EnhanceVeinImageEdgeGuided, LeavesTheOuterColumnsOutside) {
    // An edge map that finds no edge at all: the widest mask the edge rule can give. Its
    // border (9 and 10 columns, then the morphology and the shift) already lies beyond the
    // 8 and 9 outer columns the pipeline clears, so the half image's outer 4 and 5 are 0.
    const Image img(200 * 400, 150);
    Image half(100 * 200);
    int hw = 0, hh = 0;
    ASSERT_EQ(enhanceVeinImageEdgeGuided(img.data(), half.data(), 200, 400, &hw, &hh, &noEdges), kSuccess);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 4; ++x) ASSERT_EQ(at(half, 100, x, y), 0) << x << "," << y;
        for (int x = 95; x < 100; ++x) ASSERT_EQ(at(half, 100, x, y), 0) << x << "," << y;
    }
    EXPECT_GT(at(half, 100, 50, 100), 0);
}

TEST(EnhanceVeinImageEdgeGuided, DetectorFailureGivesEightAndLeaksNothing) {
    const Image img = fixtures::syntheticFinger(true);
    Image half(100 * 200);
    int hw = 0, hh = 0;
    const long before = testing::liveAllocations();
    EXPECT_EQ(enhanceVeinImageEdgeGuided(img.data(), half.data(), 200, 400, &hw, &hh, &failingDetector),
              kNotEnoughMemory);
    EXPECT_EQ(testing::liveAllocations(), before);
}

TEST(DetectEdges, MarksAStepWithZeroAnd255Only) {
    const Image img = fixtures::syntheticFinger(false);
    Image edges(200 * 400, 7);
    ASSERT_EQ(detectEdges(img.data(), edges.data(), 200, 400), kSuccess);
    int marked = 0;
    for (std::uint8_t v : edges) {
        ASSERT_TRUE(v == 0 || v == 255);
        marked += v == 255;
    }
    // The finger's two sides, each one or two samples wide, in every row away from the ends.
    EXPECT_EQ(at(edges, 200, 50, 200) | at(edges, 200, 49, 200), 255);
    EXPECT_EQ(at(edges, 200, 149, 200) | at(edges, 200, 150, 200), 255);
    EXPECT_EQ(at(edges, 200, 100, 200), 0);
    EXPECT_GE(marked, 2 * 380);
    EXPECT_EQ(detectEdges(img.data(), edges.data(), 0, 400), kInvalidParameter);
}

// --- quality and template pipelines in one run

// Both half images of one enhanceForTemplate run against the pipelines run one by one.
void expectSameAsSeparatePipelines(const Image& img, int w, int h, const std::string& name) {
    const std::size_t n = static_cast<std::size_t>(w / 2) * static_cast<std::size_t>(h / 2);
    for (bool edge : {false, true}) {
        Image quality(n, 3), half(n, 3), soloQuality(n, 4), soloHalf(n, 4);
        int hw = 0, hh = 0, soloW = 0, soloH = 0;
        ASSERT_EQ(enhanceForTemplate(img.data(), quality.data(), half.data(), edge, w, h, &hw, &hh), kSuccess);
        ASSERT_EQ(enhanceForQuality(img.data(), soloQuality.data(), w, h, &soloW, &soloH), kSuccess);
        const PipelineFn solo = edge ? PipelineFn{&edgeGuided} : PipelineFn{&enhanceVeinImage};
        ASSERT_EQ(solo(img.data(), soloHalf.data(), w, h, &soloW, &soloH), kSuccess);
        EXPECT_EQ(hw, soloW);
        EXPECT_EQ(hh, soloH);
        EXPECT_EQ(quality, soloQuality) << name << (edge ? " edge-guided" : " default");
        EXPECT_EQ(half, soloHalf) << name << (edge ? " edge-guided" : " default");
    }
}

TEST(EnhanceForTemplate, GivesWhatTheSeparatePipelinesGive) {
    expectSameAsSeparatePipelines(fixtures::syntheticFinger(true), 200, 400, "finger");
    expectSameAsSeparatePipelines(fixtures::syntheticFinger(true, 0, 200), 200, 400, "full-width finger");
    expectSameAsSeparatePipelines(fixtures::randomImage(200, 400, 5), 200, 400, "noise");
    expectSameAsSeparatePipelines(Image(200 * 400, 240), 200, 400, "saturated");
    expectSameAsSeparatePipelines(fixtures::randomImage(64, 64, 6), 64, 64, "smallest");
}

TEST(EnhanceForTemplate, EveryFailedAllocationGivesEightAndLeaksNothing) {
    const Image img = fixtures::syntheticFinger(true);
    Image quality(100 * 200), half(100 * 200);
    for (bool edge : {false, true}) {
        SCOPED_TRACE(edge ? "edge-guided" : "intensity");
        const auto enhance = [&] {
            int hw = 0, hh = 0;
            return enhanceForTemplate(img.data(), quality.data(), half.data(), edge, 200, 400, &hw, &hh);
        };
        EXPECT_GE(fixtures::expectEveryAllocationFailureGives(kNotEnoughMemory, enhance), 1);
    }
}

// --- real captures

// The top and bottom scans clear column by column, so near the image's ends the mask may
// break into pieces (below a fingertip that ends above the bottom scan's range, islands of
// background stay); between those bands each row holds one run.
constexpr int kScanBandMargin = 60;

TEST(RealCaptures, MaskCoversTheBrightFingerOneRunPerMiddleRow) {
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    for (const std::string& name : fixtures::veinCaptureNames()) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        const int w = frame.width, h = frame.height;
        Image mask(w * h);
        ASSERT_EQ(buildFingerMask(frame.pixels.data(), mask.data(), w, h), kSuccess);
        double in = 0, out = 0;
        long nIn = 0, nOut = 0;
        for (int y = 0; y < h; ++y) {
            int runs = 0;
            for (int x = 0; x < w; ++x) {
                const bool inside = at(mask, w, x, y) != 0;
                if (inside && (x == 0 || at(mask, w, x - 1, y) == 0)) ++runs;
                (inside ? in : out) += at(frame.pixels, w, x, y);
                ++(inside ? nIn : nOut);
            }
            if (y >= kScanBandMargin && y < h - kScanBandMargin) {
                ASSERT_LE(runs, 1) << name << " row " << y;
            }
        }
        ASSERT_GT(nIn, 0) << name;
        EXPECT_GT(in / nIn, 1.3 * (out / nOut)) << name;

        Image half(w * h / 4);
        int hw = 0, hh = 0;
        ASSERT_EQ(enhanceVeinImage(frame.pixels.data(), half.data(), w, h, &hw, &hh), kSuccess) << name;
        ASSERT_EQ(enhanceVeinImageEdgeGuided(frame.pixels.data(), half.data(), w, h, &hw, &hh), kSuccess) << name;
    }
}

TEST(RealCaptures, OneRunForTheTemplateGivesWhatTheSeparatePipelinesGive) {
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    for (const std::string& name : fixtures::veinCaptureNames()) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        expectSameAsSeparatePipelines(frame.pixels, frame.width, frame.height, name);
    }
}

}  // namespace
}  // namespace solmirra
