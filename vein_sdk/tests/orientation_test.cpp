#include "vein_sdk/orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

using fixtures::at;
using fixtures::Image;

constexpr double kPi = 3.14159265358979323846;

// A band of half-width `r` along the line through the image centre with slope dy/dx = k,
// 255 inside.
Image band(int w, int h, double k, int r) {
    Image m(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0 + 0.5, dy = y - h / 2.0 + 0.5;
            const double dist = std::abs(dy - k * dx) / std::sqrt(1 + k * k);
            if (dist <= r) at(m, w, x, y) = 255;
        }
    return m;
}

TEST(RotateImage, AngleZeroCopiesExactly) {
    const int w = 100, h = 200;
    const Image src = fixtures::randomImage(w, h, 12);
    Image dst(w * h, 3);
    rotateImage(src.data(), dst.data(), 0.0, w, h);
    EXPECT_EQ(dst, src);
}

TEST(RotateImage, LastColumnAndLastRowInterpolateAlongTheEdgeOnly) {
    // 8 x 8 turned by 0.1 rad: dst (7, 1) samples the source near (7.28, 1.31), on the last
    // column; dst (5, 7) near (4.70, 7.08), on the last row; (0, 5) near (-0.08, 4.60) lies
    // left of the image.
    const int w = 8, h = 8;
    Image src(w * h, 0);
    for (int y = 0; y < h; ++y) at(src, w, w - 1, y) = 200;
    for (int x = 0; x < w; ++x) at(src, w, x, h - 1) = 100;
    at(src, w, 4, 4) = 50;
    Image dst(w * h, 3);
    rotateImage(src.data(), dst.data(), -0.1, w, h);
    for (int y : {0, 1, 2, 3}) EXPECT_EQ(at(dst, w, 7, y), 200) << "row " << y;
    for (int x : {5, 6, 7}) EXPECT_EQ(at(dst, w, x, 7), 100) << "column " << x;
    EXPECT_EQ(at(dst, w, 0, 5), 0);
    EXPECT_EQ(at(dst, w, 0, 0), 0);   // above the image
    EXPECT_EQ(at(dst, w, 4, 4), 50);  // the centre stays
}

TEST(RotateImage, BeyondTheLastRowIsZero) {
    // Turned by 0.5 rad, dst (7, 7) samples near (5.19, 8.07), below the last row.
    const int w = 8, h = 8;
    const Image src(w * h, 100);
    Image dst(w * h, 3);
    rotateImage(src.data(), dst.data(), -0.5, w, h);
    EXPECT_EQ(at(dst, w, 7, 7), 0);
    EXPECT_EQ(at(dst, w, 4, 4), 100);
}

TEST(MomentOrientation, SymmetricRegionsGiveAngleZero) {
    const int w = 100, h = 200;
    // Upright (mu02 > mu20) and lying (mu20 > mu02), both centred on a sample so that the
    // integer centre is exact and mu11 = 0.
    Image upright(w * h, 0), lying(w * h, 0);
    for (int y = 20; y <= 180; ++y)
        for (int x = 30; x <= 70; ++x) at(upright, w, x, y) = 255;
    for (int y = 80; y <= 120; ++y)
        for (int x = 5; x <= 95; ++x) at(lying, w, x, y) = 255;
    EXPECT_EQ(momentOrientation(upright.data(), w, h), 0.0);
    EXPECT_EQ(momentOrientation(lying.data(), w, h), 0.0);
    EXPECT_EQ(momentOrientation(Image(w * h, 0).data(), w, h), 0.0);
}

TEST(MomentOrientation, DiagonalBandsGiveAQuarterTurn) {
    const int w = 120, h = 120;
    EXPECT_NEAR(momentOrientation(band(w, h, 1.0, 10).data(), w, h), -kPi / 4, 1e-9);
    EXPECT_NEAR(momentOrientation(band(w, h, -1.0, 10).data(), w, h), kPi / 4, 1e-9);
}

TEST(MomentOrientation, IsPinnedToTheShippedMathLibrary) {
    // A band of slope 2.052 and half-width 10 through the centre of a 100 x 200 image: here
    // MinGW's atan and glibc's differ in the last bit. The win64 value is the one that ships.
    const int w = 100, h = 200;
    Image m(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - 49.5, dy = y - 99.5, k = 2.052;
            if (std::abs(dy - k * dx) / std::sqrt(1 + k * k) <= 10) at(m, w, x, y) = 255;
        }
    const double angle = momentOrientation(m.data(), w, h);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &angle, sizeof bits);
#ifdef _WIN32
    EXPECT_EQ(bits, 0x3fdc979535afbaf8ull) << angle;
#else
    EXPECT_EQ(bits, 0x3fdc979535afbaf0ull) << angle;  // one unit in the last place below win64
#endif
    // Both angles turn the image alike.
    double shipped = 0;
    const std::uint64_t shippedBits = 0x3fdc979535afbaf8ull;
    std::memcpy(&shipped, &shippedBits, sizeof shipped);
    const Image src = fixtures::randomImage(w, h, 31);
    Image a(w * h), b(w * h);
    rotateImage(src.data(), a.data(), angle, w, h);
    rotateImage(src.data(), b.data(), shipped, w, h);
    EXPECT_EQ(a, b);
}

TEST(NormaliseOrientation, TurnsATiltedFingerUpright) {
    const int w = 100, h = 200;
    for (double k : {4.0, -4.0, 2.5}) {
        const Image half = band(w, h, k, 18);
        Image out(w * h);
        double angle = 9;
        ASSERT_EQ(normaliseOrientation(half.data(), out.data(), &angle, w, h), kSuccess);
        EXPECT_NEAR(std::abs(angle), std::atan(1 / std::abs(k)), 0.03) << k;
        Image mask(w * h);
        for (int i = 0; i < w * h; ++i) mask[i] = out[i] ? 255 : 0;
        EXPECT_NEAR(momentOrientation(mask.data(), w, h), 0.0, 0.02) << k;
    }
}

TEST(NormaliseOrientation, UprightFingerIsCopied) {
    const int w = 100, h = 200;
    // Columns 30 .. 70: symmetric about column 50, so mu11 = 0 whatever the rows.
    Image half(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 30; x <= 70; ++x) at(half, w, x, y) = static_cast<std::uint8_t>(1 + (x * 7 + y * 3) % 254);
    Image out(w * h);
    double angle = 9;
    ASSERT_EQ(normaliseOrientation(half.data(), out.data(), &angle, w, h), kSuccess);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(out, half);
}

TEST(NormaliseOrientation, FailedAllocationGivesEightAndLeaksNothing) {
    const int w = 100, h = 200;
    const Image half = band(w, h, 3, 20);
    Image out(w * h, 5);
    const long before = testing::liveAllocations();
    testing::failAllocationAt(1);
    EXPECT_EQ(normaliseOrientation(half.data(), out.data(), nullptr, w, h), kNotEnoughMemory);
    testing::failAllocationAt(0);
    EXPECT_EQ(testing::liveAllocations(), before);
}

}  // namespace
}  // namespace solmirra
