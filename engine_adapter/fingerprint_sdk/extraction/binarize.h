// The binary ridge image (255 ridge, 0 background) that thinning works on.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"
#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {

struct ExtractionTuning;

// Reads work image 0 and the orientation map; leaves the binary ridge image in work image 0.
// Work image 1 is scratch.
void BinarizeImage(WorkArea& area, const FeatureRecord& record);  // process-wide tuning
void BinarizeImage(WorkArea& area, const FeatureRecord& record, const ExtractionTuning& tuning);

// Mean of 11 samples along the block's ridge orientation at every crop pixel, as
// (sum * 5957) >> 16; pixels of blocks without orientation become 0. Writes only the crop of
// `destination` and reads up to 5 pixels into the source's margin. source and destination
// must differ.
void DirectionalMean(const std::uint8_t* source, std::uint8_t* destination, const std::uint8_t* orientationMap);

// Every crop pixel of `image` becomes 255 where `mean` is below it, else 0.
void ThresholdAgainstMean(std::uint8_t* image, const std::uint8_t* mean);

// Flips 4-connected components of 0 with fewer than `blackLimit` pixels to 254 and of 255
// with fewer than `whiteLimit` pixels to 1; all other crop pixels end as 1 or 254. The margin
// must hold a value other than 0 and 255. `stack` is a whole work image.
void RemoveSmallComponents(std::uint8_t* image, std::uint8_t* stack, int blackLimit, int whiteLimit);

}  // namespace fpsdk
