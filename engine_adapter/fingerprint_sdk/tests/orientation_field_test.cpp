#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/tests/work_images.h"

namespace fpsdk {
namespace {

using test::BlankImage;
using test::CropPixel;
using test::WorkImage;

struct QuantizeCase {
    std::int64_t a, b;
    int expected;
};

TEST(QuantizeOrientation, Cases) {
    const QuantizeCase cases[] = {
        {-5, 0, 15},     // Gxx = Gyy, Gxy < 0
        {5, 0, 45},      // Gxx = Gyy, Gxy > 0
        {0, 0, 45},      // Gxx = Gyy, Gxy = 0
        {0, -100, 0},    // only vertical gradients: horizontal ridges
        {0, 100, 30},    // only horizontal gradients: vertical ridges
        {53, 1024, 31},  // |t| = T[0] exactly: the comparison is strict
        {52, 1024, 30},
        {-53, 1024, 29},
        {1000000000, -1, 45},  // far beyond the last threshold: index 15
        {-1000000000, -1, 15},
        {1000000000, 1, 45},
        {-1000000000, 1, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuantizeOrientation(c.a, c.b), c.expected) << c.a << ", " << c.b;
    }
}

TEST(QuantizeAngle, Cases) {
    EXPECT_EQ(QuantizeAngle(0, 0), 45);
    EXPECT_EQ(QuantizeAngle(5, 0), 15);
    EXPECT_EQ(QuantizeAngle(-5, 0), 45);
    EXPECT_EQ(QuantizeAngle(53, 1024), 0);  // |t| = T[0]: not strict here
    EXPECT_EQ(QuantizeAngle(54, 1024), 1);
    EXPECT_EQ(QuantizeAngle(-54, 1024), 59);
    EXPECT_EQ(QuantizeAngle(-54, -1024), 31);
}

TEST(QuantizeAngle, RecoversEveryOrientationFromItsTableVector) {
    for (int o = 0; o < kOrientationSteps; ++o) {
        EXPECT_EQ(QuantizeAngle(kDoubledSin[o], kDoubledCos[o]), o) << o;
        EXPECT_EQ(kDoubledCos[o], kDoubledSin[(o + 15) % kOrientationSteps]) << o;
    }
}

TEST(Arithmetic, RightShiftOfANegativeValueIsArithmetic) {
    volatile std::int32_t v = -1720;
    EXPECT_EQ(v >> 8, -7);
}

// Stripes of period 16 whose lines follow `lineDirection` (crop coordinates, y down).
WorkImage Stripes(int ux, int uy) {
    WorkImage image = BlankImage();
    for (int y = -8; y < kCropHeight + 8; ++y) {
        for (int x = -8; x < kCropWidth + 8; ++x) {
            // Distance across the lines, along the normal (-uy, ux).
            const double across = (-uy * x + ux * y) / std::hypot(ux, uy);
            const double v = 127.5 + 127.5 * std::cos(across * 2 * std::numbers::pi / 16);
            image[WorkPosition(kMargin + y, kMargin + x)] = static_cast<std::uint8_t>(v);
        }
    }
    return image;
}

struct StripeCase {
    const char* name;
    int ux, uy;  // line direction in crop coordinates
    int expected;
};

class OrientationOfStripes : public ::testing::TestWithParam<StripeCase> {};

TEST_P(OrientationOfStripes, EveryInnerBlock) {
    const StripeCase& c = GetParam();
    const WorkImage image = Stripes(c.ux, c.uy);
    const std::vector<std::int32_t> counts(kBlockCount, 64);
    FeatureRecord record{};
    EstimateOrientationField(image.data(), record, counts.data(), kExtractionTuningProfile3);
    for (int by = 0; by < kBlocksY; ++by) {
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const bool outer = by == 0 || by == kBlocksY - 1 || bx == 0 || bx == kBlocksX - 1;
            ASSERT_EQ(record.orientation[by * kBlocksX + bx], outer ? kNoOrientation : c.expected) << bx << ", " << by;
        }
    }
    EXPECT_EQ(record.quality, 100);
}

INSTANTIATE_TEST_SUITE_P(Directions, OrientationOfStripes,
                         ::testing::Values(StripeCase{"horizontal", 1, 0, 0},
                                           StripeCase{"rising", 1, -1, 15},  // up to the right
                                           StripeCase{"vertical", 0, 1, 30}, StripeCase{"falling", 1, 1, 45}),
                         [](const auto& info) { return info.param.name; });

TEST(ComputeRawOrientations, GatesOnBlockCountAndEnergy) {
    const WorkImage image = Stripes(0, 1);
    std::vector<std::int32_t> counts(kBlockCount, 64);
    counts[20 * kBlocksX + 10] = 8;
    counts[20 * kBlocksX + 11] = 9;
    std::uint8_t raw[kBlockCount];
    ComputeRawOrientations(image.data(), counts.data(), kExtractionTuningProfile3.MinOrientationEnergy, raw);
    EXPECT_EQ(raw[20 * kBlocksX + 10], kNoOrientation);
    EXPECT_EQ(raw[20 * kBlocksX + 11], 30);
    // The outer blocks have orientations of their own before the map is cleared.
    EXPECT_EQ(raw[0], 30);

    ComputeRawOrientations(image.data(), counts.data(), 2'000'000'000, raw);
    for (std::uint8_t o : raw) ASSERT_EQ(o, kNoOrientation);
}

TEST(EstimateOrientationField, BlankImageHasNoOrientationAndQualityZero) {
    const WorkImage image = BlankImage();
    const std::vector<std::int32_t> counts(kBlockCount, 64);
    FeatureRecord record{};
    record.quality = 77;
    EstimateOrientationField(image.data(), record, counts.data(), kExtractionTuningProfile1);
    EXPECT_EQ(record.quality, 0);
    for (std::uint8_t o : record.orientation) ASSERT_EQ(o, kNoOrientation);
}

std::vector<std::uint8_t> RawMap(std::uint8_t value) { return std::vector<std::uint8_t>(kBlockCount, value); }

TEST(SmoothOrientations, IsolatedBlockKeepsItsValue) {
    auto raw = RawMap(kNoOrientation);
    raw[20 * kBlocksX + 10] = 37;
    FeatureRecord record{};
    SmoothOrientations(raw.data(), record);
    EXPECT_EQ(record.orientation[20 * kBlocksX + 10], 37);
    EXPECT_EQ(record.orientation[20 * kBlocksX + 11], kNoOrientation);
    // One stable block of 1800: trunc(1 / 1800 * 100 + 0.5) = 0.
    EXPECT_EQ(record.quality, 0);
}

TEST(SmoothOrientations, NeighboursDoNotWrapAcrossTheMapEdges) {
    // Column 0 and column 35 are adjacent in memory only: if the smoothing wrapped, every
    // block of one would be pulled a quarter turn by the other.
    auto raw = RawMap(kNoOrientation);
    for (int by = 0; by < kBlocksY; ++by) {
        raw[by * kBlocksX] = 0;
        raw[by * kBlocksX + kBlocksX - 1] = 30;
    }
    FeatureRecord record{};
    SmoothOrientations(raw.data(), record);
    // 100 stable blocks: trunc(100 / 1800 * 100 / 100 * 100 + 0.5) = 6.
    EXPECT_EQ(record.quality, 6);
}

TEST(SmoothOrientations, WrapAroundBetween59And0IsOneStep) {
    auto raw = RawMap(0);
    for (int i = 0; i < kBlockCount; ++i) {
        if ((i / kBlocksX + i % kBlocksX) % 2 == 0) raw[i] = 59;
    }
    FeatureRecord record{};
    SmoothOrientations(raw.data(), record);
    EXPECT_EQ(record.quality, 100);
    const std::uint8_t m = record.orientation[20 * kBlocksX + 10];
    EXPECT_TRUE(m == 59 || m == 0) << int(m);
}

TEST(SmoothOrientations, QualityCountsUnstableAndMissingBlocks) {
    struct Case {
        const char* name;
        int orientedRows;  // block rows 0.. with raw orientation 0, the rest without
        int flipped;       // isolated blocks of orientation 30 among them
        int expected;
    };
    const Case cases[] = {
        {"all_stable", kBlocksY, 0, 100},
        {"half_the_map", kBlocksY / 2, 0, 50},    // 900 / 1800 * 900 / 900 * 100
        {"a_tenth_unstable", kBlocksY, 180, 81},  // 1620 / 1800 * 1620 / 1800 * 100
    };
    for (const Case& c : cases) {
        auto raw = RawMap(kNoOrientation);
        for (int i = 0; i < c.orientedRows * kBlocksX; ++i) raw[i] = 0;
        // Every third block of every other row from row 1: no two flipped blocks are neighbours.
        int placed = 0;
        for (int by = 1; by < kBlocksY - 1 && placed < c.flipped; by += 2) {
            for (int bx = 1; bx < kBlocksX - 1 && placed < c.flipped; bx += 3, ++placed) raw[by * kBlocksX + bx] = 30;
        }
        ASSERT_EQ(placed, c.flipped) << c.name;
        FeatureRecord record{};
        SmoothOrientations(raw.data(), record);
        EXPECT_EQ(record.quality, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace fpsdk
