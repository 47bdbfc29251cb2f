#include "engine_adapter/fingerprint_sdk/matcher_context.h"

#include <cstring>

#include "engine_adapter/fingerprint_sdk/far_tables.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {
namespace {

constexpr std::size_t RoundUp(std::size_t v, std::size_t m) { return (v + m - 1) / m * m; }

// Block layout: the context record, the work area, then the view arrays. The arrays sit at
// the end of the block so the work area takes whatever the record leaves.
constexpr std::size_t kViewArrayBytes = kViewRecordBytes * kContextViews;
constexpr std::size_t kTailBytes = 2 * kViewArrayBytes                  // candidate, enrollment views
                                   + 4 * kContextViews                  // view order
                                   + 4 * kContextViews                  // mean scores
                                   + 4 * kContextViews * kContextViews  // cost matrix
                                   + 4                                  // spare
                                   + sizeof(SpanningEdge) * (kContextViews - 1) + sizeof(TreeVertex) * kContextViews;
constexpr std::size_t kCandidateViewsOffset = (kContextBlockBytes - kTailBytes) / 8 * 8;
constexpr std::size_t kEnrollmentViewsOffset = kCandidateViewsOffset + kViewArrayBytes;
constexpr std::size_t kViewOrderOffset = RoundUp(kEnrollmentViewsOffset + kViewArrayBytes, 4);
constexpr std::size_t kMeanScoresOffset = kViewOrderOffset + 4 * kContextViews;
constexpr std::size_t kCostMatrixOffset = kMeanScoresOffset + 4 * kContextViews;
constexpr std::size_t kSpanningEdgesOffset = kCostMatrixOffset + 4 * kContextViews * kContextViews + 4;
constexpr std::size_t kTreeWorkOffset = kSpanningEdgesOffset + sizeof(SpanningEdge) * (kContextViews - 1);
constexpr std::size_t kWorkAreaOffset = RoundUp(sizeof(MatcherContext), 16);

static_assert(kTreeWorkOffset + sizeof(TreeVertex) * kContextViews <= kContextBlockBytes);
static_assert(sizeof(EdgeRatio) * (kContextViews - 1) <= sizeof(TreeVertex) * kContextViews);
static_assert(kWorkAreaOffset + kWorkAreaSize <= kCandidateViewsOffset,
              "the context record has outgrown its share of the block");

}  // namespace

SdkResult CreateMatcherContext(MatcherContext** out) {
    if (!out) return kSdkBadArgument;

    auto* block = static_cast<std::uint8_t*>(SdkAlloc(static_cast<std::uint32_t>(kContextBlockBytes)));
    // The active table is shared: a creation that fails must leave it to the other contexts.
    if (!block) return kSdkOutOfMemory;
    SetActiveFarScoreTable(1);

    std::memset(block, 0, sizeof(MatcherContext));
    auto* ctx = reinterpret_cast<MatcherContext*>(block);
    ctx->maxViews = 5;
    ctx->workArea = block + kWorkAreaOffset;
    ctx->workAreaSize = static_cast<std::uint32_t>(kCandidateViewsOffset - kWorkAreaOffset);
    ctx->candidateViews = block + kCandidateViewsOffset;
    ctx->enrollmentViews = block + kEnrollmentViewsOffset;
    ctx->viewOrder = reinterpret_cast<std::int32_t*>(block + kViewOrderOffset);
    ctx->meanScores = reinterpret_cast<std::int32_t*>(block + kMeanScoresOffset);
    ctx->costMatrix = reinterpret_cast<std::int32_t*>(block + kCostMatrixOffset);
    ctx->spanningEdges = reinterpret_cast<SpanningEdge*>(block + kSpanningEdgesOffset);
    ctx->treeWork = reinterpret_cast<TreeVertex*>(block + kTreeWorkOffset);
    ctx->edgeRatios = reinterpret_cast<EdgeRatio*>(block + kTreeWorkOffset);
    ctx->reservedValue = 0;
    ResetGridCache(ctx->scoreWorkspace);
    ctx->profileNumber = 3;
    ctx->secondProfileNumber = 2;
    ctx->firstProfileNumber = 3;
    ctx->thresholdByScore = 1;

    SelectTuningProfile(ctx, 2);

    ctx->openContext = 0;
    ctx->newestFirst = 0;
    ctx->tooFewFlag = 0;
    ctx->minimumMinutiae = 4;
    ctx->minimumPairingCount = 4;
    ctx->lastShortCount = 0;
    *out = ctx;
    return kSdkOk;
}

void FreeMatcherContext(MatcherContext* context) {
    if (!context) return;
    SdkFree(context->scannerImageBuffer);
    context->scannerImageBuffer = nullptr;
    // A device outlives the removal of its table (parameter 4 = 0), so destroy it through the
    // built-in table then, rather than leak it.
    const ScannerAccessTable* table = context->scannerAccess;
    if (!table && context->scannerDevice) table = BuiltInScannerAccess();
    if (table && table->destroy) table->destroy(&context->scannerDevice);
    SdkFree(context);
}

}  // namespace fpsdk
