// Block ridge orientations of the crop, their smoothing and the orientation quality.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"

namespace fpsdk {

struct ExtractionTuning;

inline constexpr int kOrientationSteps = 60;  // 3 degrees a step; 0 and 60 are the same

// 1024 * sin and 1024 * cos of the doubled angle (6 degrees * o), o = 0..59.
extern const std::int32_t kDoubledSin[kOrientationSteps];
extern const std::int32_t kDoubledCos[kOrientationSteps];
// 1024 * tan(3 + 6i degrees), truncated, i = 0..14.
extern const std::int32_t kTangentThresholds[15];

// The five steps (dx columns, dy rows, negative = up) along a ridge of each orientation.
struct RidgeStep {
    std::int8_t dx;
    std::int8_t dy;
};
extern const RidgeStep kRidgeSteps[kOrientationSteps][5];

// Ridge orientation at right angles to the gradient whose doubled angle is the vector
// (b, a) = (Gxx - Gyy, 2 Gxy).
int QuantizeOrientation(std::int64_t a, std::int64_t b);
// Angle of the vector (c, s) in steps of 6 degrees (an orientation in steps of 3).
int QuantizeAngle(std::int32_t s, std::int32_t c);

// Raw block orientations from the gradients of `image` (work image 3): kNoOrientation where
// the block count is 8 or less or the window's gradient energy is not above `minEnergy`.
void ComputeRawOrientations(const std::uint8_t* image, const std::int32_t* blockMap, std::int32_t minEnergy,
                            std::uint8_t* raw);

// Smooths the raw orientations over each block's oriented neighbours into the orientation
// map, rates their stability as the quality and clears the map's outer blocks.
void SmoothOrientations(const std::uint8_t* raw, FeatureRecord& record);

// From the smoothed coarse binary image (work image 3) and the block counts, writes the
// orientation map and the quality of `record`.
void EstimateOrientationField(const std::uint8_t* image, FeatureRecord& record,
                              const std::int32_t* blockMap);  // process-wide tuning
void EstimateOrientationField(const std::uint8_t* image, FeatureRecord& record, const std::int32_t* blockMap,
                              const ExtractionTuning& tuning);

}  // namespace fpsdk
