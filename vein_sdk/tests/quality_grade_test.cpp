/*
 * Checks the quality grade in two layers. gradeFromRanges maps three ranges to grades 1 to 5, and
 * gradeImageQuality grades whole images with height passed before width. The image tests cover
 * saturated, flat and veined synthetic fingers and a grade that does not change with the heap's
 * prior contents. They also cover sizes refused before any allocation, every allocation failing in
 * turn, and the real captures.
 */
#include "vein_sdk/quality_grade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/fixtures/allocation_sweep.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

using fixtures::Image;

struct RangesCase {
    // The expected grade runs from 1 to 5.
    int r50, r100, r150, grade;
};

class GradeFromRanges : public ::testing::TestWithParam<RangesCase> {};

TEST_P(GradeFromRanges, FollowsTheThresholds) {
    const auto c = GetParam();
    EXPECT_EQ(gradeFromRanges(c.r50, c.r100, c.r150), c.grade) << c.r50 << " " << c.r100 << " " << c.r150;
}

// The rows fit this rule: 1 when all three ranges are at least 25, 2 when two are, 3 when two are
// at least 16, 4 when one is, and 5 otherwise. For example, {25, 16, 0} has one value at 25 or
// above and two at 16 or above, giving 3.
INSTANTIATE_TEST_SUITE_P(
    Table, GradeFromRanges,
    ::testing::Values(RangesCase{25, 25, 25, 1}, RangesCase{200, 30, 99, 1},                             //
                      RangesCase{25, 25, 24, 2}, RangesCase{-255, 40, 40, 2}, RangesCase{25, 0, 25, 2},  //
                      RangesCase{25, 16, 0, 3}, RangesCase{16, 16, 16, 3}, RangesCase{24, -255, 16, 3},  //
                      RangesCase{25, 15, 15, 4}, RangesCase{16, 15, -255, 4}, RangesCase{0, 0, 100, 4},  //
                      RangesCase{15, 15, 15, 5}, RangesCase{-255, -255, -255, 5}, RangesCase{0, 0, 0, 5}));

TEST(GradeImageQuality, SaturatedImageGradesFive) {
    const Image img(200 * 400, 235);
    int grade = -1;
    // The arguments are height 400 and then width 200; a uniform 235 has no contrast and grades 5.
    ASSERT_EQ(gradeImageQuality(img.data(), 400, 200, &grade), kSuccess);
    EXPECT_EQ(grade, 5);
}

TEST(GradeImageQuality, VeinedFingerGradesOneAndAFlatOneFive) {
    struct Case {
        bool veins;
        int grade;
    };
    // The same picture with and without the vein lines spans the whole grade range.
    for (Case c : {Case{true, 1}, Case{false, 5}}) {
        // Wide enough for the grade's columns: 16 half samples of finger on each side.
        const Image img = fixtures::syntheticFinger(c.veins, 20, 180);
        int grade = -1;
        ASSERT_EQ(gradeImageQuality(img.data(), 400, 200, &grade), kSuccess);
        EXPECT_EQ(grade, c.grade) << (c.veins ? "veined" : "flat");
    }
}

TEST(GradeImageQuality, SameImageGetsTheSameGradeWhateverTheHeapHeld) {
    // Fresh heap blocks filled with 0 and then with 255 (glibc; elsewhere the heap is as it is).
    // Samples no filter writes must not reach the grade.
    SCOPED_TRACE(fixtures::FreshMemoryFill::kActs ? "fresh blocks filled with 0, then 255" : "heap as it is");
    std::vector<int> grades;
    for (int fill : {0x00, 0xFF}) {
        // Scoped to one fill, so the destructor restores the heap settings before the next fill
        // starts.
        const fixtures::FreshMemoryFill heapFill(static_cast<std::uint8_t>(fill));
        // Fingers over the whole width, so that the mask reaches within the morphology's reach
        // of the 5 x 5 median's unwritten first columns.
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            // The finger covers every column, so there is no dark background.
            Image img = fixtures::syntheticFinger(true, 0, 200);
            const Image noise = fixtures::randomImage(200, 400, seed);
            // Values lie between 130 and 176 before noise, so subtracting noise % 50 (0 to 49)
            // never wraps below 0.
            for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(img[i] - noise[i] % 50);
            int grade = 0;
            EXPECT_EQ(gradeImageQuality(img.data(), 400, 200, &grade), kSuccess);
            grades.push_back(grade);
        }
    }
    // The grades for seeds 1 to 3 under the first fill must equal those under the second.
    EXPECT_EQ(std::vector<int>(grades.begin(), grades.begin() + 3), std::vector<int>(grades.begin() + 3, grades.end()));
}

TEST(GradeImageQuality, TakesHeightBeforeWidth) {
    // A 400-wide, 200-high image is too low for the grade rows.
    const Image img = fixtures::syntheticFinger(true);
    int grade = -1;
    // Swapped dimensions give a height of 200, too low, which is refused; the grade is set to 0 on
    // refusal.
    EXPECT_EQ(gradeImageQuality(img.data(), 200, 400, &grade), kInvalidParameter);
    EXPECT_EQ(grade, 0);
}

TEST(GradeImageQuality, RefusesSizesItCannotReadBeforeAllocating) {
    const Image img(200 * 400, 100);
    // The pairs are height first: 311 and 63 are refused, while 312 x 64 passes below, bracketing
    // the smallest accepted size.
    for (auto [h, w] : {std::pair{311, 200}, std::pair{400, 63}, std::pair{0, 0}}) {
        int grade = -1;
        testing::failAllocationAt(1);
        EXPECT_EQ(gradeImageQuality(img.data(), h, w, &grade), kInvalidParameter) << w << "x" << h;
        // This allocation fails only if the armed failure is still pending, which proves
        // gradeImageQuality allocated nothing.
        void* p = veinAlloc(1);
        testing::failAllocationAt(0);
        EXPECT_EQ(p, nullptr) << "something was allocated";
        veinFree(p);
        EXPECT_EQ(grade, 0);
    }
    int grade = -1;
    // Reads only the first 312 * 64 bytes of the 200 * 400 buffer.
    EXPECT_EQ(gradeImageQuality(img.data(), 312, 64, &grade), kSuccess);
    EXPECT_GE(grade, 1);
}

TEST(GradeImageQuality, EveryFailedAllocationGivesEightGradeZeroAndLeaksNothing) {
    const Image img = fixtures::syntheticFinger(true, 20, 180);
    int grade = -1;
    const int allocations = fixtures::expectEveryAllocationFailureGives(
        kNotEnoughMemory,
        [&] {
            grade = -1;
            return gradeImageQuality(img.data(), 400, 200, &grade);
        },
        [&] { ASSERT_EQ(grade, 0); });
    ASSERT_GE(allocations, 1);
    // A grade of 1, the veined finger's value, shows that the last run completed normally.
    EXPECT_EQ(grade, 1);
}

TEST(GradeImageQuality, RealCapturesGradeOneToFive) {
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    for (const std::string& name : fixtures::veinCaptureNames()) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        int grade = 0;
        // The frame's own height and width are passed in that order.
        ASSERT_EQ(gradeImageQuality(frame.pixels.data(), frame.height, frame.width, &grade), kSuccess) << name;
        EXPECT_GE(grade, 1) << name;
        EXPECT_LE(grade, 5) << name;
    }
}

}  // namespace
}  // namespace solmirra
