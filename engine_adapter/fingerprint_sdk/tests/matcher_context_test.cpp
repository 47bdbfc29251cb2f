/*
 * Tests creation and release of the matcher context, which lives in a single allocated block
 * holding the context record followed by its work area and per-view arrays. The allocation hooks
 * count live blocks and can force an allocation to fail, so the tests can show that a failed
 * creation changes nothing and that freeing returns the one block. A fresh context must start in
 * mode 2 with the listed defaults and must install mode 2's matcher tuning, extraction tuning and
 * FAR table globally. The layout test checks that each area lies inside the block, follows the
 * previous one without overlap and is aligned for its element type.
 */
#include "engine_adapter/fingerprint_sdk/matcher_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/far_tables.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"

namespace fpsdk {
namespace {

// The block size follows the view count.
static_assert(ContextBlockBytes(10) == 554378u);
// kContextBlockBytes must be the block size computed for 10 views.
static_assert(kContextBlockBytes == 554378u);

TEST(CreateMatcherContext, NullOutIsRefused) { EXPECT_EQ(CreateMatcherContext(nullptr), kSdkBadArgument); }

TEST(CreateMatcherContext, FailedAllocationGivesTwoAndLeaksNothing) {
    const long live = testing::LiveSdkAllocations();
    MatcherContext untouched{};
    MatcherContext* ctx = &untouched;
    // The FAR table is set to set 0 first, so the check below can show that the failed creation
    // did not install set 1.
    SetActiveFarScoreTable(0);  // as a context in mode 1 leaves it
    // Makes the first allocation fail, the block itself, before any field is set.
    testing::FailSdkAllocationAt(1);
    EXPECT_EQ(CreateMatcherContext(&ctx), kSdkOutOfMemory);
    // On failure the out pointer keeps its old value rather than being cleared.
    EXPECT_EQ(ctx, &untouched);
    EXPECT_EQ(testing::LiveSdkAllocations(), live);
    EXPECT_EQ(gActiveFarScoreTable, &kFarScoreTableSet0);
    // Restores the set-1 table that the later tests expect.
    SetActiveFarScoreTable(1);
}

class FreshContext : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMatcherContext(&ctx_), kSdkOk); }
    void TearDown() override { FreeMatcherContext(ctx_); }
    MatcherContext* ctx_ = nullptr;
};

TEST_F(FreshContext, StartsInModeTwoWithTheDefaults) {
    const MatcherContext& c = *ctx_;
    EXPECT_EQ(c.busyEvent, nullptr);
    EXPECT_EQ(c.busyCount, 0);
    EXPECT_EQ(c.scannerAccess, nullptr);
    EXPECT_EQ(c.scannerDevice, nullptr);
    EXPECT_EQ(c.scannerImageBuffer, nullptr);
    EXPECT_EQ(c.frameWidth, 0u);
    EXPECT_EQ(c.frameHeight, 0u);
    EXPECT_EQ(c.frameSize, 0u);
    EXPECT_EQ(c.maxViews, 5u);
    EXPECT_EQ(c.enrollmentViewCount, 0u);
    EXPECT_EQ(c.enrollmentOutput, nullptr);
    EXPECT_EQ(c.candidateViewCount, 0u);
    EXPECT_EQ(c.mode, 2u);
    EXPECT_EQ(c.profileNumber, 3u);
    EXPECT_EQ(c.firstProfileNumber, 3u);
    EXPECT_EQ(c.secondProfileNumber, 2u);
    EXPECT_EQ(c.thresholdByScore, 1u);
    EXPECT_EQ(c.scoreThreshold, 0u);
    EXPECT_EQ(c.far, 471108348u);  // the first row of the set-1 table
    EXPECT_EQ(c.pairLoaded, 0u);
    EXPECT_EQ(c.openContext, 0u);
    EXPECT_EQ(c.newestFirst, 0u);
    EXPECT_EQ(c.minimumMinutiae, 4u);
    EXPECT_EQ(c.minimumPairingCount, 4);
    EXPECT_EQ(c.lastShortCount, 0);
    EXPECT_EQ(c.tooFewFlag, 0);
    EXPECT_EQ(c.scoreWorkspace.nextSlot, 0);
    // The last byte of the last slot of the score workspace holds the empty cell, so the whole
    // workspace was reset at creation.
    EXPECT_EQ(c.scoreWorkspace.sets[1].slots[6][kRotatedSlotRows - 1][kRotatedSlotRowBytes - 1], kEmptyCell);
    // Creation installs mode 2's sets.
    EXPECT_EQ(gMatcherTuning.routineSet, 1u);
    EXPECT_EQ(gMatcherTuning.maximumAlignmentCost, 245);
    EXPECT_EQ(gExtractionTuning.SmoothKernelSize, 3);
    EXPECT_EQ(gActiveFarScoreTable, &kFarScoreTableSet1);
    EXPECT_EQ(gGridCostTable[59], 1);
}

// Every area of the block lies inside it, apart from the others, aligned for its elements.
TEST_F(FreshContext, AreasLieInsideTheBlockWithoutOverlap) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(ctx_);
    struct Area {
        const void* start;
        std::size_t bytes;
        std::size_t align;
    };
    // Listed in block order: each area must end at or before the start of the next one.
    const Area areas[] = {
        {ctx_, sizeof(MatcherContext), 8},
        {ctx_->workArea, ctx_->workAreaSize, 4},
        {ctx_->candidateViews, kViewRecordBytes * kContextViews, 1},
        {ctx_->enrollmentViews, kViewRecordBytes * kContextViews, 1},
        {ctx_->viewOrder, 4 * kContextViews, 4},
        {ctx_->meanScores, 4 * kContextViews, 4},
        {ctx_->costMatrix, 4 * kContextViews * kContextViews, 4},
        {ctx_->spanningEdges, sizeof(SpanningEdge) * (kContextViews - 1), 4},
        {ctx_->treeWork, sizeof(TreeVertex) * kContextViews, 4},
    };
    EXPECT_GE(ctx_->workAreaSize, kWorkAreaSize);
    // edgeRatios and treeWork share the same storage.
    EXPECT_EQ(static_cast<const void*>(ctx_->edgeRatios), static_cast<const void*>(ctx_->treeWork));
    for (std::size_t i = 0; i < std::size(areas); ++i) {
        const auto* s = static_cast<const std::uint8_t*>(areas[i].start);
        EXPECT_GE(s, base) << i;
        EXPECT_LE(s + areas[i].bytes, base + kContextBlockBytes) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s) % areas[i].align, 0u) << i;
        if (i + 1 < std::size(areas)) {
            EXPECT_LE(s + areas[i].bytes, static_cast<const std::uint8_t*>(areas[i + 1].start)) << i;
        }
    }
    // The whole work area and every array can be written (a sanitizer build checks the bounds).
    std::memset(ctx_->workArea, 0xA5, ctx_->workAreaSize);
    std::memset(ctx_->candidateViews, 0, kViewRecordBytes * kContextViews);
    std::memset(ctx_->treeWork, 0, sizeof(TreeVertex) * kContextViews);
    // The record's fields survive a write over the whole work area.
    EXPECT_EQ(ctx_->maxViews, 5u);  // the work area does not reach the record
}

TEST(FreeMatcherContext, NullIsIgnoredAndEveryBlockIsReturned) {
    // A null context is accepted and nothing happens.
    FreeMatcherContext(nullptr);
    const long live = testing::LiveSdkAllocations();
    MatcherContext* ctx = nullptr;
    ASSERT_EQ(CreateMatcherContext(&ctx), kSdkOk);
    // Creation makes exactly one allocation, and freeing returns it.
    EXPECT_EQ(testing::LiveSdkAllocations(), live + 1);
    FreeMatcherContext(ctx);
    EXPECT_EQ(testing::LiveSdkAllocations(), live);
}

}  // namespace
}  // namespace fpsdk
