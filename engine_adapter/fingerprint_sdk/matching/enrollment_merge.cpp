/*
 * Collects single views into the context one call at a time, then merges them into one enrollment
 * template. Once the count reaches the maximum, each view is scored against every other, and the
 * resulting costs fill the context's matrix for the consistency check. The views are then sorted
 * by mean score, and the lowest mean decides how many are kept and the quality. AddEnrollmentView
 * carries the open enrollment between calls in the context: its output descriptor, its maximum
 * views and the count so far. The last call runs MergeEnrollmentViews, whose scoring goes through
 * the ViewScorer passed in.
 */
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine_adapter/fingerprint_sdk/matching/enrollment_consistency.h"

namespace fpsdk {

namespace {

// Cost = 3001 - score, so more alike views give cheaper edges for the spanning tree.
constexpr std::int32_t kCostBase = 3001;
// Filler for the diagonal; CostCeiling ignores it.
constexpr std::int32_t kDiagonalCost = 2001;
constexpr std::int32_t kWeakestLinkFloor = 190;  // a weakest-link score at or below disagrees
constexpr int kTwoViewFloor = 180;               // two views scoring below disagree

void SwapViews(std::uint8_t* a, std::uint8_t* b) {
    std::uint8_t held[kViewRecordBytes];
    std::memcpy(held, a, kViewRecordBytes);
    std::memcpy(a, b, kViewRecordBytes);
    std::memcpy(b, held, kViewRecordBytes);
}

}  // namespace

// A lowest mean of 1000 or more gives 10, 450 gives 5, and 99 or 0 gives 1.
int EnrollmentQuality(int lowestMean) { return lowestMean >= 1000 ? 10 : lowestMean / 100 + 1; }

int KeptViewCount(int viewCount, int lowestMean) {
    // For 8 views with a lowest mean of 400: 5 × 400 / 1000 + 0.5 = 2.5, truncated to 2, so 6 are
    // kept. With 3 views none are dropped.
    const double dropped = static_cast<double>(viewCount - 3) * lowestMean / 1000 + 0.5;
    return viewCount - static_cast<int>(std::trunc(dropped));
}

SdkResult MergeEnrollmentViews(MatcherContext& context, std::uint8_t* output, EnrollmentExtra* extra,
                               ViewScorer& scorer) {
    // Clears the shortfall record that pairing writes, so only this merge's scoring can set it.
    context.lastShortCount = 0;
    context.tooFewFlag = 0;
    const int n = static_cast<int>(context.maxViews);
    std::uint8_t* views = context.enrollmentViews;
    std::int32_t* means = context.meanScores;
    std::int32_t* order = context.viewOrder;
    std::int32_t* cost = context.costMatrix;
    // `order` records each slot's original index and moves with its view.
    for (int i = 0; i < n; ++i) order[i] = i;

    int kept = n;
    if (n >= 3) {
        for (int i = 0; i < n; ++i) {
            std::int32_t sum = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i) continue;
                // Each ordered pair is scored separately, so cost[i][j] and cost[j][i] may differ.
                const int s = scorer.Score(context, views + kViewRecordBytes * i, views + kViewRecordBytes * j);
                cost[i * n + j] = kCostBase - s;
                sum += s;
            }
            cost[i * n + i] = kDiagonalCost;
            // Integer mean over the n - 1 other views.
            means[i] = sum / (n - 1);
        }
        // Bubble sort into ascending mean, moving views, means and order together, so slot 0 ends
        // with the lowest mean. The cost matrix keeps the original indices.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int k = 0; k + 1 < n; ++k) {
                if (means[k] <= means[k + 1]) continue;
                SwapViews(views + kViewRecordBytes * k, views + kViewRecordBytes * (k + 1));
                std::swap(means[k], means[k + 1]);
                std::swap(order[k], order[k + 1]);
                swapped = true;
            }
        }
        kept = KeptViewCount(n, means[0]);
    } else {
        // Fewer than three views are never compared: nothing shows that they agree, so their
        // means count as 0 and the template gets the lowest quality.
        for (int i = 0; i < n; ++i) means[i] = 0;
    }

    if (context.consistencyCheck != 0) {
        if (kept >= 3) {
            // Turns the weakest link's cost back into a score. A -1 from WeakestLinkCost becomes
            // 3002 and so passes.
            if (kCostBase - WeakestLinkCost(&context) <= kWeakestLinkFloor) return kSdkViewsDisagree;
        } else if (kept == 2) {
            // With two views, the one score of view 0 against view 1 decides.
            if (scorer.Score(context, views, views + kViewRecordBytes) < kTwoViewFloor) return kSdkViewsDisagree;
        }
    }

    const int quality = EnrollmentQuality(means[0]);
    // The quality is ORed into the low four bits of the first record's quality byte; the upper
    // bits are kept.
    views[kViewQualityOffset] = static_cast<std::uint8_t>(views[kViewQualityOffset] | (quality & 0x0F));
    // The length stored here leaves out the header; AddEnrollmentView adds it afterwards.
    SetTemplateLength(output, static_cast<std::uint16_t>(kViewRecordBytes * kept));
    // Copies the first `kept` records in sorted order.
    std::memcpy(TemplateView(output, 0), views, kViewRecordBytes * kept);
    if (extra && extra->tag == kEnrollmentQualityTag) extra->value = static_cast<std::uint32_t>(quality);
    return kSdkOk;
}

SdkResult AddEnrollmentView(MatcherContext* context, const TemplateDescriptor* input, TemplateDescriptor* output,
                            std::uint32_t* more, EnrollmentExtra* extra, ViewScorer& scorer) {
    // `extra` and `output` may be null; the others may not.
    if (!context || !more || !input || !input->data) return kSdkBadArgument;
    // The declared length must fit inside the caller's buffer.
    if (input->size < kTemplateHeaderBytes || TemplateLength(input->data) > input->size) return kSdkBadArgument;
    if (TemplateKind(input->data) != kTemplateKindSingle) return kSdkWrongKind;
    const int length = TemplateLength(input->data);
    // Integer division lets a few bytes short of a second record through: header + 666 + 10 still
    // counts as one view.
    if ((length - static_cast<int>(kTemplateHeaderBytes)) / static_cast<int>(kViewRecordBytes) != 1)
        return kSdkBadArgument;
    const std::uint8_t* view = TemplateView(input->data, 0);
    if (ValidateView(view, context) != 0) return kSdkNoView;

    const std::uint32_t maxViews = context->maxViews;
    // A call with `output` opens the enrollment, and its buffer must hold maxViews records. A call
    // without one needs an open enrollment with the same maximum and room left for another view.
    if (output) {
        if (!output->data || output->size < TemplateBytes(maxViews)) return kSdkBadArgument;
    } else if (!context->enrollmentOutput || context->enrollmentMaxViews != maxViews ||
               context->enrollmentViewCount >= maxViews) {
        return kSdkBadArgument;
    }

    // Taken before the output is cleared: the view may lie in the output's own buffer.
    const std::uint32_t slot = output ? 0 : context->enrollmentViewCount;
    // The opening call always writes slot 0, so any partial enrollment from before is dropped.
    std::memcpy(context->enrollmentViews + kViewRecordBytes * slot, view, kViewRecordBytes);
    if (output) {
        SetTemplateKind(output->data, kTemplateKindEnrollment);
        // Zeroes the record area for every slot up to the maximum.
        std::memset(TemplateView(output->data, 0), 0, kViewRecordBytes * maxViews);
        context->enrollmentOutput = output;
        context->enrollmentMaxViews = maxViews;
    }
    context->enrollmentViewCount = slot + 1;
    if (context->enrollmentViewCount < maxViews) {
        *more = 1;
        return kSdkOk;
    }

    *more = 0;
    // The enrollment is over whatever the merge answers; the next one needs a new output.
    auto* target = const_cast<TemplateDescriptor*>(context->enrollmentOutput);
    context->enrollmentOutput = nullptr;
    const SdkResult merged = MergeEnrollmentViews(*context, target->data, extra, scorer);
    if (merged != kSdkOk) return merged;
    // Adds the header to the merged length; with 5 views kept, 3330 + 3 = 3333 bytes. That total
    // is also stored as the descriptor's size.
    const auto written = static_cast<std::uint16_t>(TemplateLength(target->data) + kTemplateHeaderBytes);
    SetTemplateLength(target->data, written);
    target->size = written;
    return kSdkOk;
}

}  // namespace fpsdk
