#include "engine_adapter/vein_engine.h"

#include <iterator>
#include <new>

#include "vein_sdk/vein_template.h"

namespace haskeld {

namespace {

constexpr const wchar_t* kVeinFarIndexValue = L"VeinFARIndex";

bool IsThresholdIndex(std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(std::size(kVeinThresholdTable));
}

// The SDK's matcher takes no lengths: it reads the 32-byte header and then as many payload
// bytes as the header's payload size says (never the descriptor). A stored template comes
// from outside, so both must lie within the bytes we were given.
bool HoldsWholeTemplate(DataRef t) {
    if (t.Data == nullptr || t.Length < solmirra::kHeaderBytes) return false;
    const std::uint32_t payload = static_cast<std::uint32_t>(t.Data[solmirra::kPayloadSizeOffset]) |
                                  static_cast<std::uint32_t>(t.Data[solmirra::kPayloadSizeOffset + 1]) << 8;
    return t.Length >= solmirra::kPayloadOffset + payload;
}

}  // namespace

static_assert(kVeinTemplateCapacity == solmirra::kTemplateBytes);
static_assert(kVeinImageWidth == 200 && kVeinImageHeight == 400);

std::int32_t ReadVeinFarIndex(SettingsStore& settings) {
    const std::optional<std::uint32_t> value = ReadDwordSetting(settings, kVeinFarIndexValue);
    if (value && IsThresholdIndex(*value)) return static_cast<std::int32_t>(*value);
    return kDefaultVeinThresholdIndex;
}

VeinEngine::VeinEngine(VeinSdkCalls& sdk) : sdk_(sdk) {}

VeinEngine::~VeinEngine() { delete[] templateBuffer_; }

void VeinEngine::SetThresholdIndex(std::int32_t index) {
    // The index reads the table: never beyond it.
    thresholdIndex_ = IsThresholdIndex(index) ? index : kDefaultVeinThresholdIndex;
}

std::int32_t VeinEngine::ThresholdIndex() const { return thresholdIndex_; }

KstHResult VeinEngine::Initialize() {
    templateCapacity_ = kVeinTemplateCapacity;
    if (templateBuffer_ == nullptr) {
        // Zeroed: the SDK keeps a header that already looks valid, so the first template must
        // not take its device code or descriptor size from whatever the heap held.
        templateBuffer_ = new (std::nothrow) std::uint8_t[kVeinTemplateCapacity]();
        if (templateBuffer_ == nullptr) return E_OUTOFMEMORY;
    }
    createTemplateFromImage_ = sdk_.FindCreateTemplateFromImage();
    if (createTemplateFromImage_ == nullptr) return E_INVALIDARG;
    return S_OK;
}

std::uint32_t VeinEngine::GetTemplateCapacity() { return templateCapacity_; }

std::uint32_t VeinEngine::GetSampleHint() { return 1; }

int VeinEngine::ExtractFeatures(DataRef image) {
    currentTemplateSize_ = 0;
    // The SDK reads 80,000 bytes whatever it is given: a shorter sample is a poor one.
    if (image.Data == nullptr || image.Length < kVeinImageBytes) return kExtractPoorQuality;
    if (templateBuffer_ == nullptr || createTemplateFromImage_ == nullptr) return kExtractError;
    if (createTemplateFromImage_(image.Data, kVeinImageHeight, kVeinImageWidth, templateBuffer_) != 0)
        return kExtractError;
    currentTemplateSize_ = templateCapacity_;
    return kExtractTemplateMade;
}

int VeinEngine::BuildEnrollmentTemplate(const EnrollmentSlot*, std::uint32_t) { return 0; }

DataRef VeinEngine::GetCurrentTemplate() { return DataRef{templateBuffer_, currentTemplateSize_}; }

int VeinEngine::Match(DataRef probe, DataRef stored) {
    if (!HoldsWholeTemplate(probe) || !HoldsWholeTemplate(stored)) return kMatchError;
    float score = 0.0f;
    if (sdk_.MatchTemplates(probe.Data, stored.Data, &score) != 0) return kMatchError;
    // Strictly above; a score that is not a number fails the comparison and so never matches.
    const float threshold = static_cast<float>(kVeinThresholdTable[thresholdIndex_]);
    return score > threshold ? kMatchFound : kMatchNone;
}

}  // namespace haskeld
