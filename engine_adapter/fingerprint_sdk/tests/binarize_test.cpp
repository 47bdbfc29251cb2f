/*
 * Checks the binarisation steps one at a time and then together. The directional mean averages
 * eleven pixels along each block's ridge orientation. The image is thresholded against that mean,
 * small components are removed using a fill whose stack is bounded, and BinarizeImage runs these
 * steps on the work area's first image using a FeatureRecord's block orientation map. Every image
 * is a full work image: CropPixel reaches the crop, and the margin lies outside it, so each test
 * also checks whether a step leaves or clears that margin. Component removal writes 1 and 254 in
 * place of 0 and 255, so visited pixels can be told from untouched ones.
 */
#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/tests/work_images.h"

namespace fpsdk {
namespace {

using test::BlankImage;
using test::CropPixel;
using test::NewWorkArea;
using test::WorkImage;

// Gives every block of the map the same orientation code, so the whole image is averaged along one
// direction.
std::vector<std::uint8_t> UniformMap(std::uint8_t o) { return std::vector<std::uint8_t>(kBlockCount, o); }

TEST(DirectionalMean, TruncatedMeanOfElevenAndZeroWithoutOrientation) {
    const WorkImage source = BlankImage(200);
    auto map = UniformMap(7);
    // Block column 4 of block row 3 loses its orientation; its pixels, such as crop (35, 29)
    // checked below, must come out 0.
    map[3 * kBlocksX + 4] = kNoOrientation;
    // The output starts at 33, so a margin the mean leaves untouched can be seen.
    WorkImage out = BlankImage(33);
    DirectionalMean(source.data(), out.data(), map.data());
    // A source of 200 sums to 2200 over eleven samples; 2200 * 5957 = 13,105,400, and shifted
    // right by 16 that is just under 65,536 * 200, so the mean truncates to 199.
    EXPECT_EQ(CropPixel(out.data(), 0, 0), (2200 * 5957) >> 16);  // 199, not 200
    EXPECT_EQ(CropPixel(out.data(), 4 * 8 + 3, 3 * 8 + 5), 0);
    EXPECT_EQ(out[0], 33);  // the margin keeps its content
    EXPECT_EQ(out[WorkPosition(200, 300)], 33);
}

// One orientation code with the offsets a lone bright pixel should reach; in each case the weights
// sum to eleven, the number of samples in the mean.
struct LineCase {
    const char* name;
    std::uint8_t orientation;
    // (dx, dy) offsets from the bright pixel where the mean sees it, with their weight.
    std::vector<std::tuple<int, int, int>> seen;
};

class DirectionalMeanLines : public ::testing::TestWithParam<LineCase> {};

// A single 255 at crop (100, 200) reaches every output pixel whose line of samples passes over it,
// scaled by how often: weight 1 gives (255 * 5957) >> 16 = 23, weight 2 gives 46.
TEST_P(DirectionalMeanLines, ABrightPixelSpreadsAlongTheRidge) {
    const LineCase& c = GetParam();
    WorkImage source = BlankImage();
    const int px = 100, py = 200;
    CropPixel(source.data(), px, py) = 255;
    WorkImage out = BlankImage();
    DirectionalMean(source.data(), out.data(), UniformMap(c.orientation).data());
    std::set<std::pair<int, int>> expected;
    for (auto [dx, dy, weight] : c.seen) {
        expected.insert({dx, dy});
        EXPECT_EQ(CropPixel(out.data(), px + dx, py + dy), (255 * weight * 5957) >> 16) << dx << ", " << dy;
    }
    // Every other pixel in the 17 by 17 window around the bright one must stay 0, so the line
    // neither widens nor reaches past its ends.
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -8; dx <= 8; ++dx) {
            if (expected.count({dx, dy})) continue;
            EXPECT_EQ(CropPixel(out.data(), px + dx, py + dy), 0) << dx << ", " << dy;
        }
    }
}

// Builds the centre with weight 1, then for each listed weight the pair of offsets i steps forward
// and back along (ux, uy); {1, 1, 1, 1, 1} gives 11 samples reaching 5 pixels each way.
std::vector<std::tuple<int, int, int>> Line(int ux, int uy, std::initializer_list<int> weights) {
    std::vector<std::tuple<int, int, int>> seen{{0, 0, 1}};
    int i = 1;
    for (int w : weights) {
        seen.emplace_back(i * ux, i * uy, w);
        seen.emplace_back(-i * ux, -i * uy, w);
        ++i;
    }
    return seen;
}

// The cases pin codes 0, 30 and 15 to horizontal, vertical and the (1, -1) diagonal; the
// diagonal's 2 + 2, six 1s and the centre still total 11.
INSTANTIATE_TEST_SUITE_P(Orientations, DirectionalMeanLines,
                         ::testing::Values(LineCase{"horizontal", 0, Line(1, 0, {1, 1, 1, 1, 1})},
                                           LineCase{"vertical", 30, Line(0, 1, {1, 1, 1, 1, 1})},
                                           // Orientation 15 steps twice onto the first diagonal neighbour.
                                           LineCase{"diagonal", 15, Line(1, -1, {2, 1, 1, 1})}),
                         [](const auto& info) { return info.param.name; });

// Image and mean are both 100 except at two pixels, so crop (0, 0) shows that equal values give 0.
TEST(ThresholdAgainstMean, StrictlyAboveTheMeanIsRidge) {
    WorkImage image = BlankImage(100);
    WorkImage mean = BlankImage(100);
    CropPixel(image.data(), 1, 1) = 101;
    // Here the image stays 100 but the mean drops to 99, which makes the pixel a ridge just as
    // raising the image does at (1, 1).
    CropPixel(mean.data(), 2, 1) = 99;
    // A margin value that would pass the threshold must still be left alone.
    image[0] = 200;
    ThresholdAgainstMean(image.data(), mean.data());
    EXPECT_EQ(CropPixel(image.data(), 0, 0), 0);
    EXPECT_EQ(CropPixel(image.data(), 1, 1), 255);
    EXPECT_EQ(CropPixel(image.data(), 2, 1), 255);
    EXPECT_EQ(image[0], 200);
}

// A crop of one colour with a margin of 127, as binarisation prepares it.
WorkImage PreparedCrop(std::uint8_t colour) {
    WorkImage image = BlankImage(colour);
    // The margin gets 127, a value that is neither colour, and the component tests check it stays
    // that way.
    FillBorder(image.data(), 8, 8, 8, 8, 127);
    return image;
}

// One run of `pixels` pixels of colour `speck` inside a crop of `background`; `flipped` says the
// run is expected to take the background's mark.
struct ComponentCase {
    const char* name;
    std::uint8_t background;
    std::uint8_t speck;
    int pixels;  // a horizontal run of this many pixels
    int limit;   // 30 in profile 3, 32 in profile 1
    bool flipped;
};

class SmallComponents : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(SmallComponents, RunInsideTheOtherColour) {
    const ComponentCase& c = GetParam();
    auto area = NewWorkArea();
    WorkImage image = PreparedCrop(c.background);
    for (int i = 0; i < c.pixels; ++i) CropPixel(image.data(), 100 + i, 200) = c.speck;
    // The same limit goes into both limit arguments; the cases show that a run of limit - 1 pixels
    // flips while a run of limit pixels stays, for holes and islands alike.
    RemoveSmallComponents(image.data(), area->image[1], c.limit, c.limit);
    // Kept pixels are marked 1 when black and 254 when white; a flipped run takes the mark of the
    // colour it became.
    const std::uint8_t speckMark = c.speck == 0 ? 1 : 254;
    const std::uint8_t backgroundMark = c.background == 0 ? 1 : 254;
    for (int i = 0; i < c.pixels; ++i) {
        ASSERT_EQ(CropPixel(image.data(), 100 + i, 200), c.flipped ? backgroundMark : speckMark) << i;
    }
    // The background is one large component and keeps its own colour's mark.
    EXPECT_EQ(CropPixel(image.data(), 0, 0), backgroundMark);
    EXPECT_EQ(image[0], 127);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallComponents,
                         ::testing::Values(ComponentCase{"hole_of_29", 255, 0, 29, 30, true},
                                           ComponentCase{"hole_of_30", 255, 0, 30, 30, false},
                                           ComponentCase{"island_of_29", 0, 255, 29, 30, true},
                                           ComponentCase{"island_of_30", 0, 255, 30, 30, false},
                                           ComponentCase{"hole_of_31_profile_1", 255, 0, 31, 32, true},
                                           ComponentCase{"hole_of_32_profile_1", 255, 0, 32, 32, false},
                                           ComponentCase{"island_of_31_profile_1", 0, 255, 31, 32, true}),
                         [](const auto& info) { return info.param.name; });

// Sixty white pixels touch only at their corners, and each comes out black-marked. So the fill
// joins pixels through their four side neighbours only, and every pixel is a component of one,
// below 30.
TEST(RemoveSmallComponents, DiagonalChainFallsApartAndVanishes) {
    auto area = NewWorkArea();
    WorkImage image = PreparedCrop(0);
    for (int i = 0; i < 60; ++i) CropPixel(image.data(), 50 + i, 100 + i) = 255;
    RemoveSmallComponents(image.data(), area->image[1], 30, 30);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(CropPixel(image.data(), 50 + i, 100 + i), 1) << i;
}

// Image 2 is filled with 0x5A before the fills and checked after them, so a fill covering the
// whole crop, first black and then white, must keep its stack inside image 1, which it was given.
TEST(RemoveSmallComponents, AWholeCropFillStaysInsideItsStackImage) {
    auto area = NewWorkArea();
    std::memset(area->image[2], 0x5A, kWorkImageSize);
    for (std::uint8_t colour : {0, 255}) {
        WorkImage image = PreparedCrop(colour);
        RemoveSmallComponents(image.data(), area->image[1], 30, 30);
        const std::uint8_t mark = colour == 0 ? 1 : 254;
        for (int y = 0; y < kCropHeight; ++y) {
            for (int x = 0; x < kCropWidth; ++x) ASSERT_EQ(CropPixel(image.data(), x, y), mark);
        }
    }
    for (int p = 0; p < kWorkImageSize; ++p) ASSERT_EQ(area->image[2][p], 0x5A);
}

// A serpentine of 80 strips, each two pixels wide and one column apart, joined at alternate
// ends; the last strip is `lastRows` rows long and ends in a one-pixel stem (the tip, one
// pixel past it). The fill walks down one column of a strip and leaves a pixel of the other
// column on the stack for every row, so the stack depth at the stem grows by one per row of
// the last strip: with 53 rows it is popped with 31,575 entries left, the start pixel's own
// second entry among them.
struct DepthCase {
    const char* name;
    // Rows of the last strip, which set the stack depth when the fill reaches the stem.
    int lastRows;
    std::uint8_t tip;  // 1: the tip joined the serpentine; 254: cut off, a fill of its own
};

class FillDepthLimit : public ::testing::TestWithParam<DepthCase> {};

TEST_P(FillDepthLimit, TheStemPushesNothingAboveTheLimit) {
    const DepthCase& c = GetParam();
    auto area = NewWorkArea();
    WorkImage image = BlankImage(127);
    constexpr int kStrips = 80;
    // Strip k covers columns 3k and 3k + 1; even strips run down from row 0 and odd ones up from
    // the bottom row, and column 3k + 2 holds one joining pixel at the end where the next strip
    // starts.
    for (int k = 0; k < kStrips; ++k) {
        const bool down = k % 2 == 0;
        const int rows = k + 1 < kStrips ? kCropHeight : c.lastRows;
        for (int i = 0; i < rows; ++i) {
            const int y = down ? i : kCropHeight - 1 - i;
            CropPixel(image.data(), 3 * k, y) = 0;
            CropPixel(image.data(), 3 * k + 1, y) = 0;
        }
        if (k + 1 < kStrips) CropPixel(image.data(), 3 * k + 2, down ? kCropHeight - 1 : 0) = 0;
    }
    const int stemX = 3 * (kStrips - 1);
    // Strip 79 is odd, so it climbs from the bottom row and its top pixel is row kCropHeight -
    // lastRows; the stem sits on the row above it and the tip above that.
    const int stemY = kCropHeight - 1 - c.lastRows;
    CropPixel(image.data(), stemX, stemY) = 0;
    CropPixel(image.data(), stemX, stemY - 1) = 0;

    RemoveSmallComponents(image.data(), area->image[1], 30, 30);
    // The stem is always reached from the serpentine and marked with it.
    EXPECT_EQ(CropPixel(image.data(), stemX, stemY), 1);
    EXPECT_EQ(CropPixel(image.data(), stemX, stemY - 1), c.tip);
    // The serpentine is far above 30 pixels, so it stays black.
    EXPECT_EQ(CropPixel(image.data(), 0, 0), 1);
    // Column 2 has its joining pixel only at the bottom, so row 0 there keeps the background 127,
    // which the fill does not touch.
    EXPECT_EQ(CropPixel(image.data(), 2, 0), 127);
}

// With 52 rows the stem still pushes the tip. With 53 it is popped at the limit, and the tip
// becomes a lone black pixel that then flips to 254.
INSTANTIATE_TEST_SUITE_P(LastStrip, FillDepthLimit,
                         ::testing::Values(DepthCase{"depth_31574_still_pushes", 52, 1},
                                           DepthCase{"depth_31575_pushes_nothing", 53, 254}),
                         [](const auto& info) { return info.param.name; });

// No block has an orientation, and every pixel of the work image, margin included, must end as 0
// although the source is a uniform 180.
TEST(BinarizeImage, BlocksWithoutOrientationEndAsBackground) {
    auto area = NewWorkArea();
    std::memset(area->image[0], 180, kWorkImageSize);
    FeatureRecord record{};
    std::memset(record.orientation, kNoOrientation, kBlockCount);
    BinarizeImage(*area, record, kExtractionTuningProfile3);
    for (int p = 0; p < kWorkImageSize; ++p) ASSERT_EQ(area->image[0][p], 0) << p;
}

TEST(BinarizeImage, HorizontalRidgesBecomeRidgeRows) {
    // Both tuning profiles run on the same picture; each gets a fresh work area because
    // binarisation writes its result over image 0.
    for (const ExtractionTuning* tuning : {&kExtractionTuningProfile3, &kExtractionTuningProfile1}) {
        auto area = NewWorkArea();
        for (int row = 0; row < kWorkHeight; ++row) {
            // Bands of four rows at 220 then four at 30, lying along orientation 0.
            const std::uint8_t v = (row % 8) < 4 ? 220 : 30;
            std::memset(area->image[0] + row * kWorkWidth, v, kWorkWidth);
        }
        FeatureRecord record{};
        std::memset(record.orientation, 0, kBlockCount);
        BinarizeImage(*area, record, *tuning);
        // Rows 8k + 1 and 8k + 2 are the middle of the bright bands.
        EXPECT_EQ(CropPixel(area->image[0], 144, 200 - 8 + 1), 255);
        // Crop row 197 lies in a dark band.
        EXPECT_EQ(CropPixel(area->image[0], 144, 200 - 8 + 5), 0);
        // The whole binarisation leaves the margin at 0, unlike the separate mean and threshold
        // steps tested above.
        EXPECT_EQ(area->image[0][WorkPosition(3, 144)], 0);  // margin
        // Along a ridge row the result must not change with x, checked here over columns 20 to
        // 259.
        for (int x = 20; x < 260; ++x) {
            ASSERT_EQ(CropPixel(area->image[0], x, 201), CropPixel(area->image[0], 20, 201)) << x;
        }
    }
}

}  // namespace
}  // namespace fpsdk
