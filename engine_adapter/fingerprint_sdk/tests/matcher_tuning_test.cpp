/*
 * Tests the global matcher tuning sets and the constant tables that the view matcher reads, plus
 * the busy counter on the context. Applying either tuning set must leave exactly that set's values
 * in gMatcherTuning, compared field by field. The rotation, distance and grid-cost tables are
 * checked against values computed from their geometric meaning. The busy tests install fake event
 * hooks that record the reset and set calls. Those tests check that only the outer enter and leave
 * touch the event, and that concurrent enter and leave pairs leave the count at 0.
 */
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/score_workspace.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"

namespace fpsdk {
namespace {

bool SameTuning(const MatcherTuning& a, const MatcherTuning& b) {
    // Compares field by field, using memcmp only on the arrays, so that padding bytes inside
    // MatcherTuning cannot affect the result.
    return a.minimumOverlapCells == b.minimumOverlapCells && a.costShift == b.costShift &&
           a.costMultiplier == b.costMultiplier && a.maximumAlignmentCost == b.maximumAlignmentCost &&
           std::memcmp(a.closenessWeights, b.closenessWeights, sizeof a.closenessWeights) == 0 &&
           std::memcmp(a.directionWeights, b.directionWeights, sizeof a.directionWeights) == 0 &&
           a.maximumPairingIterations == b.maximumPairingIterations && a.regionScoreDivisor == b.regionScoreDivisor &&
           a.rotationRetryLow == b.rotationRetryLow && a.rotationRetryHigh == b.rotationRetryHigh &&
           a.symmetricWindowLow == b.symmetricWindowLow && a.symmetricWindowHigh == b.symmetricWindowHigh &&
           a.symmetricNumerator == b.symmetricNumerator && a.symmetricDenominator == b.symmetricDenominator &&
           a.routineSet == b.routineSet && a.searchAlignment == b.searchAlignment && a.gridCost == b.gridCost &&
           a.combineMatchScore == b.combineMatchScore;
}

MatcherTuning Expected(std::uint32_t set) {
    if (set != 0) {
        // Initialisers follow the field order of MatcherTuning, and the last three are the
        // routines of set 1.
        return {106,
                6,
                1,
                245,
                {105, 105, 94, 73, 50, 30},
                {17, 14, 10, 7},
                8,
                79,
                10,
                430,
                60,
                430,
                19,
                48,
                1,
                SearchAlignmentSet1,
                GridCostSet1,
                CombineMatchScoreSet1};
    }
    // The values of set 0, in the same field order.
    return {106,
            6,
            1,
            250,
            {124, 122, 91, 68, 50, 38},
            {17, 14, 10, 7},
            8,
            80,
            65,
            400,
            130,
            400,
            2,
            5,
            0,
            SearchAlignmentSet0,
            GridCostSet0,
            CombineMatchScoreSet0};
}

// Each set is applied after the other, so no field of the earlier one may survive.
TEST(MatcherTuning, EitherSetAppliedAfterTheOtherLeavesExactlyItsValues) {
    // Each set is applied first once and second once, so both directions of the switch are
    // checked.
    for (std::uint32_t first : {0u, 1u}) {
        const std::uint32_t second = 1 - first;
        ApplyMatcherTuning(first);
        EXPECT_TRUE(SameTuning(gMatcherTuning, Expected(first))) << "set " << first;
        ApplyMatcherTuning(second);
        EXPECT_TRUE(SameTuning(gMatcherTuning, Expected(second))) << "set " << second;
    }
    ApplyMatcherTuning(7);  // any non-zero selector is set 1
    EXPECT_TRUE(SameTuning(gMatcherTuning, Expected(1)));
}

// Rotation steps are three-degree units of nine-degree steps.
static_assert([] {
    for (int step = -3; step <= 3; ++step)
        if (kRotationSteps[step + 3] != 3 * step) return false;
    return true;
}());

// The +-22 degree retry turns by the cosine and sine of 22 degrees, truncated to thousandths.
TEST(MatcherConstants, RetryRotationIsTwentyTwoDegrees) {
    const double a = 22.0 * std::acos(-1.0) / 180.0;
    // The static_cast truncates toward zero, so the constant is the thousandths that are never
    // rounded up.
    EXPECT_EQ(kRotate22Cosine, static_cast<int>(std::cos(a) * 1000.0));
    EXPECT_EQ(kRotate22Sine, static_cast<int>(std::sin(a) * 1000.0));
}

TEST(MatcherConstants, DistanceTableHoldsTheNearestIntegerToTheDistance) {
    for (int dy = 0; dy < 20; ++dy) {
        for (int dx = 0; dx < 20; ++dx) {
            // std::lround rounds halves away from zero. For example, dx = 1 and dy = 1 give 1.414,
            // which rounds to 1.
            EXPECT_EQ(kDistanceTable.entry[dy][dx], std::lround(std::hypot(dx, dy))) << "dx " << dx << " dy " << dy;
        }
    }
}

// A probe value p meets a flipped candidate value 59 - q: the entry must carry the circular
// orientation distance of p and q in its upper half and one counted pair in its lower half.
TEST(GridCostTable, ProbePlusFlippedCandidateGivesCircularDistanceAndOnePair) {
    for (int p = 0; p < 60; ++p) {
        for (int q = 0; q < 60; ++q) {
            const int diff = std::abs(p - q);
            // The circular distance wraps at 60. For example, p = 5 and q = 55 differ by 50, which
            // counts as 10, so the entry at index 9 is (10 << 16) + 1.
            const int expected = ((diff <= 30 ? diff : 60 - diff) << 16) + 1;
            EXPECT_EQ(gGridCostTable[p + (59 - q)], expected) << "p " << p << " q " << q;
        }
    }
    // Any sum with an empty cell (119) is at least 119 and counts nothing.
    for (int i = 119; i < kGridCostTableEntries; ++i) EXPECT_EQ(gGridCostTable[i], 0) << i;
}

TEST(ResetGridCache, EmptiesBothEntries) {
    auto ws = std::make_unique<ScoreWorkspace>();
    // Filling the workspace with 0x5A first means every byte checked below must have been written
    // by the reset.
    std::memset(ws.get(), 0x5A, sizeof(ScoreWorkspace));
    ResetGridCache(*ws);
    EXPECT_EQ(ws->nextSlot, 0);
    for (const auto& key : ws->keyGrids) {
        for (std::uint8_t b : key) ASSERT_EQ(b, 0);
    }
    const auto* sets = reinterpret_cast<const std::uint8_t*>(ws->sets);
    // Every byte of every slot set, not only the first, must hold the empty cell.
    for (std::size_t i = 0; i < sizeof(ws->sets); ++i) ASSERT_EQ(sets[i], kEmptyCell) << i;
}

// Fake event: records the calls in order.
std::vector<char> g_eventCalls;
void FakeReset(void*) { g_eventCalls.push_back('r'); }
void FakeSet(void*) { g_eventCalls.push_back('s'); }

class BusyCount : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are installed and the record cleared before each test, and TearDown removes
        // the hooks so they do not leak into other suites.
        SetBusyEventHooks({FakeReset, FakeSet});
        g_eventCalls.clear();
        std::memset(&ctx_, 0, sizeof ctx_);
    }
    void TearDown() override { SetBusyEventHooks({nullptr, nullptr}); }
    MatcherContext ctx_;
    int event_ = 0;
};

TEST_F(BusyCount, WithoutAnEventOnlyCounts) {
    // With a null busyEvent, enter and leave return 0 and adjust the count without calling either
    // hook.
    EXPECT_EQ(EnterBusy(&ctx_), 0);
    EXPECT_EQ(ctx_.busyCount, 1);
    EXPECT_EQ(LeaveBusy(&ctx_), 0);
    EXPECT_EQ(ctx_.busyCount, 0);
    EXPECT_TRUE(g_eventCalls.empty());
}

TEST_F(BusyCount, OnlyTheOuterTransitionsTouchTheEvent) {
    ctx_.busyEvent = &event_;
    EnterBusy(&ctx_);
    EnterBusy(&ctx_);
    LeaveBusy(&ctx_);
    // The event is reset only on the move from 0 to 1, and set again only on the move from 1 back
    // to 0.
    EXPECT_EQ(g_eventCalls, std::vector<char>({'r'}));  // still reset after the inner leave
    LeaveBusy(&ctx_);
    EXPECT_EQ(g_eventCalls, std::vector<char>({'r', 's'}));
    EXPECT_EQ(ctx_.busyCount, 0);
}

TEST_F(BusyCount, StaysExactUnderConcurrentPairs) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            // Four threads each make 20,000 enter and leave pairs. The count ends at 0 only if no
            // increment or decrement is lost to a race.
            for (int i = 0; i < 20000; ++i) {
                EnterBusy(&ctx_);
                LeaveBusy(&ctx_);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ctx_.busyCount, 0);
}

}  // namespace
}  // namespace fpsdk
