// The vein recognition engine: extraction and matching by the vein SDK, the decision by a
// score threshold that the registry's vein FAR index chooses.
#pragma once

#include <cstdint>

#include "engine_adapter/engine_settings.h"
#include "engine_adapter/recognition_engine.h"
#include "engine_adapter/vein_sdk_calls.h"

namespace haskeld {

// Score thresholds by vein FAR index: 0 the most permissive, 4 the strictest.
inline constexpr std::int32_t kVeinThresholdTable[5] = {476, 500, 550, 575, 585};
inline constexpr std::int32_t kDefaultVeinThresholdIndex = 2;

// Value "VeinFARIndex": 0..4 as stored, anything else (or nothing) 2.
std::int32_t ReadVeinFarIndex(SettingsStore& settings);

// The sample's pixels as the vein SDK takes them: 200 wide, 400 high.
inline constexpr std::int32_t kVeinImageWidth = 200;
inline constexpr std::int32_t kVeinImageHeight = 400;
inline constexpr std::uint32_t kVeinImageBytes = kVeinImageWidth * kVeinImageHeight;

// A vein template without descriptor, the only kind the engine makes.
inline constexpr std::uint32_t kVeinTemplateCapacity = 6282;

class VeinEngine final : public RecognitionEngine {
public:
    // The threshold index starts at 2; Attach sets it right after construction.
    explicit VeinEngine(VeinSdkCalls& sdk);
    ~VeinEngine() override;
    VeinEngine(const VeinEngine&) = delete;
    VeinEngine& operator=(const VeinEngine&) = delete;

    // An index outside 0..4 gives 2, as the registry rule does.
    void SetThresholdIndex(std::int32_t index);
    std::int32_t ThresholdIndex() const;

    // E_OUTOFMEMORY without a buffer, E_INVALIDARG when the SDK lacks its image call.
    KstHResult Initialize() override;
    std::uint32_t GetTemplateCapacity() override;
    // One sample makes a vein enrollment.
    std::uint32_t GetSampleHint() override;
    // 1 for an image shorter than 200 x 400, without calling the SDK; 2 when the SDK fails.
    int ExtractFeatures(DataRef image) override;
    // The enrollment template is the last template extracted.
    int BuildEnrollmentTemplate(const EnrollmentSlot* slots, std::uint32_t count) override;
    DataRef GetCurrentTemplate() override;
    // 2 when either template is shorter than its header says or the SDK refuses one.
    int Match(DataRef probe, DataRef stored) override;

private:
    VeinSdkCalls& sdk_;
    std::uint32_t templateCapacity_ = 0;
    std::uint8_t* templateBuffer_ = nullptr;
    std::uint32_t currentTemplateSize_ = 0;
    std::int32_t thresholdIndex_ = kDefaultVeinThresholdIndex;
    CreateTemplateFromImageFn createTemplateFromImage_ = nullptr;
};

}  // namespace haskeld
