// A match as the fingerprint engine makes it: the probe template loaded as the candidate set,
// then identification against a list of stored templates. The input: an option byte (bit 0
// newest first, bit 1 score threshold 0 instead of the default, bits 2..4 the minimum pairing
// parameter), a shape byte (list members 1..4, result capacity 1..3), the probe, the members.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fuzz/fp_fuzz_input.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/identification.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

using namespace fpsdk;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::uint8_t options = in.Byte();
    const std::uint8_t shape = in.Byte();
    auto context = fuzz::NewContext();
    Require(SetSdkParameter(context.get(), 16, options & 1) == kSdkOk, "parameter 16");
    if (options & 2) Require(SetSdkParameter(context.get(), 13, 0) == kSdkOk, "parameter 13");
    Require(SetSdkParameter(context.get(), 18, ((options >> 2) & 7) % 5) == kSdkOk, "parameter 18");

    fuzz::Buffer probe = in.Next();
    TemplateDescriptor probeDescriptor = probe.Descriptor();
    const SdkResult loaded = LoadCandidateTemplate(context.get(), &probeDescriptor);
    Require(loaded == kSdkOk || loaded == kSdkBadArgument || loaded == kSdkWrongKind, "load: unexpected result");
    // The engine answers an error without matching when the probe does not load.
    if (loaded != kSdkOk) return 0;

    const int members = 1 + shape % 4;
    std::vector<fuzz::Buffer> stored;
    std::vector<TemplateDescriptor> descriptors;
    stored.reserve(members);
    descriptors.reserve(members);
    for (int k = 0; k < members; ++k) {
        stored.push_back(in.Next());
        descriptors.push_back(stored.back().Descriptor());
    }
    std::vector<CandidateItem> items(members);
    for (int k = 0; k < members; ++k) {
        items[k].identity[0] = static_cast<std::uint8_t>(k + 1);
        items[k].descriptor = &descriptors[k];
    }
    const CandidateList list{static_cast<std::uint32_t>(members), items.data()};

    const std::uint32_t capacity = 1 + (shape >> 2) % 3;
    auto entries = std::make_unique<ResultEntry[]>(capacity);
    ResultList results{capacity, entries.get()};
    std::uint32_t count = 0;
    const SdkResult r = IdentifyAgainstCandidates(context.get(), &list, &count, &results, 0);
    Require(r == kSdkOk || r == kSdkBadArgument, "identify: unexpected result");
    Require(context->busyCount == 0, "identify: context left busy");
    if (r != kSdkOk) {
        Require(count == 0, "identify: count changed on a refusal");
        return 0;
    }
    Require(count <= capacity, "identify: count above capacity");
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::int32_t score = entries[k].value;
        Require(score > 0 && score <= 1000, "identify: score out of range");
        Require(static_cast<std::uint32_t>(score) >= context->scoreThreshold, "identify: score below threshold");
        Require(k == 0 || entries[k - 1].value >= score, "identify: results out of order");
    }
    return 0;
}
