/*
 * Runs the fingerprint SDK's matcher as a recognition engine. Initialize creates the matcher
 * context, sets its FAR from the FARIndex setting through kFarIndexTable, takes MaxModels as the
 * sample hint and sizes one template buffer to the capacity the SDK reports. ExtractFeatures and
 * BuildEnrollmentTemplate both write into that one buffer and set currentTemplateSize_, which
 * GetCurrentTemplate exposes, so each overwrites the last result. Match loads the probe as the
 * candidate and identifies it against a one-item list holding the stored template.
 */
#include "engine_adapter/fingerprint_engine.h"

#include <iterator>
#include <new>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"
#include "engine_adapter/fingerprint_sdk/matching/identification.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace haskeld {

namespace {

constexpr const wchar_t* kFarIndexValue = L"FARIndex";
constexpr const wchar_t* kMaxModelsValue = L"MaxModels";

constexpr std::uint32_t kParameterTemplateCapacity = 6;
constexpr std::uint32_t kParameterFar = 7;
constexpr std::uint32_t kParameterMaxViews = 10;

// The SDK takes templates by non-const reference but only reads these.
std::uint8_t* Bytes(const std::uint8_t* data) { return const_cast<std::uint8_t*>(data); }

}  // namespace

// The value indexes kFarIndexTable directly, so a value at or past the table's end, a missing
// value or one that is not a 4-byte DWORD gives kDefaultFarIndex.
std::uint32_t ReadFarIndex(SettingsStore& settings) {
    const std::optional<std::uint32_t> value = ReadDwordSetting(settings, kFarIndexValue);
    if (value && *value < std::size(kFarIndexTable)) return *value;
    return kDefaultFarIndex;
}

std::uint32_t ReadMaxModels(SettingsStore& settings) {
    // 0 would leave the enrollment ring without a divisor; above 5 a merged template outgrows
    // the buffer (or, above 10, no build succeeds).
    const std::optional<std::uint32_t> value = ReadDwordSetting(settings, kMaxModelsValue);
    if (value && *value >= 1 && *value <= kMaxModelsLimit) return *value;
    return kDefaultMaxModels;
}

FingerprintEngine::FingerprintEngine(SettingsStore& settings)
    : FingerprintEngine(settings, fpsdk::MatcherViewScorer()) {}

FingerprintEngine::FingerprintEngine(SettingsStore& settings, fpsdk::ViewScorer& scorer)
    : settings_(settings), scorer_(scorer) {}

FingerprintEngine::~FingerprintEngine() {
    delete[] templateBuffer_;
    fpsdk::FreeMatcherContext(context_);
}

// It may run again: the context is made only once, a failed creation leaves it null so the next
// run tries again, and the FAR and MaxModels are reread on every run.
KstHResult FingerprintEngine::Initialize() {
    if (context_ == nullptr && fpsdk::CreateMatcherContext(&context_) != fpsdk::kSdkOk) {
        context_ = nullptr;
        return E_OUTOFMEMORY;
    }
    if (fpsdk::SetSdkParameter(context_, kParameterFar, kFarIndexTable[ReadFarIndex(settings_)]) != fpsdk::kSdkOk)
        return E_FAIL;
    sampleCount_ = ReadMaxModels(settings_);
    std::uint32_t capacity = 0;
    if (fpsdk::GetSdkParameter(context_, kParameterTemplateCapacity, &capacity) != fpsdk::kSdkOk) return E_FAIL;
    // A second run keeps the buffer only when it is still the size asked for.
    if (templateBuffer_ != nullptr && capacity != templateCapacity_) {
        delete[] templateBuffer_;
        templateBuffer_ = nullptr;
    }
    // A new or kept buffer starts with no current template, so GetCurrentTemplate returns length 0
    // until an extraction or build succeeds.
    currentTemplateSize_ = 0;
    templateCapacity_ = capacity;
    if (templateBuffer_ == nullptr) {
        templateBuffer_ = new (std::nothrow) std::uint8_t[capacity]();
        // With no buffer, GetTemplateCapacity reads 0.
        if (templateBuffer_ == nullptr) {
            templateCapacity_ = 0;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

std::uint32_t FingerprintEngine::GetTemplateCapacity() { return templateCapacity_; }

std::uint32_t FingerprintEngine::GetSampleHint() { return sampleCount_; }

int FingerprintEngine::ExtractFeatures(DataRef image) {
    // Cleared first, so after a failure GetCurrentTemplate is empty rather than the previous
    // template; every SDK failure is reported as poor quality.
    currentTemplateSize_ = 0;
    // The frame's real length: the SDK refuses a frame shorter than the image it reads.
    fpsdk::TemplateDescriptor descriptor{templateCapacity_, templateBuffer_};
    if (fpsdk::ExtractView(context_, image.Data, image.Length, &descriptor) != fpsdk::kSdkOk)
        return kExtractPoorQuality;
    currentTemplateSize_ = descriptor.size;
    return kExtractTemplateMade;
}

int FingerprintEngine::BuildEnrollmentTemplate(const EnrollmentSlot* slots, std::uint32_t count) {
    // Returns 2 when MaxViews cannot be set to count or slots is null, 1 when the SDK refuses a
    // view, 0 once all count views are added.
    if (fpsdk::SetSdkParameter(context_, kParameterMaxViews, count) != fpsdk::kSdkOk) return 2;
    if (slots == nullptr) return 2;
    currentTemplateSize_ = 0;

    fpsdk::EnrollmentExtra extra{fpsdk::kEnrollmentQualityTag, 0};
    std::uint32_t more = 0;
    // Only the first view passes this descriptor, which points at templateBuffer_: for count 3,
    // view 0 gets it and views 1 and 2 pass null; the merged size is read back after the loop.
    enrollmentOutput_ = fpsdk::TemplateDescriptor{templateCapacity_, templateBuffer_};
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each slot's own length: never more than the template it holds.
        const fpsdk::TemplateDescriptor input{slots[i].Length, slots[i].Buffer};
        if (fpsdk::AddEnrollmentView(context_, &input, i == 0 ? &enrollmentOutput_ : nullptr, &more, &extra, scorer_) !=
            fpsdk::kSdkOk)
            return 1;
    }
    currentTemplateSize_ = enrollmentOutput_.size;
    return 0;
}

DataRef FingerprintEngine::GetCurrentTemplate() { return DataRef{templateBuffer_, currentTemplateSize_}; }

// Gives kMatchFound when the SDK reports any result for the one stored template, kMatchNone for
// zero results and kMatchError when loading or identification fails.
int FingerprintEngine::Match(DataRef probe, DataRef stored) {
    // Loading the probe first replaces any candidate set an earlier call left.
    const fpsdk::TemplateDescriptor probeTemplate{probe.Length, Bytes(probe.Data)};
    if (fpsdk::LoadCandidateTemplate(context_, &probeTemplate) != fpsdk::kSdkOk) return kMatchError;

    const fpsdk::TemplateDescriptor storedTemplate{stored.Length, Bytes(stored.Data)};
    fpsdk::CandidateItem item{};
    item.descriptor = &storedTemplate;
    const fpsdk::CandidateList candidates{1, &item};
    fpsdk::ResultEntry entry{};
    fpsdk::ResultList results{1, &entry};
    std::uint32_t resultCount = 0;
    if (fpsdk::IdentifyAgainstCandidates(context_, &candidates, &resultCount, &results, 0, scorer_) != fpsdk::kSdkOk)
        return kMatchError;
    return resultCount == 0 ? kMatchNone : kMatchFound;
}

}  // namespace haskeld
