// The enrollment merge: single views collected one by one and, once the maximum count is in,
// scored against each other, ordered, thinned out by how alike they are and written as one
// enrollment template.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"
#include "engine_adapter/fingerprint_sdk/sdk_result.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

// Optional last argument of AddEnrollmentView; tag 8 receives the enrollment quality.
struct EnrollmentExtra {
    std::uint32_t tag;
    std::uint32_t value;
};
inline constexpr std::uint32_t kEnrollmentQualityTag = 8;

// 1..10 from the lowest mean score of the merged views.
int EnrollmentQuality(int lowestMean);

// Views kept out of n sorted views, the fewer the more alike they are.
int KeptViewCount(int viewCount, int lowestMean);

// Adds one single-view template to the enrollment; the call that passes `output` opens it
// (the output must hold the maximum views), the call that brings the count to the maximum
// merges into that output. `more` says whether further views are needed.
// 0, 3 (bad argument, short output, no open enrollment, maximum views changed meanwhile),
// 5 (not a single-view template), 13 (invalid view) or the merge's 11.
SdkResult AddEnrollmentView(MatcherContext* context, const TemplateDescriptor* input, TemplateDescriptor* output,
                            std::uint32_t* more, EnrollmentExtra* extra, ViewScorer& scorer = MatcherViewScorer());

// Merges the maximum views collected in the context into `output` (length = 666 x views
// kept, the header's 3 bytes not counted). 0, or 11 when the consistency check finds the
// views disagree (the output is then left unwritten).
SdkResult MergeEnrollmentViews(MatcherContext& context, std::uint8_t* output, EnrollmentExtra* extra,
                               ViewScorer& scorer = MatcherViewScorer());

}  // namespace fpsdk
