/*
 * Tests ComputeQualityClass on 320 x 480, 8-bit, 500 ppi frames built from the synthetic fixture
 * print. Raising the noise must never improve the class, which runs from 1 for a clean print to 5
 * at the strongest noise. Repeated calls must agree, and bad input must fail without writing the
 * output. NoisyPrint seeds its generator, so each run sees the same pixels.
 */
#include "engine_adapter/fingerprint_sdk/extraction/quality_class.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"

namespace fpsdk {
namespace {

// Adds uniform noise in [-amplitude, amplitude] to each non-zero pixel and clamps the result to
// 0..255. The fixed default seed makes equal calls give equal frames.
std::vector<std::uint8_t> NoisyPrint(int amplitude, unsigned seed = 7) {
    std::vector<std::uint8_t> frame = test::SyntheticPrint(320, 480, 160, 240);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (auto& v : frame) {
        // Zero pixels are the background; leaving them alone keeps noise from drawing grey into
        // the area around the print.
        if (v == 0) continue;  // keep the background
        const int n = v + noise(random);
        // Clamp example: a ridge pixel of 200 with noise +90 gives 290, stored as 255; a pixel of
        // 50 with noise -80 gives -30, stored as 0.
        v = static_cast<std::uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
    }
    return frame;
}

TEST(QualityClass, ACleanPrintIsBestAndNoiseMakesItWorse) {
    // Starts at 1, the best class, so the first EXPECT_GE also requires a class of at least 1.
    int previous = 1;
    for (int amplitude : {0, 100, 200, 300}) {
        const std::vector<std::uint8_t> frame = NoisyPrint(amplitude);
        int cls = 0;
        ASSERT_EQ(ComputeQualityClass(frame.data(), 320, 480, 8, 500, &cls), kQualityClassComputed) << amplitude;
        if (amplitude == 0) {
            EXPECT_EQ(cls, 1);
        }
        EXPECT_GE(cls, previous) << amplitude;
        previous = cls;
    }
    // After the loop, previous holds the class at amplitude 300, which must be the worst class.
    EXPECT_EQ(previous, 5);
}

TEST(QualityClass, IsDeterministic) {
    const std::vector<std::uint8_t> frame = NoisyPrint(150);
    int first = 0, second = 0;
    ASSERT_EQ(ComputeQualityClass(frame.data(), 320, 480, 8, 500, &first), kQualityClassComputed);
    ASSERT_EQ(ComputeQualityClass(frame.data(), 320, 480, 8, 500, &second), kQualityClassComputed);
    EXPECT_EQ(first, second);
}

TEST(QualityClass, FailsWithoutAPrintOrWithBadArguments) {
    const std::vector<std::uint8_t> black(320 * 480, 0);
    const std::vector<std::uint8_t> print = NoisyPrint(0);
    struct Case {
        const char* what;
        const std::uint8_t* image;
        int width, height, depth, ppi;
    } const cases[] = {
        {"all black", black.data(), 320, 480, 8, 500}, {"null image", nullptr, 320, 480, 8, 500},
        {"depth 16", print.data(), 320, 480, 16, 500}, {"no resolution", print.data(), 320, 480, 8, 0},
        {"too small", print.data(), 16, 480, 8, 500},
    };
    for (const auto& c : cases) {
        // 42 is a sentinel: a failed call must leave the output as it was.
        int cls = 42;
        EXPECT_EQ(ComputeQualityClass(c.image, c.width, c.height, c.depth, c.ppi, &cls), kQualityClassFailed) << c.what;
        EXPECT_EQ(cls, 42) << c.what;
    }
    // A null output pointer fails as well, even with a valid print.
    EXPECT_EQ(ComputeQualityClass(print.data(), 320, 480, 8, 500, nullptr), kQualityClassFailed);
}

}  // namespace
}  // namespace fpsdk
