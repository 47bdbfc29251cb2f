// The minutiae found on the skeleton, before filtering and export. Lives in work image 2.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {

inline constexpr int kMaxListedMinutiae = 470;

// Positions are crop coordinates (work column - 8, work row - 8); directions 0..24 in steps
// of 15 degrees, clockwise on the screen from the positive x axis (24 is 0). Whether an
// entry is an ending or a bifurcation is not kept.
struct MinutiaList {
    std::int16_t count;
    std::int16_t x[kMaxListedMinutiae];
    std::int16_t y[kMaxListedMinutiae];
    std::uint8_t direction[kMaxListedMinutiae];
    std::uint8_t valid[kMaxListedMinutiae];  // 1 valid, 0 removed by a filter
};

static_assert(sizeof(MinutiaList) <= static_cast<unsigned>(kWorkImageSize));

// Circular distance of two minutia directions (24 and 0 are 0 apart).
inline int DirectionDistance(int u, int v) {
    const int d = u > v ? u - v : v - u;
    return d < 24 - d ? d : 24 - d;
}

inline MinutiaList* AsMinutiaList(std::uint8_t* image) { return reinterpret_cast<MinutiaList*>(image); }

}  // namespace fpsdk
