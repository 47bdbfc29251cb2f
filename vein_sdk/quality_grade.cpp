/*
 * Grades image quality from 1 to 5. gradeImageQuality checks the size and runs the quality
 * enhancement into a half-size scratch buffer. gradeHalfImage then takes the grey-level range of
 * three row pairs, at half-image rows 50, 100 and 150 each with the row five below, and maps the
 * three ranges to a grade.
 */
#include "vein_sdk/quality_grade.h"

#include <algorithm>
#include <cstddef>

#include "vein_sdk/enhancement_pipelines.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

constexpr int kQualityRows[3] = {50, 100, 150};
constexpr int kPairOffset = 5;  // each row is paired with the row 5 below
constexpr int kSideReach = 16;  // a column counts only with finger 16 samples to each side

// max - min of the row pair's samples at qualifying columns; -255 when none qualifies.
int rowRange(const std::uint8_t* half, int hw, int r) {
    // With no qualifying column, hi stays 0 and lo stays 255, giving -255. The same happens
    // whenever the half image is 32 samples wide or narrower.
    int hi = 0, lo = 255;
    if (hw > 2 * kSideReach) {
        const std::uint8_t* row = half + static_cast<std::size_t>(r) * hw;
        const std::uint8_t* pair = half + static_cast<std::size_t>(r + kPairOffset) * hw;
        for (int j = kSideReach; j <= hw - kSideReach - 1; ++j) {
            // Only the row itself is tested 16 samples to each side; the paired row's samples are
            // taken as they are.
            if (row[j - kSideReach] == 0 || row[j + kSideReach] == 0) continue;
            hi = std::max({hi, int(row[j]), int(pair[j])});
            lo = std::min({lo, int(row[j]), int(pair[j])});
        }
    }
    return hi - lo;
}

}  // namespace

int gradeFromRanges(int range50, int range100, int range150) {
    const int ranges[3] = {range50, range100, range150};
    int wide = 0, fair = 0;
    for (int r : ranges) {
        wide += r >= 25;
        fair += r >= 16;
    }
    // For example, ranges 30, 20 and 10 give wide = 1 and fair = 2, so the grade is 3.
    if (wide == 3) return 1;
    if (wide == 2) return 2;
    if (fair >= 2) return 3;
    if (fair == 1) return 4;
    return 5;
}

int gradeHalfImage(const std::uint8_t* half, int hw) {
    return gradeFromRanges(rowRange(half, hw, kQualityRows[0]), rowRange(half, hw, kQualityRows[1]),
                           rowRange(half, hw, kQualityRows[2]));
}

std::int32_t gradeImageQuality(const std::uint8_t* image, int height, int width, int* grade) {
    *grade = 0;
    if (width < kMinPipelineSide || height < kMinGradeHeight) return kInvalidParameter;
    auto* half = static_cast<std::uint8_t*>(
        veinAlloc(static_cast<std::size_t>(width / 2) * static_cast<std::size_t>(height / 2)));
    if (!half) return kNotEnoughMemory;
    int hw = 0, hh = 0;
    const std::int32_t rc = enhanceForQuality(image, half, width, height, &hw, &hh);
    if (rc == kSuccess) *grade = gradeHalfImage(half, hw);
    veinFree(half);
    return rc;
}

}  // namespace solmirra
