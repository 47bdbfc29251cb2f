// The matcher's tuning sets, its fixed constants, the grid cost table, the per-context grid
// cache reset and the busy count. The set in force is process-wide: every context shares it.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

struct MatcherContext;
struct ScoreWorkspace;
struct AlignmentResult;
struct RotatedGridSet;

struct MatcherTuning {
    std::uint32_t minimumOverlapCells;  // GridCost: fewer counted cell pairs cost 6000
    std::int32_t costShift;             // GridCost: cost = (sum << shift) * multiplier / cells
    std::uint32_t costMultiplier;
    std::int32_t maximumAlignmentCost;  // ScoreAligned gate, both score formulas
    std::uint8_t closenessWeights[6];   // PairRegion, by pair distance 0..5
    std::int32_t directionWeights[4];   // PairRegion, by direction difference 0..3
    std::int16_t maximumPairingIterations;
    std::int32_t regionScoreDivisor;
    std::int32_t rotationRetryLow;  // ScoreViewOneWay: the +-22 degree retries run inside
    std::int32_t rotationRetryHigh;
    std::int32_t symmetricWindowLow;  // ScoreViews: the reverse comparison runs inside
    std::int32_t symmetricWindowHigh;
    std::int32_t symmetricNumerator;
    std::int32_t symmetricDenominator;
    // Which variant of the alignment search, grid cost and final score formula the matcher
    // calls: 1 the set-1 routines, 0 the set-0 routines.
    std::uint32_t routineSet;
    // The routines of the set (view_matcher.h), called through here.
    void (*searchAlignment)(AlignmentResult& result, const RotatedGridSet& set,
                            const std::uint8_t* probeGrid) = nullptr;
    int (*gridCost)(const std::uint8_t* slot, const std::uint8_t* probeGrid, int dx, int dy,
                    std::uint32_t* cells) = nullptr;
    int (*combineMatchScore)(const AlignmentResult& result, int countA, int countB) = nullptr;
};

// All zero until the first ApplyMatcherTuning; context creation always applies a set.
extern MatcherTuning gMatcherTuning;

// Non-zero applies set 1 (modes 2, 3), 0 applies set 0 (mode 1); every field is written.
void ApplyMatcherTuning(std::uint32_t set);

// Fixed matcher constants.
inline constexpr std::int32_t kRotationSteps[7] = {-9, -6, -3, 0, 3, 6, 9};  // index step + 3, units of 3 degrees
inline constexpr std::int16_t kRegionSplitThreshold = 8;
inline constexpr std::int16_t kPairingDistanceLimit = 14;
inline constexpr std::int16_t kClosePairLimit = 6;
inline constexpr std::int16_t kDirectionTolerance = 3;
inline constexpr std::int32_t kRotate22Cosine = 927;  // x 1000
inline constexpr std::int32_t kRotate22Sine = 374;    // x 1000
inline constexpr std::int32_t kRotationCentreX = 76;
inline constexpr std::int32_t kRotationCentreY = 100;

// DistanceTable[dy][dx]: the integer nearest to sqrt(dx^2 + dy^2).
struct DistanceTableData {
    std::int16_t entry[20][20];
};
constexpr DistanceTableData MakeDistanceTable() {
    DistanceTableData t{};
    for (int dy = 0; dy < 20; ++dy) {
        for (int dx = 0; dx < 20; ++dx) {
            // k is nearest to sqrt(s) when (2k - 1)^2 <= 4s < (2k + 1)^2; 4s is even, so never a tie.
            const int s4 = 4 * (dx * dx + dy * dy);
            int k = 0;
            while ((2 * k + 1) * (2 * k + 1) <= s4) ++k;
            t.entry[dy][dx] = static_cast<std::int16_t>(k);
        }
    }
    return t;
}
inline constexpr DistanceTableData kDistanceTable = MakeDistanceTable();

// Indexed by a probe cell value plus a flipped candidate cell value (0..238): entry i < 119 is
// (orientation distance << 16) + 1, so one 32-bit sum counts distance and pairs; the rest 0.
// Built at compile time: filling it at run time needed a once-guard whose own allocation
// aborts the process when memory runs out.
inline constexpr int kGridCostTableEntries = 2 * kEmptyCell + 1;  // 239
struct GridCostTableData {
    std::int32_t entry[kGridCostTableEntries];
    constexpr std::int32_t operator[](int i) const { return entry[i]; }
};
constexpr GridCostTableData MakeGridCostTable() {
    GridCostTableData t{};
    for (int i = 0; i < kEmptyCell; ++i) {
        const int c = i > 59 ? i - 59 : 59 - i;
        const int d = c <= 30 ? c : 60 - c;
        t.entry[i] = (d << 16) + 1;
    }
    return t;
}
inline constexpr GridCostTableData gGridCostTable = MakeGridCostTable();

// Empties both cache entries: sets all 119, key grids 0, next slot 0.
void ResetGridCache(ScoreWorkspace& workspace);

// The busy count of identification runs on a context. The optional busy event is signalled
// through these hooks; the Windows side installs ResetEvent/SetEvent, tests their fakes.
struct BusyEventHooks {
    void (*reset)(void* event);
    void (*set)(void* event);
};
void SetBusyEventHooks(const BusyEventHooks& hooks);

// Both always return 0.
std::int32_t EnterBusy(MatcherContext* context);
std::int32_t LeaveBusy(MatcherContext* context);

// Busy for the life of the scope, so that every way out of it, a new early return
// included, leaves the context.
class BusyScope {
public:
    explicit BusyScope(MatcherContext* context) : context_(context) { EnterBusy(context_); }
    ~BusyScope() { LeaveBusy(context_); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MatcherContext* context_;
};

}  // namespace fpsdk
