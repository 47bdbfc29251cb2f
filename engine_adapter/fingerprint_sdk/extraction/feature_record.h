// What one extraction carries from stage to stage; owned by the entry for one call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

// Block without a ridge orientation: the view grid's empty value, so the encoding carries it over.
inline constexpr std::uint8_t kNoOrientation = kEmptyCell;

struct FeatureRecord {
    std::uint8_t quality;       // 0..100
    std::uint8_t gridWidth;     // always 36
    std::uint8_t gridHeight;    // always 50
    std::uint8_t minutiaCount;  // 0..70
    // 50 rows of 36 blocks: ridge orientation 0..59 in steps of 3 degrees, or kNoOrientation.
    std::uint8_t orientation[kBlockCount];
    std::uint8_t x[kViewMaxMinutiae];          // crop x halved, 0..143
    std::uint8_t y[kViewMaxMinutiae];          // crop y halved, 0..199
    std::uint8_t direction[kViewMaxMinutiae];  // 0..23 in steps of 15 degrees
};

static_assert(sizeof(FeatureRecord) == 2014, "feature record layout changed");
static_assert(offsetof(FeatureRecord, orientation) == 4);
static_assert(offsetof(FeatureRecord, x) == 1804);

}  // namespace fpsdk
