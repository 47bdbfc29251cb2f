// The second stage of a view comparison: A's minutiae moved by the grid alignment, split into
// up to four regions and paired with B's by a nearest-partner search that re-centres each
// region after every pass.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"

namespace fpsdk {

inline constexpr int kMaxRegionMinutiae = 50;
inline constexpr int kMaxRegions = 4;

struct MatchRegion {
    std::int16_t regionScore;
    std::int16_t closePairs;
    std::int16_t count;  // 0..50
    std::int16_t x[kMaxRegionMinutiae];
    std::int16_t y[kMaxRegionMinutiae];
    std::int16_t direction[kMaxRegionMinutiae];
};

// An area of the minutia plane, bounds included.
struct RegionBox {
    int x0;
    int x1;
    int y0;
    int y1;
};

struct BoxCount {
    int count;
    int meanX;  // truncated; 0 for an empty box
    int meanY;
};

// Empties the outer rows and columns and every cell with an empty 3 x 3 neighbour, then drops
// the minutiae on cells that became empty. In place on a 666-byte view.
void TrimView(std::uint8_t* view);

// `out` := `view` rotated by the result's step and shifted by its dx, dy (in grid cells, eight
// minutia units each); minutiae that leave the area or land on an empty cell are dropped.
void TransformView(const std::uint8_t* view, const AlignmentResult& result, std::uint8_t* out);

// destination cell (r, c) := source cell (r - dy, c - dx), empty where that lies outside.
void ShiftGrid(const std::uint8_t* source, std::uint8_t* destination, int dx, int dy);

// Minutiae of `view` whose cell is non-empty both in the view's own grid and in `otherGrid`.
std::uint16_t CountInCommonArea(const std::uint8_t* view, const std::uint8_t* otherGrid);

BoxCount CountInBox(const std::uint8_t* view, const RegionBox& box);

// Copies the minutiae inside `box`, in view order, into `region`, at most 50.
void FillRegion(const std::uint8_t* view, MatchRegion& region, const RegionBox& box);

// Splits the minutiae of `view` into 1..4 regions (upper before lower, left before right) and
// returns how many were filled.
int SplitRegions(const std::uint8_t* view, MatchRegion* regions);

// Pairs the region's minutiae with those of view B; fills region score and close pairs.
void PairRegion(MatchRegion& region, const std::uint8_t* viewB);

// Fills the pairing figures of `result` for the trimmed copy of A against B. Too few
// minutiae leave them 0 and record the count and the too-few flag in the context.
void PairMinutiae(AlignmentResult& result, const std::uint8_t* trimmedA, const std::uint8_t* viewB,
                  MatcherContext& context);

}  // namespace fpsdk
