// Filtering of the collected minutiae (facing pairs across gaps, crowded clusters) and their
// export, at half resolution, into the feature record.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"
#include "engine_adapter/fingerprint_sdk/extraction/minutia_list.h"

namespace fpsdk {

struct ExtractionTuning;

inline constexpr int kNoPair = 1000;

// round(sqrt(a^2 + b^2)) for a, b in 0..13.
int RoundedDistance(int a, int b);

// Direction 0..24 of the vector (dx, dy), long vectors scaled into the direction table.
int VectorDirection(int dx, int dy);

// How well minutia 2 closes the gap in front of minutia 1: low for two ends facing each
// other across a short gap, kNoPair when they do not.
int PairScore(int x1, int y1, int d1, int x2, int y2, int d2, const ExtractionTuning& tuning);
// The valid entry with the lowest pair score for entry i (the earlier on ties), or -1.
int BestPartner(const MinutiaList& list, int i, const ExtractionTuning& tuning);

// Removes every mutual best pair.
void RemoveFacingPairs(MinutiaList& list, const ExtractionTuning& tuning);
// Removes both members of every pair closer than the crowding limit at their place.
void RemoveCrowdedMinutiae(MinutiaList& list, const ExtractionTuning& tuning);
// Moves the valid entries to the front, in order.
void CompactMinutiae(MinutiaList& list);

// True when a probe around crop point (x, y) falls outside the orientation map or on a block
// without orientation.
bool NearUndefinedOrientation(int x, int y, const std::uint8_t* orientationMap, const ExtractionTuning& tuning);
// Exports the first 70 valid entries away from undefined orientation, halved, directions
// modulo 24, and sets the record's minutia count.
void ExportMinutiae(FeatureRecord& record, const MinutiaList& list, const ExtractionTuning& tuning);

}  // namespace fpsdk
