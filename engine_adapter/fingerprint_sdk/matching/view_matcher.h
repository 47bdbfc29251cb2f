// The view matcher: aligns the orientation grids of two views by a coarse-to-fine search over
// shift and rotation, pairs their minutiae under that alignment and turns both into a score
// from 0 (different fingers) to 1000. Which variants run is decided by the tuning set in force.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/score_workspace.h"

namespace fpsdk {

struct AlignmentResult {
    std::uint16_t overlapCells;    // cell pairs counted at the best placement
    std::int16_t cost;             // grid cost of the best placement, 2000 before any
    std::int16_t dx;               // shift in grid columns
    std::int16_t dy;               // shift in grid rows
    std::int16_t rotationStep;     // -3..3, index + 3 into kRotationSteps
    std::uint16_t regionScoreSum;  // set by the pairing
    std::uint16_t closePairCount;
    std::uint16_t commonMinutiae;
};

// Score of A against B and, when that lies inside the set's symmetric window, of B against A
// as well, combined. The main entry.
std::int16_t ScoreViews(ScoreWorkspace& workspace, const std::uint8_t* viewA, const std::uint8_t* viewB,
                        MatcherContext& context);

// Score of A moved onto B, with the +-22 degree retries of B inside the retry window. Makes
// A's rotated grids the current set, from the cache when its grid is there.
int ScoreViewOneWay(ScoreWorkspace& workspace, const std::uint8_t* viewA, const std::uint8_t* viewB,
                    MatcherContext& context);

// One alignment and pairing; the workspace's current set must be A's.
int ScoreAligned(ScoreWorkspace& workspace, const std::uint8_t* viewA, const std::uint8_t* viewB,
                 MatcherContext& context);

// The routines of the tuning set in force.
void SearchAlignment(AlignmentResult& result, const RotatedGridSet& set, const std::uint8_t* probeGrid);
int GridCost(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells);
int CombineMatchScore(const AlignmentResult& result, int countA, int countB);

// The variants. GridCost compares probe row r, column c with slot row r - dy, grid column
// c - dx; fewer counted pairs than the minimum overlap cost 6000.
void SearchAlignmentSet1(AlignmentResult& result, const RotatedGridSet& set, const std::uint8_t* probeGrid);
void SearchAlignmentSet0(AlignmentResult& result, const RotatedGridSet& set, const std::uint8_t* probeGrid);
int GridCostSet1(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells);
int GridCostSet0(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy, std::uint32_t* cells);
int CombineMatchScoreSet1(const AlignmentResult& result, int countA, int countB);
int CombineMatchScoreSet0(const AlignmentResult& result, int countA, int countB);

// How identification and the enrollment merge score a pair of views. The SDK uses the
// matcher; tests of those rules put a scripted scorer in its place.
class ViewScorer {
public:
    virtual int Score(MatcherContext& context, const std::uint8_t* viewA, const std::uint8_t* viewB) = 0;

protected:
    ~ViewScorer() = default;
};

// ScoreViews on the context's own workspace.
ViewScorer& MatcherViewScorer();

}  // namespace fpsdk
