// An enrollment as the fingerprint engine builds it: the maximum views set, the first sample
// added with the output, the others without, the last one merging. The input: the view count
// byte (1..10), an option byte (bit 0 consistency check, bit 1 an extra record, bit 2 the
// output exactly as large as the views need instead of the engine's buffer sized before the
// count was set), then one single-view template per view.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fuzz/fp_fuzz_input.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

using namespace fpsdk;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::uint32_t views = 1 + in.Byte() % kContextViews;
    const std::uint8_t options = in.Byte();
    auto context = fuzz::NewContext();

    std::uint32_t capacity = 0;
    Require(GetSdkParameter(context.get(), 6, &capacity) == kSdkOk, "parameter 6");
    Require(SetSdkParameter(context.get(), 10, views) == kSdkOk, "parameter 10");
    Require(SetSdkParameter(context.get(), 12, options & 1) == kSdkOk, "parameter 12");
    if (options & 4) capacity = static_cast<std::uint32_t>(TemplateBytes(views));
    fuzz::Buffer output{std::make_unique<std::uint8_t[]>(capacity), capacity};
    TemplateDescriptor outputDescriptor = output.Descriptor();
    EnrollmentExtra extra{kEnrollmentQualityTag, 0};

    for (std::uint32_t k = 0; k < views; ++k) {
        fuzz::Buffer sample = in.Next();
        TemplateDescriptor input = sample.Descriptor();
        std::uint32_t more = 0xEE;
        const SdkResult r = AddEnrollmentView(context.get(), &input, k == 0 ? &outputDescriptor : nullptr, &more,
                                              (options & 2) ? &extra : nullptr);
        Require(r == kSdkOk || r == kSdkBadArgument || r == kSdkWrongKind || r == kSdkNoView || r == kSdkViewsDisagree,
                "enroll: unexpected result");
        Require(context->enrollmentViewCount <= kContextViews, "enroll: view count beyond the context");
        if (r != kSdkOk) return 0;
        Require(more == (k + 1 < views ? 1u : 0u), "enroll: more flag");
    }

    // Merged: a loadable enrollment template of 3..n views (n below 3: all of them).
    const std::uint8_t* t = output.bytes.get();
    const std::uint32_t length = TemplateLength(t);
    Require(TemplateKind(t) == kTemplateKindEnrollment, "merge: kind not 3");
    Require(outputDescriptor.size == length && length <= capacity, "merge: length beyond the output");
    Require(length >= kTemplateHeaderBytes && (length - kTemplateHeaderBytes) % kViewRecordBytes == 0,
            "merge: length between view counts");
    const std::uint32_t kept = (length - kTemplateHeaderBytes) / kViewRecordBytes;
    Require(kept >= (views < 3 ? views : 3u) && kept <= views, "merge: views kept");
    // The quality is combined into whatever low bits the sample's view carried.
    if (options & 2) {
        Require(extra.value >= 1 && extra.value <= 10, "merge: enrollment quality");
        Require((ViewQuality(TemplateView(t, 0)) & extra.value) == extra.value, "merge: quality bits");
    }
    Require(LoadCandidateTemplate(context.get(), &outputDescriptor) == kSdkOk, "merge: output does not load");
    return 0;
}
