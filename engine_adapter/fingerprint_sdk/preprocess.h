// Pre-processing: smoothing, foreground block map and the coarse binary image that the
// orientation field is estimated from.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/feature_record.h"
#include "engine_adapter/fingerprint_sdk/work_area.h"

namespace fpsdk {

struct ExtractionTuning;

// Expects the crop in work image 0 (margin 0). Leaves the smoothed image in work image 1,
// the local mean in work image 2, the smoothed coarse binary image in work image 3 and the
// per-block foreground counts in the block map; zeroes the feature record first.
void PreprocessImage(WorkArea& area, FeatureRecord& record);  // process-wide tuning
void PreprocessImage(WorkArea& area, FeatureRecord& record, const ExtractionTuning& tuning);

// Per-block counts of strong deviation pixels (after the contrast stretch of `deviation`) in
// `scratch` and, with thin holes filled, in `blockMap`. A block is foreground when its
// blockMap value exceeds the threshold.
void ComputeBlockMap(std::uint8_t* deviation, std::int32_t* blockMap, std::int32_t* scratch,
                     int foregroundThreshold, int stretchClip);

// Gain and offset of smoothed ~ gain * mean + offset over the sampled foreground rows.
struct MeanRegression {
    double gain = 0.0;
    int offset = 0;
};
MeanRegression FitSmoothedToMean(const std::uint8_t* smoothed, const std::uint8_t* mean,
                                 const std::int32_t* blockMap, int foregroundThreshold);

}  // namespace fpsdk
