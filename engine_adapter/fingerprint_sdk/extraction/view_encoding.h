// The last steps of an extraction: the quality of the feature record is lowered for crowded
// minutiae or a patchy print, and the record is encoded into a ViewRecord.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"

namespace fpsdk {

struct MatcherContext;

// Mean of two values on a circle of `period`, halved: ((a + b) / 2, turned by half a period
// when the short way round crosses 0) / 2.
int CircularMean(int a, int b, int period);

// Percentage of print blocks among the blocks inside the print outline (holes count
// three times), and percentage of the centre window that has an orientation.
int CoverageMeasure(const std::uint8_t* orientationMap);
int CentreMeasure(const std::uint8_t* orientationMap);

// Quality 0 below the minimum minutia count; lowered for clustered minutiae or by the two
// area measures.
void AdjustQuality(FeatureRecord& record, std::uint32_t minimumMinutiae);
void AdjustQuality(FeatureRecord& record, const MatcherContext& context);

// Writes quality, grid size, minutia count, orientation grid and minutiae into the
// zero-filled 666-byte view; bytes 0 and 1 are left to the caller.
void EncodeViewRecord(const FeatureRecord& record, std::uint8_t* view);

}  // namespace fpsdk
