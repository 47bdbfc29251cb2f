/*
 * Scores the candidate views loaded in the context against each template of a caller's candidate
 * list and keeps the hits in the caller's sorted result list. IdentifyAgainstCandidates holds the
 * context busy for the whole run and picks a ranking: score highest first, or FAR smallest first.
 * It then either scores every loaded view against every candidate or, when a pair is loaded, lets
 * each template's profile choose one of two views and the matcher set. BestViewScore validates the
 * views and returns the best score reaching the threshold. InsertResult keeps the list sorted and
 * within its capacity.
 */
#include "engine_adapter/fingerprint_sdk/matching/identification.h"

#include <cstring>

#include "engine_adapter/fingerprint_sdk/far_tables.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {

namespace {

// In newest-first order, a newest view scoring below this ends the template with 0.
constexpr int kNewestFirstFloor = 100;

// The views of a template whose header its descriptor's bytes can hold; 0 when malformed.
int TemplateViewCount(const TemplateDescriptor* descriptor) {
    if (!descriptor || !descriptor->data) return 0;
    const std::uint32_t size = descriptor->size;
    if (size < kTemplateHeaderBytes) return 0;
    const std::uint32_t length = TemplateLength(descriptor->data);
    // A template must hold at least one view record.
    if (length > size || length < TemplateBytes(1)) return 0;
    // The bytes after the header must be whole records.
    if ((length - kTemplateHeaderBytes) % kViewRecordBytes != 0) return 0;
    const int views = static_cast<int>((length - kTemplateHeaderBytes) / kViewRecordBytes);
    return views <= kMaxTemplateViews ? views : 0;
}

}  // namespace

// Signed, so a higher score ranks first.
int CompareByScore(std::int32_t entry, std::int32_t value) { return entry > value ? 1 : (entry == value ? 0 : -1); }

int CompareByFar(std::int32_t entry, std::int32_t value) {
    // The unsigned comparison ranks a negative value as a very large FAR, so it comes last.
    const auto e = static_cast<std::uint32_t>(entry);
    const auto v = static_cast<std::uint32_t>(value);
    return e < v ? 1 : (e == v ? 0 : -1);
}

int InsertResult(ResultList& list, std::uint32_t count, const CandidateItem& item, std::int32_t value,
                 ResultComparator comparator) {
    ResultEntry* entries = list.entries;
    std::uint32_t p = 0;
    while (p < count && comparator(entries[p].value, value) >= 0) ++p;
    const bool full = count >= list.capacity;
    // In a full list, a value that would come last is dropped.
    if (full && p >= count) return 0;
    // In a full list the shift stops one short, which overwrites the last entry. With capacity 3,
    // count 3 and p 1, only entry 1 moves, to slot 2.
    const std::uint32_t moved = (full ? count - 1 : count) - p;
    std::memmove(entries + p + 1, entries + p, moved * sizeof(ResultEntry));
    std::memcpy(entries[p].identity, item.identity, kIdentityBytes);
    entries[p].value = value;
    // The caller adds this return value to its count.
    return full ? 0 : 1;
}

int BestViewScore(MatcherContext& context, const std::uint8_t* view, const TemplateDescriptor* descriptor,
                  std::uint32_t threshold, ViewScorer& scorer) {
    // Clears the shortfall record so that it reflects only this call's scoring.
    context.lastShortCount = 0;
    context.tooFewFlag = 0;
    const int views = TemplateViewCount(descriptor);
    if (views == 0) return -1;
    if (ValidateView(view, &context) != 0) return -1;

    const std::uint8_t* data = descriptor->data;
    const bool newestFirst = context.newestFirst != 0;
    int best = 0;
    for (int i = 0; i < views; ++i) {
        // In newest-first order the records are read from the last one back.
        const std::uint8_t* stored = TemplateView(data, newestFirst ? views - 1 - i : i);
        if (ValidateView(stored, &context) != 0) return -1;
        const int s = scorer.Score(context, view, stored);
        if (newestFirst && i == 0 && s < kNewestFirstFloor) return 0;
        // The threshold is unsigned, so the widening keeps negative scores below it instead of
        // wrapping them to huge values.
        if (static_cast<std::int64_t>(s) >= threshold && s > best) best = s;
    }
    return best;
}

SdkResult IdentifyAgainstCandidates(MatcherContext* context, const CandidateList* candidates,
                                    std::uint32_t* resultCount, ResultList* results, std::uint32_t valuedByFar,
                                    ViewScorer& scorer) {
    if (!context || !candidates || !candidates->items) return kSdkBadArgument;
    if (!results || results->capacity == 0 || !results->entries) return kSdkBadArgument;
    if (!resultCount || *resultCount > results->capacity) return kSdkBadArgument;

    // Entered for the whole run; the destructor leaves on every return, error returns included.
    const BusyScope busy(context);
    const std::uint32_t threshold = context->scoreThreshold;
    const ResultComparator comparator = valuedByFar ? CompareByFar : CompareByScore;
    std::uint32_t count = *resultCount;
    // Converts the score to a FAR when results are valued by FAR, and grows the count only when
    // the list grew.
    auto insert = [&](const CandidateItem& item, int score) {
        const std::int32_t value = valuedByFar ? static_cast<std::int32_t>(LookupFarForScore(score)) : score;
        count += static_cast<std::uint32_t>(InsertResult(*results, count, item, value, comparator));
    };

    const CandidateItem* items = candidates->items;
    const std::uint32_t itemCount = candidates->count;
    if (!context->pairLoaded) {
        // Every loaded view against every candidate, so one candidate can gain an entry for each
        // loaded view it matches.
        for (std::uint32_t i = 0; i < context->candidateViewCount; ++i) {
            const std::uint8_t* view = context->candidateViews + kViewRecordBytes * i;
            for (std::uint32_t j = 0; j < itemCount; ++j) {
                const int s = BestViewScore(*context, view, items[j].descriptor, threshold, scorer);
                if (s < 0) return kSdkBadArgument;
                if (s > 0) insert(items[j], s);
            }
        }
    } else {
        for (std::uint32_t j = 0; j < itemCount; ++j) {
            const TemplateDescriptor* descriptor = items[j].descriptor;
            // The profile is read only from a template that passed the checks.
            if (TemplateViewCount(descriptor) == 0) return kSdkBadArgument;
            const std::uint16_t profile = ViewProfile(TemplateView(descriptor->data, 0));
            const std::uint8_t* view;
            // The profile picks the view and set: the first profile number gives view 0 with set
            // 1, while the second profile number or 1 gives view 1 with set 0. Templates with any
            // other profile are skipped.
            if (profile == context->firstProfileNumber) {
                view = context->candidateViews;
                SwitchMatcherSet(context, 1);
            } else if (profile == context->secondProfileNumber || profile == 1) {
                view = context->candidateViews + kViewRecordBytes;
                SwitchMatcherSet(context, 0);
            } else {
                continue;
            }
            const int s = BestViewScore(*context, view, descriptor, threshold, scorer);
            // Set 1 is restored before the result is checked, so the error path also leaves set 1
            // in force.
            SwitchMatcherSet(context, 1);
            if (s < 0) return kSdkBadArgument;
            if (s > 0) insert(items[j], s);
        }
    }
    *resultCount = count;
    return kSdkOk;
}

}  // namespace fpsdk
