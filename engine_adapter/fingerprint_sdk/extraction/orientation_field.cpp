/*
 * Estimates a ridge orientation for each block of the crop and rates how stable the field is.
 * ComputeRawOrientations sums Sobel gradient products over the 3 x 3 gradient blocks centred on
 * each block and quantises the doubled-angle vector (Gxx - Gyy, 2 Gxy) into 60 steps of 3 degrees.
 * SmoothOrientations then averages each oriented block with its oriented neighbours as
 * doubled-angle sine and cosine vectors, counts the blocks moved by more than 4 steps, derives the
 * quality and blanks the outer ring of the map. EstimateOrientationField runs the two in that
 * order through a stack buffer.
 */
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"

#include <cmath>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {

// Literal values: a recomputation from the sine function would not reproduce all of them.
const std::int32_t kDoubledSin[kOrientationSteps] = {
    0,     107,   212,   316,  416,  512,  601,  685,  760,  828,  886,  935,  973,  1001,  1018,
    1024,  1018,  1001,  973,  935,  886,  828,  760,  685,  601,  512,  416,  316,  212,   107,
    0,     -107,  -212,  -316, -416, -512, -601, -685, -760, -828, -886, -935, -973, -1001, -1018,
    -1024, -1018, -1001, -973, -935, -886, -828, -760, -685, -601, -512, -416, -316, -212,  -107,
};
// The cosine table is the sine table shifted by 15 entries. At the doubled angle, orientations 30
// steps (90 degrees) apart give opposite vectors and cancel, while orientations 0 and 59 give
// nearly equal ones.
const std::int32_t kDoubledCos[kOrientationSteps] = {
    1024,  1018,  1001,  973,  935,  886,  828,  760,  685,  601,  512,  416,  316,  212,   107,
    0,     -107,  -212,  -316, -416, -512, -601, -685, -760, -828, -886, -935, -973, -1001, -1018,
    -1024, -1018, -1001, -973, -935, -886, -828, -760, -685, -601, -512, -416, -316, -212,  -107,
    0,     107,   212,   316,  416,  512,  601,  685,  760,  828,  886,  935,  973,  1001,  1018,
};
// Boundary i splits the 6-degree doubled-angle bins i and i + 1, so a tangent magnitude below
// entry 0 falls in bin 0 and one past all 15 entries falls in bin 15 (90 degrees).
const std::int32_t kTangentThresholds[15] = {
    53, 162, 274, 393, 521, 664, 829, 1024, 1264, 1576, 2009, 2667, 3821, 6465, 19539,
};

// Entries are offsets from the start pixel, not increments. Row 0 runs along +x, row 15 runs up
// and to the right on the diagonal, and row 30 runs straight up, so orientation o points 3o
// degrees anticlockwise from +x with y upward. Rounding repeats some offsets, as in rows 9 and 14.
const RidgeStep kRidgeSteps[kOrientationSteps][5] = {
    {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},            // 0
    {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},            // 1
    {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, -1}},           // 2
    {{1, 0}, {2, 0}, {3, 0}, {4, -1}, {5, -1}},          // 3
    {{1, 0}, {2, 0}, {3, -1}, {4, -1}, {5, -1}},         // 4
    {{1, 0}, {2, -1}, {3, -1}, {4, -1}, {5, -1}},        // 5
    {{1, 0}, {2, -1}, {3, -1}, {4, -1}, {5, -2}},        // 6
    {{1, 0}, {2, -1}, {3, -1}, {4, -1}, {5, -2}},        // 7
    {{1, 0}, {2, -1}, {3, -1}, {4, -2}, {5, -2}},        // 8
    {{1, 0}, {2, -1}, {3, -1}, {4, -2}, {4, -2}},        // 9
    {{1, 0}, {2, -1}, {3, -1}, {3, -2}, {4, -2}},        // 10
    {{1, -1}, {2, -1}, {3, -2}, {3, -2}, {4, -3}},       // 11
    {{1, -1}, {2, -1}, {2, -2}, {3, -2}, {4, -3}},       // 12
    {{1, -1}, {2, -1}, {2, -2}, {3, -3}, {4, -3}},       // 13
    {{1, -1}, {1, -1}, {2, -2}, {3, -3}, {4, -3}},       // 14
    {{1, -1}, {1, -1}, {2, -2}, {3, -3}, {4, -4}},       // 15
    {{1, -1}, {1, -1}, {2, -2}, {3, -3}, {3, -4}},       // 16
    {{1, -1}, {1, -2}, {2, -2}, {3, -3}, {3, -4}},       // 17
    {{1, -1}, {1, -2}, {2, -2}, {2, -3}, {3, -4}},       // 18
    {{1, -1}, {1, -2}, {2, -3}, {2, -3}, {3, -4}},       // 19
    {{1, -1}, {1, -2}, {2, -3}, {2, -3}, {3, -4}},       // 20
    {{0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -4}},       // 21
    {{0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -5}},       // 22
    {{0, -1}, {1, -2}, {1, -3}, {1, -4}, {2, -5}},       // 23
    {{0, -1}, {1, -2}, {1, -3}, {1, -4}, {2, -5}},       // 24
    {{0, -1}, {1, -2}, {1, -3}, {1, -4}, {1, -5}},       // 25
    {{0, -1}, {0, -2}, {1, -3}, {1, -4}, {1, -5}},       // 26
    {{0, -1}, {0, -2}, {0, -3}, {1, -4}, {1, -5}},       // 27
    {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {1, -5}},       // 28
    {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, -5}},       // 29
    {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, -5}},       // 30
    {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, -5}},       // 31
    {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {-1, -5}},      // 32
    {{0, -1}, {0, -2}, {0, -3}, {-1, -4}, {-1, -5}},     // 33
    {{0, -1}, {0, -2}, {-1, -3}, {-1, -4}, {-1, -5}},    // 34
    {{0, -1}, {-1, -2}, {-1, -3}, {-1, -4}, {-1, -5}},   // 35
    {{0, -1}, {-1, -2}, {-1, -3}, {-1, -4}, {-2, -5}},   // 36
    {{0, -1}, {-1, -2}, {-1, -3}, {-1, -4}, {-2, -5}},   // 37
    {{0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -5}},   // 38
    {{0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -4}},   // 39
    {{0, -1}, {-1, -2}, {-1, -3}, {-2, -3}, {-2, -4}},   // 40
    {{-1, -1}, {-1, -2}, {-2, -3}, {-2, -3}, {-3, -4}},  // 41
    {{-1, -1}, {-1, -2}, {-2, -2}, {-2, -3}, {-3, -4}},  // 42
    {{-1, -1}, {-1, -2}, {-2, -2}, {-3, -3}, {-3, -4}},  // 43
    {{-1, -1}, {-1, -1}, {-2, -2}, {-3, -3}, {-3, -4}},  // 44
    {{-1, -1}, {-1, -1}, {-2, -2}, {-3, -3}, {-4, -4}},  // 45
    {{-1, -1}, {-1, -1}, {-2, -2}, {-3, -3}, {-4, -3}},  // 46
    {{-1, -1}, {-2, -1}, {-2, -2}, {-3, -3}, {-4, -3}},  // 47
    {{-1, -1}, {-2, -1}, {-2, -2}, {-3, -2}, {-4, -3}},  // 48
    {{-1, -1}, {-2, -1}, {-3, -2}, {-3, -2}, {-4, -3}},  // 49
    {{-1, 0}, {-2, -1}, {-3, -1}, {-3, -2}, {-4, -2}},   // 50
    {{-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}, {-4, -2}},   // 51
    {{-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}, {-5, -2}},   // 52
    {{-1, 0}, {-2, -1}, {-3, -1}, {-4, -1}, {-5, -2}},   // 53
    {{-1, 0}, {-2, -1}, {-3, -1}, {-4, -1}, {-5, -2}},   // 54
    {{-1, 0}, {-2, -1}, {-3, -1}, {-4, -1}, {-5, -1}},   // 55
    {{-1, 0}, {-2, 0}, {-3, -1}, {-4, -1}, {-5, -1}},    // 56
    {{-1, 0}, {-2, 0}, {-3, 0}, {-4, -1}, {-5, -1}},     // 57
    {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, -1}},      // 58
    {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}},       // 59
};

namespace {

// Crop block (bx, by) takes gradient blocks bx..bx + 2 and by..by + 2 as its 3 x 3 window, centred
// on gradient block (bx + 1, by + 1).
constexpr int kGradientBlocksX = kBlocksX + 2;  // a one-pixel ring of blocks around the crop
constexpr int kGradientBlocksY = kBlocksY + 2;
// Gradients are taken one pixel beyond the crop on each side, and the Sobel stencil reads one
// pixel further, so the image must hold valid data two pixels outside the crop.
constexpr int kFirstGradientRow = kMargin - 1;
constexpr int kLastGradientRow = kMargin + kCropHeight;
constexpr int kFirstGradientColumn = kMargin - 1;
constexpr int kLastGradientColumn = kMargin + kCropWidth;
constexpr int kMinBlockCount = 8;  // blocks with fewer strong pixels get no orientation
constexpr int kUnstableSteps = 4;  // smoothing moved the orientation by more than this

struct GradientSums {
    std::int32_t xx;
    std::int32_t yy;
    std::int32_t xy;
};

// Distance on the 60-step circle: a = 2 and b = 58 give min(56, 4) = 4.
int CircularDistance(int a, int b) {
    int d = a > b ? a - b : b - a;
    return d < kOrientationSteps - d ? d : kOrientationSteps - d;
}

}  // namespace

int QuantizeOrientation(std::int64_t a, std::int64_t b) {
    // A zero b means a doubled gradient angle of plus or minus 90 degrees, so the ridge lies at 45
    // or 135 degrees; a = b = 0 also gives 45.
    if (b == 0) return a < 0 ? 15 : 45;
    // The ratio is computed in double. |t| is then binned against the thresholds, and a magnitude
    // equal to a boundary moves to the upper bin.
    const double t = static_cast<double>(a) * 1024.0 / static_cast<double>(b);
    const double magnitude = std::fabs(t);
    int i = 0;
    while (i < 15 && !(magnitude < kTangentThresholds[i])) ++i;
    // Negative tangents mirror the bin (i becomes 60 - i), and b > 0 adds the 90-degree turn from
    // gradient to ridge. The modulo folds 60 and 90 back: a = 0 with b > 0 gives bin 0 and then
    // 30, a vertical ridge for a horizontal gradient.
    if (t < 0) i = kOrientationSteps - i;
    if (b > 0) i += 30;
    return i % kOrientationSteps;
}

int QuantizeAngle(std::int32_t s, std::int32_t c) {
    // c = 0 returns 15 for s > 0 and 45 otherwise, including s = 0 when the neighbour vectors
    // cancel exactly.
    if (c == 0) return s > 0 ? 15 : 45;
    // Integer division truncates towards zero, and here a magnitude equal to a boundary stays in
    // the lower bin.
    const std::int64_t t = static_cast<std::int64_t>(s) * 1024 / c;
    const std::int64_t magnitude = t < 0 ? -t : t;
    int i = 0;
    while (i < 15 && magnitude > kTangentThresholds[i]) ++i;
    if (t < 0) i = kOrientationSteps - i;
    // c <= 0 adds half a turn of the doubled angle: nine neighbours of orientation 30 give s = 0
    // and c = -9216, which falls in bin 0 and then becomes 30.
    if (c <= 0) i += 30;
    return i % kOrientationSteps;
}

// Reads the process-wide gExtractionTuning.
void EstimateOrientationField(const std::uint8_t* image, FeatureRecord& record, const std::int32_t* blockMap) {
    EstimateOrientationField(image, record, blockMap, gExtractionTuning);
}

void EstimateOrientationField(const std::uint8_t* image, FeatureRecord& record, const std::int32_t* blockMap,
                              const ExtractionTuning& tuning) {
    std::uint8_t raw[kBlockCount];
    ComputeRawOrientations(image, blockMap, tuning.MinOrientationEnergy, raw);
    SmoothOrientations(raw, record);
}

void ComputeRawOrientations(const std::uint8_t* image, const std::int32_t* blockMap, std::int32_t minEnergy,
                            std::uint8_t* raw) {
    // Gradient sums of three gradient-block rows at a time: row g of the ring is finished
    // after its image rows, and then crop block row g - 2 has all nine of its windows' blocks.
    GradientSums ring[3][kGradientBlocksX];
    // Gradient block row g covers image rows from g * kBlockSize onwards, except that the first
    // row starts one row outside the crop and the last ends one row outside it.
    for (int g = 0; g < kGradientBlocksY; ++g) {
        // Each ring slot is reused every third gradient row, after the block row that needed it
        // has been written.
        GradientSums* sums = ring[g % 3];
        std::memset(sums, 0, sizeof ring[0]);
        const int rowBegin = g == 0 ? kFirstGradientRow : g * kBlockSize;
        const int rowEnd = g == kGradientBlocksY - 1 ? kLastGradientRow : g * kBlockSize + kBlockSize - 1;
        // Per-column sums over the block row first (at most 8 x 1020^2, exact in 32 bits), so
        // that the per-pixel loop has no scatter and vectorises; then columns into blocks.
        std::int32_t columnXX[kWorkWidth] = {}, columnYY[kWorkWidth] = {}, columnXY[kWorkWidth] = {};
        for (int row = rowBegin; row <= rowEnd; ++row) {
            const std::uint8_t* m = image + row * kWorkWidth;
            const std::uint8_t* u = m - kWorkWidth;
            const std::uint8_t* l = m + kWorkWidth;
            for (int x = kFirstGradientColumn; x <= kLastGradientColumn; ++x) {
                // Sobel gradients: gx is right minus left and gy is the row above minus the row
                // below, so a positive gy points up.
                const std::int32_t gx = 2 * (m[x + 1] - m[x - 1]) + u[x + 1] + l[x + 1] - u[x - 1] - l[x - 1];
                const std::int32_t gy = 2 * (u[x] - l[x]) + u[x - 1] + u[x + 1] - l[x - 1] - l[x + 1];
                columnXX[x] += gx * gx;
                columnYY[x] += gy * gy;
                columnXY[x] += gx * gy;
            }
        }
        for (int x = kFirstGradientColumn; x <= kLastGradientColumn; ++x) {
            GradientSums& s = sums[x / kBlockSize];
            s.xx += columnXX[x];
            s.yy += columnYY[x];
            s.xy += columnXY[x];
        }
        // Crop block row g - 2 needs gradient rows g - 2..g, so the first two rows only fill the
        // ring.
        if (g < 2) continue;
        const int by = g - 2;
        const GradientSums* rows[3] = {ring[by % 3], ring[(by + 1) % 3], ring[(by + 2) % 3]};
        for (int bx = 0; bx < kBlocksX; ++bx) {
            std::int64_t xx = 0, yy = 0, xy = 0;
            for (const GradientSums* r : rows) {
                for (int j = bx; j < bx + 3; ++j) {
                    xx += r[j].xx;
                    yy += r[j].yy;
                    xy += r[j].xy;
                }
            }
            const int i = by * kBlocksX + bx;
            // (xx - yy, 2xy) is the doubled-angle gradient vector. A count of exactly 8 also gets
            // no orientation, because the test is strictly greater.
            raw[i] = (blockMap[i] > kMinBlockCount && xx + yy > minEnergy)
                         ? static_cast<std::uint8_t>(QuantizeOrientation(2 * xy, xx - yy))
                         : kNoOrientation;
        }
    }
}

// Only raw values 0..59 count as oriented. A block without a raw orientation stays without one,
// whatever its neighbours, and each oriented block includes itself in its own sum.
void SmoothOrientations(const std::uint8_t* raw, FeatureRecord& record) {
    std::uint8_t* map = record.orientation;
    int oriented = 0;
    int unstable = 0;
    for (int by = 0; by < kBlocksY; ++by) {
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const int i = by * kBlocksX + bx;
            if (raw[i] >= kOrientationSteps) {
                map[i] = kNoOrientation;
                continue;
            }
            std::int32_t s = 0, c = 0;
            for (int ny = by - 1; ny <= by + 1; ++ny) {
                if (ny < 0 || ny >= kBlocksY) continue;
                for (int nx = bx - 1; nx <= bx + 1; ++nx) {
                    if (nx < 0 || nx >= kBlocksX) continue;
                    const std::uint8_t o = raw[ny * kBlocksX + nx];
                    if (o >= kOrientationSteps) continue;
                    s += kDoubledSin[o];
                    c += kDoubledCos[o];
                }
            }
            const int smoothed = QuantizeAngle(s, c);
            map[i] = static_cast<std::uint8_t>(smoothed);
            ++oriented;
            // A block counts as unstable when smoothing moved it more than 4 steps around the
            // circle; raw 2 smoothed to 58 is 4 steps and still stable.
            if (CircularDistance(smoothed, raw[i]) > kUnstableSteps) ++unstable;
        }
    }

    if (oriented == 0) {
        record.quality = 0;
    } else {
        const double stable = oriented - unstable;
        // The stable share of all blocks times the stable share of the oriented blocks, as a
        // rounded percentage. All blocks oriented with a tenth unstable give 0.9 * 0.9 * 100 = 81;
        // half the blocks oriented, all stable, give 50.
        record.quality = static_cast<std::uint8_t>(std::trunc(stable / kBlockCount * stable / oriented * 100.0 + 0.5));
    }

    // Blanked after the quality is counted, so the outer ring counts towards the quality, yet
    // every outer block then reads as having no orientation.
    for (int bx = 0; bx < kBlocksX; ++bx) {
        map[bx] = kNoOrientation;
        map[(kBlocksY - 1) * kBlocksX + bx] = kNoOrientation;
    }
    for (int by = 0; by < kBlocksY; ++by) {
        map[by * kBlocksX] = kNoOrientation;
        map[by * kBlocksX + kBlocksX - 1] = kNoOrientation;
    }
}

}  // namespace fpsdk
