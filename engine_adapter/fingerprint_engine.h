// The fingerprint recognition engine: the adapter's own fingerprint SDK with one matcher
// context per engine, single-view templates from samples, the enrollment merge, and matching
// as identification against a one-entry list. The registry chooses the FAR and the samples an
// enrollment takes.
#pragma once

#include <cstdint>

#include "engine_adapter/engine_settings.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"
#include "engine_adapter/recognition_engine.h"

namespace haskeld {

// False-accept rates x 2^31 by FAR index: 10^-2 .. 10^-6.
inline constexpr std::uint32_t kFarIndexTable[5] = {21474837, 2147484, 214748, 21475, 2147};
inline constexpr std::uint32_t kDefaultFarIndex = 2;
inline constexpr std::uint32_t kDefaultMaxModels = 5;
// The template buffer is sized for the SDK's default five views, and a ring of samples needs
// at least one.
inline constexpr std::uint32_t kMaxModelsLimit = 5;

// Value "FARIndex": 0..4 as stored, anything else (or nothing) 2.
std::uint32_t ReadFarIndex(SettingsStore& settings);
// Value "MaxModels": 1..5 as stored, anything else (or nothing) 5.
std::uint32_t ReadMaxModels(SettingsStore& settings);

class FingerprintEngine final : public RecognitionEngine {
public:
    // Reads the two values in Initialize.
    explicit FingerprintEngine(SettingsStore& settings);
    // Tests give a scorer of their own for the matches and the merge.
    FingerprintEngine(SettingsStore& settings, fpsdk::ViewScorer& scorer);
    ~FingerprintEngine() override;
    FingerprintEngine(const FingerprintEngine&) = delete;
    FingerprintEngine& operator=(const FingerprintEngine&) = delete;

    // E_OUTOFMEMORY without a context or buffer, E_FAIL when the SDK refuses a parameter.
    KstHResult Initialize() override;
    std::uint32_t GetTemplateCapacity() override;
    std::uint32_t GetSampleHint() override;
    // Every failure of a sample is 1 (poor quality).
    int ExtractFeatures(DataRef image) override;
    // 2 for a count the SDK refuses, 1 when a slot's view is refused or the merge fails.
    int BuildEnrollmentTemplate(const EnrollmentSlot* slots, std::uint32_t count) override;
    DataRef GetCurrentTemplate() override;
    // 2 when the SDK refuses either template.
    int Match(DataRef probe, DataRef stored) override;

    // The engine's context, for inspection; null before Initialize.
    const fpsdk::MatcherContext* Context() const { return context_; }

private:
    SettingsStore& settings_;
    fpsdk::ViewScorer& scorer_;
    fpsdk::MatcherContext* context_ = nullptr;
    std::uint32_t sampleCount_ = 0;
    std::uint32_t templateCapacity_ = 0;
    std::uint8_t* templateBuffer_ = nullptr;
    std::uint32_t currentTemplateSize_ = 0;
    // The SDK keeps the address of an open enrollment's output until the merge: it lives with
    // the engine so that it never points into a finished call.
    fpsdk::TemplateDescriptor enrollmentOutput_{};
};

}  // namespace haskeld
