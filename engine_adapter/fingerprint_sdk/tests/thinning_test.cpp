/*
 * Checks ThinningPass and ThinImage on blank work images with rectangles filled through CropPixel,
 * each test taking fresh buffers from BlankImage. The single-pass tests look at the count a pass
 * returns and at which pixels survive. The ThinImage tests compare its result with ThinningPass
 * run by hand, which fixes when its loop of passes stops.
 */
#include "engine_adapter/fingerprint_sdk/extraction/thinning.h"

#include <gtest/gtest.h>

#include "engine_adapter/fingerprint_sdk/tests/work_images.h"

namespace fpsdk {
namespace {

using test::BlankImage;
using test::CropPixel;
using test::WorkImage;

// Both corners are included, so (10, 10) to (29, 11) sets 20 x 2 = 40 pixels.
void FillRect(WorkImage& image, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) CropPixel(image.data(), x, y) = 255;
}

int CountSet(const WorkImage& image) {
    int n = 0;
    // Counts over the whole work image, margin included, which lets the margin test see its two
    // pixels.
    for (auto v : image) n += v != 0;
    return n;
}

TEST(ThinningPass, TakesTheTopRowOfATwoPixelBarAndKeepsTheSecond) {
    // Raster order matters: once the top row is gone the bottom row is a line and stays.
    WorkImage image = BlankImage();
    FillRect(image, 10, 10, 29, 11);
    WorkImage scratch = BlankImage();
    // The return value is the number of deleted pixels: the 20 of the top row.
    EXPECT_EQ(ThinningPass(image.data(), scratch.data()), 20);
    for (int x = 10; x <= 29; ++x) {
        EXPECT_EQ(CropPixel(image.data(), x, 10), 0) << x;
        EXPECT_EQ(CropPixel(image.data(), x, 11), 255) << x;
    }
}

TEST(ThinningPass, KeepsAFourPixelLineAndDeletesAnIsolatedPixel) {
    WorkImage image = BlankImage();
    FillRect(image, 40, 40, 43, 40);
    CropPixel(image.data(), 100, 100) = 255;
    WorkImage scratch = BlankImage();
    EXPECT_EQ(ThinningPass(image.data(), scratch.data()), 1);
    EXPECT_EQ(CropPixel(image.data(), 100, 100), 0);
    EXPECT_EQ(CountSet(image), 4);
}

TEST(ThinningPass, LeavesTheMarginAlone) {
    // Only crop pixels are thinned; a set margin pixel neither changes nor breaks the pass.
    WorkImage image = BlankImage();
    image[WorkPosition(3, 3)] = 255;
    image[WorkPosition(200, 300)] = 255;
    WorkImage scratch = BlankImage();
    EXPECT_EQ(ThinningPass(image.data(), scratch.data()), 0);
    EXPECT_EQ(CountSet(image), 2);
}

TEST(ThinImage, StopsAfterAPassOfFiftyDeletionsOrFewer) {
    WorkImage image = BlankImage();
    FillRect(image, 60, 60, 65, 65);  // 36 pixels: the first pass deletes fewer than 51
    WorkImage once = image;
    WorkImage scratch = BlankImage();
    ThinningPass(once.data(), scratch.data());
    WorkImage twice = once;
    ThinningPass(twice.data(), scratch.data());
    // If one pass already finished the square, matching ThinImage with it would not show that
    // ThinImage stopped early.
    ASSERT_NE(once, twice) << "fixture must still thin in a second pass";

    ThinImage(image.data(), scratch.data());
    EXPECT_EQ(image, once);
}

TEST(ThinImage, RunsSixPassesAtMost) {
    WorkImage image = BlankImage();
    FillRect(image, 50, 50, 89, 89);  // every pass deletes well over 50
    WorkImage scratch = BlankImage();
    WorkImage six = image;
    for (int i = 0; i < 6; ++i) ThinningPass(six.data(), scratch.data());
    ThinImage(image.data(), scratch.data());
    EXPECT_EQ(image, six);
    // A seventh pass would still delete more than 50, so the match with six passes comes from the
    // cap and not from the stopping rule.
    EXPECT_GT(ThinningPass(six.data(), scratch.data()), 50);
}

}  // namespace
}  // namespace fpsdk
