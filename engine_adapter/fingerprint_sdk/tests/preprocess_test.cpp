#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/tests/work_images.h"

namespace fpsdk {
namespace {

using test::BlankImage;
using test::CropPixel;
using test::NewWorkArea;
using test::PaintBlock;
using test::WorkImage;

constexpr int kThreshold = 10;  // profile 3
constexpr int kClip = 360;

// A deviation image whose block counts are exactly `counts`: each counted pixel is 255, the
// rest 0, and a full block row far from the blocks under test supplies enough 255 pixels for
// the contrast stretch to leave 0 and 255 as they are.
struct BlockCounts {
    std::vector<std::pair<int, int>> blocks;  // (bx, by)
    std::vector<int> counts;
};

WorkImage DeviationWithCounts(const BlockCounts& c) {
    WorkImage image = BlankImage();
    for (int bx = 4; bx < 32; ++bx) PaintBlock(image.data(), bx, 40, 255, [](int, int) { return true; });
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        const int n = c.counts[i];
        // Pixels from the lower right corner: the border fill clears crop x 0..5 and y 0..5.
        PaintBlock(image.data(), c.blocks[i].first, c.blocks[i].second, 255,
                   [n](int x, int y) { return (7 - y) * 8 + (7 - x) < n; });
    }
    return image;
}

struct HoleCase {
    const char* name;
    int centre;
    int left, right, above, below;
    int expected;
};

class HoleFilling : public ::testing::TestWithParam<HoleCase> {};

TEST_P(HoleFilling, CentreBlock) {
    const HoleCase& h = GetParam();
    const int bx = 10, by = 20;
    WorkImage deviation = DeviationWithCounts({{{bx, by}, {bx - 1, by}, {bx + 1, by}, {bx, by - 1}, {bx, by + 1}},
                                               {h.centre, h.left, h.right, h.above, h.below}});
    std::vector<std::int32_t> map(kBlockCount), scratch(kBlockCount);
    ComputeBlockMap(deviation.data(), map.data(), scratch.data(), kThreshold, kClip);
    EXPECT_EQ(scratch[by * kBlocksX + bx], h.centre);
    EXPECT_EQ(map[by * kBlocksX + bx], h.expected);
    EXPECT_EQ(map[by * kBlocksX + bx - 1], h.left);
    EXPECT_EQ(map[40 * kBlocksX + 10], 64);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoleFilling,
                         ::testing::Values(HoleCase{"between_left_and_right", 0, 64, 64, 0, 0, kThreshold + 2},
                                           HoleCase{"between_above_and_below", 3, 0, 0, 64, 64, kThreshold + 2},
                                           HoleCase{"neighbours_at_the_threshold", 9, 10, 10, 0, 0, kThreshold + 2},
                                           HoleCase{"one_neighbour_below_it", 0, 9, 64, 0, 0, 0},
                                           HoleCase{"count_at_the_threshold_stays", 10, 64, 64, 64, 64, 10},
                                           HoleCase{"corner_neighbours_only", 0, 64, 0, 0, 64, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(HoleFillingRule, AFilledBlockDoesNotFillItsNeighbour) {
    // Two holes side by side between foreground blocks: neither has two foreground sides.
    WorkImage deviation = DeviationWithCounts({{{9, 20}, {10, 20}, {11, 20}, {12, 20}}, {64, 0, 0, 64}});
    std::vector<std::int32_t> map(kBlockCount), scratch(kBlockCount);
    ComputeBlockMap(deviation.data(), map.data(), scratch.data(), kThreshold, kClip);
    EXPECT_EQ(map[20 * kBlocksX + 10], 0);
    EXPECT_EQ(map[20 * kBlocksX + 11], 0);
}

TEST(HoleFillingRule, OuterBlocksAreNeverFilled) {
    // Block column 0 keeps crop x 6 and 7 after the border fill: up to 16 pixels a block.
    WorkImage deviation = DeviationWithCounts({});
    for (int by : {19, 21}) PaintBlock(deviation.data(), 0, by, 255, [](int x, int) { return x >= 6; });
    std::vector<std::int32_t> map(kBlockCount), scratch(kBlockCount);
    ComputeBlockMap(deviation.data(), map.data(), scratch.data(), kThreshold, kClip);
    EXPECT_EQ(map[19 * kBlocksX], 16);
    EXPECT_EQ(map[20 * kBlocksX], 0);
}

// Block map with the given block rows foreground in every column.
std::vector<std::int32_t> ForegroundRows(const std::vector<int>& rows) {
    std::vector<std::int32_t> map(kBlockCount, 0);
    for (int by : rows) {
        for (int bx = 0; bx < kBlocksX; ++bx) map[by * kBlocksX + bx] = 64;
    }
    return map;
}

struct SampledRowCase {
    const char* name;
    std::vector<int> foregroundRows;
    int markedRow;
    int expectedSamples;  // marked samples taken
};

class RegressionRows : public ::testing::TestWithParam<SampledRowCase> {};

TEST_P(RegressionRows, MarkedRowIsTakenOrNot) {
    const SampledRowCase& c = GetParam();
    const auto map = ForegroundRows(c.foregroundRows);
    WorkImage smoothed = BlankImage();
    const WorkImage mean = BlankImage();
    for (int x = 0; x < kCropWidth; ++x) CropPixel(smoothed.data(), x, c.markedRow) = 1;
    const RegressionSums sums = SampleRegression(smoothed.data(), mean.data(), map.data(), kThreshold);
    EXPECT_EQ(sums.a, c.expectedSamples);
}

constexpr int kRowSamples = 277 - 11 + 1;  // crop columns 11..277

INSTANTIATE_TEST_SUITE_P(Cases, RegressionRows,
                         ::testing::Values(SampledRowCase{"first_foreground_row_contributes_nothing", {10, 11}, 87, 0},
                                           SampledRowCase{"next_foreground_row_first_line", {10, 11}, 88, kRowSamples},
                                           SampledRowCase{"next_foreground_row_last_line", {10, 11}, 95, kRowSamples},
                                           SampledRowCase{"row_after_a_gap", {10, 12}, 100, kRowSamples},
                                           SampledRowCase{"row_389_taken", {47, 48}, 389, kRowSamples},
                                           SampledRowCase{"row_390_never", {47, 48, 49}, 390, 0},
                                           SampledRowCase{"row_391_never", {47, 48, 49}, 391, 0},
                                           SampledRowCase{
                                               "row_392_first_of_last_block_row", {47, 48, 49}, 392, kRowSamples},
                                           SampledRowCase{"row_393_never", {47, 48, 49}, 393, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(RegressionSampling, TakesColumns11To277OfForegroundBlocksOnly) {
    auto map = ForegroundRows({10, 11});
    map[11 * kBlocksX + 5] = kThreshold;  // crop x 40..47 of block row 11: not foreground
    const WorkImage smoothed = BlankImage(1);
    const WorkImage mean = BlankImage(2);
    const RegressionSums sums = SampleRegression(smoothed.data(), mean.data(), map.data(), kThreshold);
    const int n = 8 * (kRowSamples - 8);
    EXPECT_EQ(sums.n, n);
    EXPECT_EQ(sums.a, n);
    EXPECT_EQ(sums.c, 2 * n);
    EXPECT_EQ(sums.aa, n);
    EXPECT_EQ(sums.ac, 2 * n);
    EXPECT_EQ(sums.cc, 4 * n);
}

// Sums of the samples (mean, smoothed).
RegressionSums SumsOf(std::initializer_list<std::pair<int, int>> samples) {
    RegressionSums s;
    for (auto [c, a] : samples) {
        ++s.n;
        s.a += a;
        s.c += c;
        s.aa += a * a;
        s.ac += a * c;
        s.cc += c * c;
    }
    return s;
}

TEST(RegressionSearch, Outcomes) {
    // No samples: gain and offset 0.
    MeanRegression r = SolveRegression(RegressionSums{});
    EXPECT_EQ(r.gain, 0.0);
    EXPECT_EQ(r.offset, 0);
    // An exact fit through the origin: the search does not start.
    r = SolveRegression(SumsOf({{1, 2}, {2, 4}}));
    EXPECT_EQ(r.offset, 0);
    EXPECT_DOUBLE_EQ(r.gain, 2.0);
    // smoothed = mean + 1: errors 0.1, 0, 0.1, 0.4 for offsets 0..3; offset 3 is the first
    // 5 % worse than offset 0, so the search settles one short of it, on 2.
    r = SolveRegression(SumsOf({{1, 2}, {2, 3}}));
    EXPECT_EQ(r.offset, 2);
    EXPECT_DOUBLE_EQ(r.gain, 0.4);
    // smoothed = mean + 100: no offset up to 15 is worse, the search ends on 15.
    r = SolveRegression(SumsOf({{1, 101}, {2, 102}}));
    EXPECT_EQ(r.offset, 15);
    EXPECT_DOUBLE_EQ(r.gain, 52.0);
}

struct ThresholdCase {
    const char* name;
    MeanRegression fit;
    int smoothed, mean;
    bool ridge;
};

TEST(ThresholdCoarseImage, ComparesAgainstTheTruncatedFit) {
    const ThresholdCase cases[] = {
        // Without samples the fit is 0: any smoothed value above 0 is ridge.
        {"no_fit_dark", {0.0, 0}, 0, 0, false},
        {"no_fit_bright", {0.0, 0}, 1, 200, true},
        // 1000 * 101 > 200 * 500 + 1000 * 3 is false (101,000 vs 103,000); 104 passes.
        {"gain_and_offset_below", {0.5, 3}, 101, 200, false},
        {"gain_and_offset_above", {0.5, 3}, 104, 200, true},
        // trunc(1000 * -0.0015) is -1 (towards zero): 1000 * 0 > 200 * -1 holds.
        {"negative_gain_truncates_towards_zero", {-0.0015, 0}, 0, 200, true},
        // trunc(1000 * 0.9999) is 999: 1000 * 100 > 100 * 999.
        {"gain_truncated_down", {0.9999, 0}, 100, 100, true},
    };
    auto map = std::vector<std::int32_t>(kBlockCount, kThreshold + 1);
    map[20 * kBlocksX + 11] = kThreshold;  // a background block
    for (const ThresholdCase& c : cases) {
        WorkImage smoothed = BlankImage(static_cast<std::uint8_t>(c.smoothed));
        WorkImage mean = BlankImage(static_cast<std::uint8_t>(c.mean));
        WorkImage coarse = BlankImage(99);
        ThresholdCoarseImage(smoothed.data(), mean.data(), map.data(), c.fit, kThreshold, coarse.data());
        EXPECT_EQ(CropPixel(coarse.data(), 80, 160), c.ridge ? 255 : 0) << c.name;
        EXPECT_EQ(CropPixel(coarse.data(), 88, 160), 0) << c.name;  // block (11, 20)
        EXPECT_EQ(CropPixel(coarse.data(), 4, 160), 0) << c.name;   // within the 13-pixel border
        EXPECT_EQ(coarse[WorkPosition(3, 100)], 0) << c.name;
    }
}

TEST(PreprocessImage, BlankCropGivesAnEmptyCoarseImage) {
    auto area = NewWorkArea();
    FeatureRecord record;
    std::memset(&record, 0xEE, sizeof record);
    PreprocessImage(*area, record, kExtractionTuningProfile3);
    EXPECT_EQ(record.quality, 0);
    EXPECT_EQ(record.gridWidth, 36);
    EXPECT_EQ(record.gridHeight, 50);
    EXPECT_EQ(record.minutiaCount, 0);
    EXPECT_EQ(record.orientation[0], 0);
    for (int i = 0; i < kBlockCount; ++i) ASSERT_EQ(area->blockMap[i], 0);
    for (int p = 0; p < kWorkImageSize; ++p) ASSERT_EQ(area->image[3][p], 0);
}

// A crop with ridges: stripes of period 8 across a disc-shaped print.
void PaintPrint(WorkArea& area) {
    std::memset(area.image[0], 0, kWorkImageSize);
    for (int y = 0; y < kCropHeight; ++y) {
        for (int x = 0; x < kCropWidth; ++x) {
            const int dx = x - 144, dy = y - 200;
            if (dx * dx + dy * dy > 120 * 120) continue;
            const int phase = (x + 2 * y) % 8;
            CropPixel(area.image[0], x, y) = static_cast<std::uint8_t>(phase < 4 ? 200 + 7 * phase : 40 + 5 * phase);
        }
    }
}

TEST(PreprocessImage, WorkImageZeroAfterEachProfile) {
    auto area = NewWorkArea();
    PaintPrint(*area);
    const WorkImage crop(area->image[0], area->image[0] + kWorkImageSize);
    FeatureRecord record;

    PreprocessImage(*area, record, kExtractionTuningProfile1);
    EXPECT_TRUE(std::memcmp(area->image[0], crop.data(), kWorkImageSize) == 0);

    std::memcpy(area->image[0], crop.data(), kWorkImageSize);
    PreprocessImage(*area, record, kExtractionTuningProfile3);
    WorkImage first = BlankImage(), second = BlankImage();
    ConvolveImage(crop.data(), first.data(), kWorkWidth, kWorkHeight, kExtractionTuningProfile3.SmoothKernel, 3, 3);
    ConvolveImage(first.data(), second.data(), kWorkWidth, kWorkHeight, kExtractionTuningProfile3.CrossKernel, 3, 3);
    EXPECT_TRUE(std::memcmp(area->image[0], second.data(), kWorkImageSize) == 0);
}

TEST(PreprocessImage, PrintAreaBecomesForeground) {
    auto area = NewWorkArea();
    PaintPrint(*area);
    FeatureRecord record;
    PreprocessImage(*area, record, kExtractionTuningProfile3);
    // Block (18, 25) lies at the centre of the print, (1, 1) far outside it.
    EXPECT_GT(area->blockMap[25 * kBlocksX + 18], kThreshold);
    EXPECT_EQ(area->blockMap[1 * kBlocksX + 1], 0);
    // The coarse image has ridge pixels inside the print and none at the outer rows.
    int inside = 0;
    for (int y = 190; y < 210; ++y) {
        for (int x = 134; x < 154; ++x) inside += CropPixel(area->image[3], x, y) != 0;
    }
    EXPECT_GT(inside, 0);
    for (int row = 0; row < 11; ++row) {
        for (int column = 0; column < kWorkWidth; ++column) ASSERT_EQ(area->image[3][row * kWorkWidth + column], 0);
    }
}

}  // namespace
}  // namespace fpsdk
