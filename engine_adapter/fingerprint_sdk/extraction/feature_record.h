// What one extraction carries from stage to stage; owned by the entry for one call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {

inline constexpr std::uint8_t kNoOrientation = 119;  // block without a ridge orientation
inline constexpr int kMaxViewMinutiae = 70;

struct FeatureRecord {
    std::uint8_t quality;       // 0..100
    std::uint8_t gridWidth;     // always 36
    std::uint8_t gridHeight;    // always 50
    std::uint8_t minutiaCount;  // 0..70
    // 50 rows of 36 blocks: ridge orientation 0..59 in steps of 3 degrees, or kNoOrientation.
    std::uint8_t orientation[kBlockCount];
    std::uint8_t x[kMaxViewMinutiae];          // crop x halved, 0..143
    std::uint8_t y[kMaxViewMinutiae];          // crop y halved, 0..199
    std::uint8_t direction[kMaxViewMinutiae];  // 0..23 in steps of 15 degrees
};

static_assert(sizeof(FeatureRecord) == 2014, "feature record layout changed");
static_assert(offsetof(FeatureRecord, orientation) == 4);
static_assert(offsetof(FeatureRecord, x) == 1804);

}  // namespace fpsdk
