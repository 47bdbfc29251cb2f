// Identification: the stored templates of a candidate list scored against the candidate views
// loaded in the context, the best results kept in a sorted list.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"
#include "engine_adapter/fingerprint_sdk/sdk_result.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

inline constexpr int kIdentityBytes = 16;

// The caller's records, byte-packed as the callers lay them out.
#pragma pack(push, 1)
struct CandidateItem {
    std::uint8_t identity[kIdentityBytes];  // copied into results, never read
    const TemplateDescriptor* descriptor;
};

struct CandidateList {
    std::uint32_t count;
    const CandidateItem* items;
};

struct ResultEntry {
    std::uint8_t identity[kIdentityBytes];
    std::int32_t value;  // a score, or a FAR when results are valued by FAR
};

struct ResultList {
    std::uint32_t capacity;
    ResultEntry* entries;
};
#pragma pack(pop)

static_assert(sizeof(void*) != 8 || sizeof(CandidateItem) == 24);
static_assert(sizeof(ResultEntry) == 20);

// > 0 when an entry of value `entry` ranks above a new `value`, 0 when equal, < 0 below.
using ResultComparator = int (*)(std::int32_t entry, std::int32_t value);
int CompareByScore(std::int32_t entry, std::int32_t value);  // highest score first (signed)
int CompareByFar(std::int32_t entry, std::int32_t value);    // smallest FAR first (unsigned)

// Inserts {item's identity, value} behind the entries ranked above or equal to it; in a full
// list the last entry falls off, or the new value when it would come last. 1 when the list
// grew, else 0.
int InsertResult(ResultList& list, std::uint32_t count, const CandidateItem& item, std::int32_t value,
                 ResultComparator comparator);

// The best score of the template's views against `view` that reaches `threshold`, 0 when
// none does, -1 for a null or malformed template (its length beyond the descriptor's size
// included) or an invalid view.
int BestViewScore(MatcherContext& context, const std::uint8_t* view, const TemplateDescriptor* descriptor,
                  std::uint32_t threshold, ViewScorer& scorer = MatcherViewScorer());

// 0, or 3 for bad arguments and malformed templates (the count then stays as it was).
// `resultCount` passes the entries in use in and out.
SdkResult IdentifyAgainstCandidates(MatcherContext* context, const CandidateList* candidates,
                                    std::uint32_t* resultCount, ResultList* results, std::uint32_t valuedByFar,
                                    ViewScorer& scorer = MatcherViewScorer());

}  // namespace fpsdk
