// Pre-processing: smoothing, foreground block map and the coarse binary image that the
// orientation field is estimated from.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"
#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {

struct ExtractionTuning;

// Expects the crop in work image 0 with a zero margin. Leaves in work image 0 the crop (5 x 5
// profile) or the crop after two 3-tap passes (3 x 3 profile), the local mean in work image 2,
// the smoothed coarse binary image in work image 3 and the per-block foreground counts in the
// block map. Zeroes the feature record first.
void PreprocessImage(WorkArea& area, FeatureRecord& record);  // process-wide tuning
// `stretched`, when given, receives a copy of the contrast-stretched deviation image (a whole
// work image) for a person to look at.
void PreprocessImage(WorkArea& area, FeatureRecord& record, const ExtractionTuning& tuning,
                     std::uint8_t* stretched = nullptr);

// Per-block counts of strong deviation pixels (after the contrast stretch of `deviation`) in
// `scratch` and, with thin holes filled, in `blockMap`. A block is foreground when its
// blockMap value exceeds the threshold.
void ComputeBlockMap(std::uint8_t* deviation, std::int32_t* blockMap, std::int32_t* scratch, int foregroundThreshold,
                     int stretchClip);

// Sums of the regression of the smoothed image on the local mean over the sampled rows and
// columns of the foreground blocks.
struct RegressionSums {
    std::int32_t n = 0;
    double a = 0.0;  // sum of smoothed values
    double c = 0.0;  // sum of mean values
    double aa = 0.0;
    double ac = 0.0;
    double cc = 0.0;
};
RegressionSums SampleRegression(const std::uint8_t* smoothed, const std::uint8_t* mean, const std::int32_t* blockMap,
                                int foregroundThreshold);

// Gain and offset of smoothed ~ gain * mean + offset: the offset is searched upwards from 0
// and settles one short of the first offset whose error is at least 1.05 times the error at
// offset 0 (15 when none up to 15 is).
struct MeanRegression {
    double gain = 0.0;
    int offset = 0;
};
MeanRegression SolveRegression(const RegressionSums& sums);

// The coarse binary image: 255 where a foreground block's smoothed pixel lies above the
// fitted local level (1000 A > C trunc(1000 gain) + 1000 offset), else 0, with a 13-pixel
// border of 0.
void ThresholdCoarseImage(const std::uint8_t* smoothed, const std::uint8_t* mean, const std::int32_t* blockMap,
                          const MeanRegression& fit, int foregroundThreshold, std::uint8_t* coarse);

}  // namespace fpsdk
