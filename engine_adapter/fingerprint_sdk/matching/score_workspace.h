// The matcher's per-context state: a two-entry cache of the seven rotated copies of a view's
// orientation grid, so a probe scored against many stored views is rotated once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

inline constexpr int kRotatedSlots = 7;  // rotation steps -3..3, slot = step + 3
inline constexpr int kRotatedSlotRows = kViewGridHeight;
// A margin of one grid width on each side of the grid columns.
inline constexpr int kRotatedSlotRowBytes = 3 * kViewGridWidth;  // 54
inline constexpr int kRotatedSlotDataColumn = kViewGridWidth;
inline constexpr std::size_t kRotatedSlotBytes = kRotatedSlotRows * kRotatedSlotRowBytes;  // 1,350
inline constexpr int kGridCacheEntries = 2;

// Seven slots of 25 rows x 54 bytes; cell values are stored flipped (59 - v), 119 when empty.
struct RotatedGridSet {
    std::uint8_t slots[kRotatedSlots][kRotatedSlotRows][kRotatedSlotRowBytes];
};
static_assert(sizeof(RotatedGridSet) == 9450);

// Lives inside MatcherContext, whose block size is fixed: there is room for only a few more
// bytes here, so keep scratch views in local records.
struct ScoreWorkspace {
    std::int32_t nextSlot;                                     // cache slot filled on the next miss
    std::uint8_t keyGrids[kGridCacheEntries][kViewGridCells];  // grid of the view cached in each slot
    RotatedGridSet sets[kGridCacheEntries];
    RotatedGridSet* currentSet;  // set of the view being scored as A
};

}  // namespace fpsdk
