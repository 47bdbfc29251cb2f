/*
 * Holds the two fixed tuning sets and copies one of them whole into the process-wide
 * gMatcherTuning, which the matcher reads on every call. It also empties a workspace's grid cache
 * and keeps each context's busy count. When that count rises from zero or falls back to zero, it
 * calls the installed busy-event hooks. The hooks default to a call that does nothing, so
 * EnterBusy and LeaveBusy never call through a null pointer.
 */
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"

#include <atomic>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/score_workspace.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {
namespace {

// Set 1 differs from set 0 in several fields: the alignment cost gate, the closeness weights, the
// region divisor, the rotation retry and symmetric windows, the symmetric ratio (19/48 against
// 2/5) and its routines.
const MatcherTuning kMatcherTuningSet1 = {
    /*minimumOverlapCells*/ 106,
    /*costShift*/ 6,
    /*costMultiplier*/ 1,
    /*maximumAlignmentCost*/ 245,
    /*closenessWeights*/ {105, 105, 94, 73, 50, 30},
    /*directionWeights*/ {17, 14, 10, 7},
    /*maximumPairingIterations*/ 8,
    /*regionScoreDivisor*/ 79,
    /*rotationRetryLow*/ 10,
    /*rotationRetryHigh*/ 430,
    /*symmetricWindowLow*/ 60,
    /*symmetricWindowHigh*/ 430,
    /*symmetricNumerator*/ 19,
    /*symmetricDenominator*/ 48,
    /*routineSet*/ 1,
    SearchAlignmentSet1,
    GridCostSet1,
    CombineMatchScoreSet1,
};

const MatcherTuning kMatcherTuningSet0 = {
    /*minimumOverlapCells*/ 106,
    /*costShift*/ 6,
    /*costMultiplier*/ 1,
    /*maximumAlignmentCost*/ 250,
    /*closenessWeights*/ {124, 122, 91, 68, 50, 38},
    /*directionWeights*/ {17, 14, 10, 7},
    /*maximumPairingIterations*/ 8,
    /*regionScoreDivisor*/ 80,
    /*rotationRetryLow*/ 65,
    /*rotationRetryHigh*/ 400,
    /*symmetricWindowLow*/ 130,
    /*symmetricWindowHigh*/ 400,
    /*symmetricNumerator*/ 2,
    /*symmetricDenominator*/ 5,
    /*routineSet*/ 0,
    SearchAlignmentSet0,
    GridCostSet0,
    CombineMatchScoreSet0,
};

// Stands in for any hook that is left unset.
void NoEventCall(void*) {}
BusyEventHooks g_busyHooks = {NoEventCall, NoEventCall};

}  // namespace

MatcherTuning gMatcherTuning = {};

// The whole struct is assigned, routine pointers included; any non-zero value, 2 or 3 for example,
// selects set 1.
void ApplyMatcherTuning(std::uint32_t set) { gMatcherTuning = set != 0 ? kMatcherTuningSet1 : kMatcherTuningSet0; }

void ResetGridCache(ScoreWorkspace& workspace) {
    // memset writes bytes, so every byte of both sets becomes kEmptyCell and every cell then reads
    // as empty.
    std::memset(workspace.sets, kEmptyCell, sizeof(workspace.sets));
    std::memset(workspace.keyGrids, 0, sizeof(workspace.keyGrids));
    workspace.nextSlot = 0;
}

void SetBusyEventHooks(const BusyEventHooks& hooks) {
    // A null hook falls back to NoEventCall, so passing an all-null BusyEventHooks restores the
    // defaults.
    g_busyHooks.reset = hooks.reset ? hooks.reset : NoEventCall;
    g_busyHooks.set = hooks.set ? hooks.set : NoEventCall;
}

std::int32_t EnterBusy(MatcherContext* context) {
    std::atomic_ref<std::int32_t> count(context->busyCount);
    // fetch_add returns the old count, so adding 1 gives the new one. Only the step from 0 to 1
    // resets the event, which means nested or overlapping runs reset it just once.
    if (count.fetch_add(1) + 1 == 1 && context->busyEvent) g_busyHooks.reset(context->busyEvent);
    return 0;
}

std::int32_t LeaveBusy(MatcherContext* context) {
    std::atomic_ref<std::int32_t> count(context->busyCount);
    // Only the step from 1 to 0 sets the event again, signalling that no run is left on the
    // context.
    if (count.fetch_sub(1) - 1 == 0 && context->busyEvent) g_busyHooks.set(context->busyEvent);
    return 0;
}

}  // namespace fpsdk
