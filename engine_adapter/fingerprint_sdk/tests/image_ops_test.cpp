/*
 * Tests the image filters of the extraction stage on whole work images. Each filter's output is
 * compared with a straightforward reference or with values traced by hand. Convolution is checked
 * against a reference that sums the full kernel window. The box mean is checked against window
 * sums scaled by the same fixed-point factor, and the tests also pin down which border and crop
 * pixels each filter writes, copies or clears. The contrast stretch tests trace the clip walks
 * over a histogram of a centred window. They cover clipping at both ends, negative results clamped
 * to 0, and the cases where a walk runs off the histogram and leaves the image unchanged.
 */
#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"
#include "engine_adapter/fingerprint_sdk/tests/work_images.h"

namespace fpsdk {
namespace {

using test::BlankImage;
using test::CropPixel;
using test::RandomImage;
using test::WorkImage;

// Straightforward reference: every filtered pixel summed over the whole window.
WorkImage PlainConvolution(const WorkImage& source, const std::vector<std::int32_t>& kernel, int k, int divisor) {
    // Starting from a copy of the source means any pixel the loops skip keeps its source value,
    // which is what ConvolveImage must do at the border.
    WorkImage out = source;
    const int h = k / 2;
    // For odd k, e is h + 1. With k = 3 the filtered rows run from 1 to the height minus 3, so the
    // unfiltered border is one pixel wider on the bottom and right.
    const int e = k - h;
    for (int row = h; row < kWorkHeight - e; ++row) {
        for (int column = h; column < kWorkWidth - e; ++column) {
            std::int32_t s = 0;
            for (int r = 0; r < k; ++r) {
                for (int c = 0; c < k; ++c) {
                    s += kernel[r * k + c] * source[(row - h + r) * kWorkWidth + column - h + c];
                }
            }
            // Truncating division, then a narrowing cast that keeps the low 8 bits, so sums above
            // 255 times the divisor and negative sums wrap.
            out[row * kWorkWidth + column] = static_cast<std::uint8_t>(s / divisor);
        }
    }
    return out;
}

struct ConvolutionCase {
    const char* name;
    int k;
    int divisor;
    std::vector<std::int32_t> kernel;
};

class ConvolveImageTest : public ::testing::TestWithParam<ConvolutionCase> {};

TEST_P(ConvolveImageTest, MatchesPlainConvolutionEverywhere) {
    const ConvolutionCase& c = GetParam();
    // The random image exercises arbitrary sums, and the all-255 image exercises the largest sums
    // each kernel can reach.
    for (const WorkImage& source : {RandomImage(7), BlankImage(255)}) {
        // Filling the output with 0xAA first shows that every pixel is written, the copied border
        // included.
        WorkImage out = BlankImage(0xAA);
        ConvolveImage(source.data(), out.data(), kWorkWidth, kWorkHeight, c.kernel.data(), c.k, c.divisor);
        EXPECT_EQ(out, PlainConvolution(source, c.kernel, c.k, c.divisor));
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ConvolveImageTest,
                         ::testing::Values(ConvolutionCase{"horizontal3", 3, 3, {0, 0, 0, 1, 1, 1, 0, 0, 0}},
                                           ConvolutionCase{"vertical3", 3, 3, {0, 1, 0, 0, 1, 0, 0, 1, 0}},
                                           ConvolutionCase{"ring3", 3, 9, {1, 1, 1, 1, 0, 1, 1, 1, 1}},
                                           ConvolutionCase{"cross5", 5, 8, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 2,
                                                                            1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
                                           // Negative sums keep the low 8 bits of the truncated quotient.
                                           ConvolutionCase{"signed3", 3, 7, {-1, 0, 1, -2, 0, 2, -1, 0, 1}}),
                         [](const auto& info) { return info.param.name; });

TEST(ConvolveImage, CopiesTheUnfilteredBorderOfAThreeByThreeKernel) {
    const WorkImage source = RandomImage(3);
    const std::int32_t ring[9] = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    WorkImage out = BlankImage();
    ConvolveImage(source.data(), out.data(), kWorkWidth, kWorkHeight, ring, 3, 9);
    // With a 3-by-3 kernel, rows 0, 414 and 415 are copied unchanged, which places the last row at
    // 415, and columns 0, 302 and 303 likewise end each row at 303.
    for (int row : {0, 414, 415}) {
        for (int column = 0; column < kWorkWidth; ++column) {
            EXPECT_EQ(out[row * kWorkWidth + column], source[row * kWorkWidth + column]) << row;
        }
    }
    for (int column : {0, 302, 303}) {
        EXPECT_EQ(out[200 * kWorkWidth + column], source[200 * kWorkWidth + column]) << column;
    }
    // Row 413 and column 301 are filtered.
    const int p = 413 * kWorkWidth + 301;
    int s = 0;
    for (int d : {kNorthWest, kNorth, kNorthEast, kWest, kEast, kSouthWest, kSouth, kSouthEast}) s += source[p + d];
    // The ring kernel leaves out the centre, so the expected value is the sum of the eight
    // neighbours divided by 9.
    EXPECT_EQ(out[p], s / 9);
}

TEST(BoxMean, UniformAreas) {
    for (int size : {3, 9, 11}) {
        // A uniform 255 gives 254 because the factor truncates. For side 3, m = 65535 / 9 = 7281,
        // and 2295 × 7281 >> 16 is 254.
        for (auto [value, expected] : {std::pair{255, 254}, std::pair{0, 0}}) {
            const WorkImage source = BlankImage(static_cast<std::uint8_t>(value));
            WorkImage out = BlankImage(0x55);
            BoxMean(source.data(), out.data(), size);
            for (int row = 0; row < kWorkHeight; ++row) {
                for (int column = 0; column < kWorkWidth; ++column) {
                    // Only the crop, rows 8 to 407 and columns 8 to 295, is filtered. Every pixel
                    // outside it is cleared to 0.
                    const bool crop = row >= 8 && row < 408 && column >= 8 && column < 296;
                    ASSERT_EQ(out[row * kWorkWidth + column], crop ? expected : 0)
                        << "size " << size << " row " << row << " column " << column;
                }
            }
        }
    }
}

TEST(BoxMean, SlidingSumsEqualWholeWindowSums) {
    const WorkImage source = RandomImage(11);
    for (int size : {2, 3, 8, 9, 11, 15}) {
        // Even sizes round up to the next odd side, so sizes 2 and 3 both give a 3-by-3 window,
        // and 8 and 9 a 9-by-9.
        const int side = size | 1;
        const int r = side / 2;
        // A fixed-point reciprocal of the window area, applied as (sum × m) >> 16. For side 15, m
        // is 291.
        const std::int32_t m = 65535 / (side * side);
        WorkImage out = BlankImage();
        BoxMean(source.data(), out.data(), size);
        // The largest side, 15, gives r = 7, so every window around a crop pixel stays inside the
        // 8-pixel margin.
        for (int row = 8; row < 408; ++row) {
            for (int column = 8; column < 296; ++column) {
                std::int32_t sum = 0;
                for (int dy = -r; dy <= r; ++dy) {
                    for (int dx = -r; dx <= r; ++dx) sum += source[(row + dy) * kWorkWidth + column + dx];
                }
                ASSERT_EQ(out[row * kWorkWidth + column], (sum * m) >> 16) << size << " " << row << " " << column;
            }
        }
    }
}

TEST(BoxMean, SizesOutsideTheRangeCopyTheSource) {
    const WorkImage source = RandomImage(5);
    // Sizes 2 to 15 are filtered. Each size tried here falls outside that range, and the source is
    // copied whole.
    for (int size : {-3, 0, 1, 16, 17}) {
        WorkImage out = BlankImage();
        BoxMean(source.data(), out.data(), size);
        EXPECT_EQ(out, source) << size;
    }
}

TEST(FillBorder, FillsRowsCompletelyAndColumnsInBetween) {
    WorkImage image = BlankImage(9);
    // Arguments as the checks below show: 2 top rows, 3 left columns, 1 bottom row and 4 right
    // columns, filled with 200.
    FillBorder(image.data(), 2, 3, 1, 4, 200);
    auto at = [&](int row, int column) { return image[row * kWorkWidth + column]; };
    EXPECT_EQ(at(0, 150), 200);
    EXPECT_EQ(at(1, 150), 200);
    EXPECT_EQ(at(415, 150), 200);
    EXPECT_EQ(at(2, 150), 9);
    EXPECT_EQ(at(414, 150), 9);
    EXPECT_EQ(at(100, 2), 200);
    EXPECT_EQ(at(100, 3), 9);
    EXPECT_EQ(at(100, 300), 200);
    EXPECT_EQ(at(100, 299), 9);
}

TEST(AbsDifference, WritesCropRowsOnly) {
    const WorkImage a = RandomImage(1);
    const WorkImage b = RandomImage(2);
    WorkImage out = BlankImage(77);
    AbsDifference(a.data(), b.data(), out.data());
    for (int row = 0; row < kWorkHeight; ++row) {
        for (int column = 0; column < kWorkWidth; ++column) {
            const int p = row * kWorkWidth + column;
            const bool cropRow = row >= 8 && row < 408;
            const bool cropColumn = column >= 8 && column < 296;
            // Rows outside the crop keep their old value, crop rows outside the crop columns are
            // zeroed, and crop pixels get |a − b|.
            const int expected = !cropRow ? 77 : !cropColumn ? 0 : std::abs(a[p] - b[p]);
            ASSERT_EQ(out[p], expected) << row << " " << column;
        }
    }
}

// The histogram window of margin 30: crop x 30..257, y 30..369 (77,520 pixels).
void FillWindow(WorkImage& image, std::uint8_t value) {
    // 340 rows by 228 columns, in crop coordinates: a margin of 30 on each side of the 288-by-400
    // crop.
    for (int y = 30; y <= 369; ++y) {
        for (int x = 30; x <= 257; ++x) CropPixel(image.data(), x, y) = value;
    }
}

TEST(StretchContrast, ClipsBothEndsAndSpreadsTheRest) {
    WorkImage image = BlankImage();
    FillWindow(image, 50);
    for (int i = 0; i < 10; ++i) {
        CropPixel(image.data(), 40 + i, 40) = 200;
        CropPixel(image.data(), 40 + i, 41) = 10;
    }
    CropPixel(image.data(), 0, 0) = 5;  // outside the window: not counted, still mapped
    CropPixel(image.data(), 287, 399) = 250;
    std::vector<std::int32_t> scratch(kStretchScratch);
    // A margin of 30 matches FillWindow, and a clip of 5 drops five pixels from each end of the
    // histogram. That is less than the ten pixels at 200 and the ten at 10.
    StretchContrast(image.data(), 30, 5, scratch.data());
    // hi = 200, lo = 10, s = 65535 / 190 = 344.
    EXPECT_EQ(CropPixel(image.data(), 100, 100), (40 * 344) >> 8);
    EXPECT_EQ(CropPixel(image.data(), 40, 40), 255);
    EXPECT_EQ(CropPixel(image.data(), 40, 41), 0);
    // 250 lies above hi and maps past 255, so it is clamped to 255.
    EXPECT_EQ(CropPixel(image.data(), 287, 399), 255);
    // (5 - 10) * 344 >> 8 is negative: an arithmetic shift keeps it negative, clamped to 0.
    EXPECT_EQ(CropPixel(image.data(), 0, 0), 0);
}

struct StretchCase {
    const char* name;
    std::uint8_t windowValue;
    int margin;
    int clip;
    // -1 means the image must be unchanged.
    int expectedWindowValue;  // -1: image unchanged
};

class StretchContrastWalks : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchContrastWalks, EndPoints) {
    const StretchCase& c = GetParam();
    WorkImage image = BlankImage();
    FillWindow(image, c.windowValue);
    const WorkImage before = image;
    std::vector<std::int32_t> scratch(kStretchScratch);
    StretchContrast(image.data(), c.margin, c.clip, scratch.data());
    if (c.expectedWindowValue < 0) {
        EXPECT_EQ(image, before);
    } else {
        EXPECT_EQ(CropPixel(image.data(), 100, 100), c.expectedWindowValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchContrastWalks,
                         ::testing::Values(
                             // Both walks stop on the one occupied bin: hi = lo.
                             StretchCase{"walks_stop_on_one_bin", 77, 30, 5, -1},
                             // The low walk uses up the rest and runs off the top: lo counts as 0, hi stays 77.
                             StretchCase{"low_walk_runs_off", 77, 30, 50000, (77 * (65535 / 77)) >> 8},
                             // The high walk empties the histogram and runs below 0: hi = lo = 0.
                             StretchCase{"high_walk_runs_off", 77, 30, 80000, -1},
                             // An empty window: both walks run off.
                             StretchCase{"empty_window", 77, 200, 1, -1}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fpsdk
