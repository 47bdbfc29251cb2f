// Minutiae on the thinned ridge image: spur removal, end erosion, and the endings and
// bifurcations collected into the MinutiaList with their directions.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/minutia_list.h"
#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {

struct ExtractionTuning;

inline constexpr int kMaxEndingCandidates = 4000;
inline constexpr int kMaxBifurcationCandidates = 2000;

// Ending and bifurcation positions (work positions); lives in work image 1.
struct CandidateLists {
    std::int32_t endingCount;
    std::int32_t bifurcationCount;
    std::int32_t endings[kMaxEndingCandidates];
    std::int32_t bifurcations[kMaxBifurcationCandidates];
};
static_assert(sizeof(CandidateLists) <= static_cast<unsigned>(kWorkImageSize));
inline CandidateLists* AsCandidateLists(std::uint8_t* image) { return reinterpret_cast<CandidateLists*>(image); }

// Path list: per traced path its length and its positions, closed by -1. Lives in work
// image 2 before the MinutiaList replaces it.
inline constexpr int kMaxPathEntries = 31576;
inline constexpr std::int32_t kPathListEnd = -1;

// Lines end on pixels whose set neighbours form one arc of 1 to 3 around them.
bool IsLineEndMask(int mask);
bool IsEndingMask(int mask);       // exactly one set neighbour
bool IsBifurcationMask(int mask);  // three set neighbours, no two adjacent on the ring

// Set pixels of rows 8..407 with one set neighbour become ending candidates, with three or
// more bifurcation candidates (the first 4,000 and 2,000).
void FindCandidates(const std::uint8_t* image, CandidateLists& lists);
// Deletes every bifurcation candidate, so that the lines meeting there fall apart.
void ClearBifurcationCandidates(std::uint8_t* image, const CandidateLists& lists);
// From each ending candidate, deletes and records the line up to its free end.
void TraceEndingPaths(std::uint8_t* image, const CandidateLists& lists, std::int32_t* paths);
// Puts back the bifurcation candidates and every traced path longer than 6 pixels, then
// ErodeLineEnds.
void RestoreLongPaths(std::uint8_t* image, const CandidateLists& lists, const std::int32_t* paths);
// One parallel pass over the crop: every line-end pixel is deleted.
void ErodeLineEnds(std::uint8_t* image);

// Follows a ridge from `start` for up to TraceSteps pixels; the start pixel ends deleted,
// the others as they were. Returns the position reached, or 0 for a trace shorter than
// MinTraceSteps.
int TraceRidge(std::uint8_t* image, int start, const ExtractionTuning& tuning);

// Collects the bifurcations (first) and endings of the skeleton into `list`; `lists` is
// scratch for the new candidate lists.
void CollectMinutiae(std::uint8_t* image, CandidateLists& lists, MinutiaList& list, const ExtractionTuning& tuning);

// Direction 0..24 from work position p to q, both at most 10 columns and rows apart.
int DirectionBetween(int p, int q);
// Direction 0..24 of the offset (dx, dy); a literal table for |dx|, |dy| <= 10.
int DirectionOfOffset(int dx, int dy);
// Mean of the two closest of three branch directions, 0..23.
int BifurcationDirection(int a, int b, int c);

}  // namespace fpsdk
