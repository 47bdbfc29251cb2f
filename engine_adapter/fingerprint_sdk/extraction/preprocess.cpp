/*
 * Turns the raw work image into the coarse binary ridge image and the block foreground counts.
 * PreprocessImage smooths work image 0 into work image 1, takes a window-11 box mean into work
 * image 2 and writes the absolute deviation from it into work image 3, which ComputeBlockMap
 * stretches and counts per block. A least-squares fit of the smoothed image against the mean over
 * foreground rows gives a gain and an offset. Pixels brighter than gain * mean + offset in
 * foreground blocks become 255 in work image 3, and two 3-window box means, passing through work
 * image 1, smooth that result.
 */
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"

#include <cmath>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {
namespace {

constexpr int kDeviationLevel = 35;  // a block counts its pixels above this deviation
constexpr int kStretchMargin = 30;
constexpr int kMeanWindow = 11;
// The sampled crop columns are 11..277, 267 per row.
constexpr int kFirstSampledColumn = 11;
constexpr int kLastSampledColumn = 277;
// Past crop row 389, only the first row of each block row is sampled.
constexpr int kLastExtraSampledRow = 389;
constexpr int kFirstRowCounter = 11;  // the first sampled block row contributes nothing

bool RowHasForeground(const std::int32_t* blockMap, int by, int threshold) {
    for (int bx = 0; bx < kBlocksX; ++bx) {
        if (blockMap[by * kBlocksX + bx] > threshold) return true;
    }
    return false;
}

// Least-squares gain for a = gain * c + b with b fixed: (sum ac - b sum c) / sum cc, or 0 when
// every sampled mean is 0.
double Slope(const RegressionSums& s, double b) { return s.cc == 0.0 ? 0.0 : (s.ac - b * s.c) / s.cc; }

// Mean squared residual of a - ga * c - b, expanded into the stored sums; 0 when there are no
// samples.
double Error(const RegressionSums& s, double ga, double b) {
    if (s.n == 0) return 0.0;
    return (s.aa - 2.0 * ga * s.ac - 2.0 * b * s.a + 2.0 * ga * b * s.c + ga * ga * s.cc + b * b * s.n) / s.n;
}

}  // namespace

void ComputeBlockMap(std::uint8_t* deviation, std::int32_t* blockMap, std::int32_t* scratch, int foregroundThreshold,
                     int stretchClip) {
    FillBorder(deviation, 14, 14, 14, 14, 0);
    StretchContrast(deviation, kStretchMargin, stretchClip, blockMap);

    // Each block gets the count of its pixels whose stretched deviation is above 35, stored in
    // both arrays.
    for (int by = 0; by < kBlocksY; ++by) {
        for (int bx = 0; bx < kBlocksX; ++bx) {
            int count = 0;
            for (int y = 0; y < kBlockSize; ++y) {
                const std::uint8_t* line =
                    deviation + WorkPosition(kMargin + by * kBlockSize + y, kMargin + bx * kBlockSize);
                for (int x = 0; x < kBlockSize; ++x) count += line[x] > kDeviationLevel;
            }
            scratch[by * kBlocksX + bx] = count;
            blockMap[by * kBlocksX + bx] = count;
        }
    }

    // Fill one-block gaps between foreground neighbours. The tests read the unfilled counts
    // so that a filled block never fills its neighbour.
    const int t = foregroundThreshold;
    for (int by = 1; by < kBlocksY - 1; ++by) {
        for (int bx = 1; bx < kBlocksX - 1; ++bx) {
            const int i = by * kBlocksX + bx;
            if (scratch[i] >= t) continue;
            const bool across = scratch[i - 1] >= t && scratch[i + 1] >= t;
            const bool along = scratch[i - kBlocksX] >= t && scratch[i + kBlocksX] >= t;
            // t + 2 passes both the >= tests here and the strictly-greater tests of the later
            // steps. Neighbours of 20 and 25 with t = 15 raise a count of 3 to 17. Blocks on the
            // grid border are never filled.
            if (across || along) blockMap[i] = t + 2;
        }
    }
}

RegressionSums SampleRegression(const std::uint8_t* smoothed, const std::uint8_t* mean, const std::int32_t* blockMap,
                                int foregroundThreshold) {
    RegressionSums sums;
    int counter = kFirstRowCounter;
    for (int by = 0; by < kBlocksY; ++by) {
        if (!RowHasForeground(blockMap, by, foregroundThreshold)) continue;
        // Sums of one block row stay exact in 32 bits: at most 8 x 267 samples of 255^2.
        std::int32_t n = 0, sa = 0, sc = 0, saa = 0, sac = 0, scc = 0;
        // first is the block row's first crop row, pushed down by counter for the first foreground
        // row only.
        const int first = by * kBlockSize + counter;
        for (int y = first; y <= by * kBlockSize + kBlockSize - 1; ++y) {
            if (y != first && y > kLastExtraSampledRow) break;
            const int base = WorkPosition(kMargin + y, kMargin);
            for (int x = kFirstSampledColumn; x <= kLastSampledColumn; ++x) {
                // Only columns whose block is foreground are sampled.
                if (blockMap[by * kBlocksX + x / kBlockSize] <= foregroundThreshold) continue;
                const std::int32_t a = smoothed[base + x];
                const std::int32_t c = mean[base + x];
                ++n;
                sa += a;
                sc += c;
                saa += a * a;
                sac += a * c;
                scc += c * c;
            }
        }
        // Reset only after a foreground row, so the skip applies to the first block row that has
        // foreground.
        counter = 0;
        sums.n += n;
        sums.a += sa;
        sums.c += sc;
        sums.aa += saa;
        sums.ac += sac;
        sums.cc += scc;
    }

    return sums;
}

MeanRegression SolveRegression(const RegressionSums& sums) {
    MeanRegression result;
    // Starting from the fit at offset 0, offsets 1..15 are tried until one raises the error to
    // 1.05 times e0, and the last offset before that is kept. The result is 15 when no offset
    // does, and 0 when e0 is 0, including when there are no samples. Errors 100, 102, 104, 106
    // stop at offset 3 and keep 2.
    const double e0 = Error(sums, Slope(sums, 0.0), 0.0);
    int offset = 0;
    if (e0 != 0.0) {
        int i = 1;
        for (; i <= 15; ++i) {
            if (Error(sums, Slope(sums, i), i) >= 1.05 * e0) break;
        }
        offset = i - 1;
    }
    result.offset = offset;
    result.gain = Slope(sums, offset);
    return result;
}

void ThresholdCoarseImage(const std::uint8_t* smoothed, const std::uint8_t* mean, const std::int32_t* blockMap,
                          const MeanRegression& fit, int foregroundThreshold, std::uint8_t* coarse) {
    const int t = foregroundThreshold;
    // Fixed point in thousandths: the test is smoothed > gain * mean + offset, with the gain
    // truncated to three decimals. Gain 0.9876 becomes 987, so mean 100, offset 2 and smoothed 101
    // compare 101000 > 100700 and the pixel is set.
    const std::int64_t gain = static_cast<std::int64_t>(std::trunc(1000.0 * fit.gain));
    const std::int64_t offset = static_cast<std::int64_t>(1000) * fit.offset;
    // The top and bottom margins here, and the left and right margins of each row below, are
    // zeroed, since the loop writes only crop pixels.
    std::memset(coarse, 0, kMargin * kWorkWidth);
    std::memset(coarse + (kMargin + kCropHeight) * kWorkWidth, 0, kMargin * kWorkWidth);
    for (int y = 0; y < kCropHeight; ++y) {
        const int base = WorkPosition(kMargin + y, 0);
        const std::int32_t* blocks = blockMap + (y / kBlockSize) * kBlocksX;
        std::memset(coarse + base, 0, kMargin);
        std::memset(coarse + base + kMargin + kCropWidth, 0, kMargin);
        for (int x = 0; x < kCropWidth; ++x) {
            const int p = base + kMargin + x;
            const bool bright = 1000 * static_cast<std::int64_t>(smoothed[p]) > mean[p] * gain + offset;
            coarse[p] = (blocks[x / kBlockSize] > t && bright) ? 255 : 0;
        }
    }
    FillBorder(coarse, 13, 13, 13, 13, 0);
}

void PreprocessImage(WorkArea& area, FeatureRecord& record) { PreprocessImage(area, record, gExtractionTuning); }

void PreprocessImage(WorkArea& area, FeatureRecord& record, const ExtractionTuning& tuning, std::uint8_t* stretched) {
    // Every record field starts at zero before the grid size is set.
    std::memset(&record, 0, sizeof record);
    record.gridWidth = kBlocksX;
    record.gridHeight = kBlocksY;

    // Smoothing. The 3 x 3 profile runs horizontal, vertical, horizontal 3-tap means and
    // leaves the image after the second pass in work image 0, where binarisation starts.
    const int k = tuning.SmoothKernelSize;
    const int d = tuning.SmoothDivisor;
    ConvolveImage(area.image[0], area.image[1], kWorkWidth, kWorkHeight, tuning.SmoothKernel, k, d);
    // Whatever the kernel size, the smoothed image used below ends in work image 1.
    if (k == 3) {
        ConvolveImage(area.image[1], area.image[0], kWorkWidth, kWorkHeight, tuning.CrossKernel, 3, d);
        ConvolveImage(area.image[0], area.image[1], kWorkWidth, kWorkHeight, tuning.SmoothKernel, 3, d);
    }
    const std::uint8_t* smoothed = area.image[1];
    std::uint8_t* mean = area.image[2];
    std::uint8_t* coarse = area.image[3];
    std::int32_t* blockMap = area.blockMap;
    const int t = tuning.ForegroundThreshold;

    BoxMean(smoothed, mean, kMeanWindow);
    FillBorder(mean, 13, 13, 13, 13, 0);
    AbsDifference(smoothed, mean, coarse);
    ComputeBlockMap(coarse, blockMap, area.blockScratch, t, tuning.StretchClip);
    // The optional copy takes the stretched deviation before thresholding overwrites work image 3.
    if (stretched != nullptr) std::memcpy(stretched, coarse, kWorkImageSize);
    const MeanRegression fit = SolveRegression(SampleRegression(smoothed, mean, blockMap, t));

    ThresholdCoarseImage(smoothed, mean, blockMap, fit, t, coarse);

    // Two 3-window box means pass through work image 1, which overwrites the smoothed image, and
    // the result ends back in work image 3.
    BoxMean(coarse, area.image[1], 3);
    BoxMean(area.image[1], coarse, 3);
}

}  // namespace fpsdk
