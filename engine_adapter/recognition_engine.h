// What the engine members see of a unit's recognition: one interface over the fingerprint and
// the vein engine, so that no member knows which kind it drives.
#pragma once

#include <cstdint>

#include "platform/wbf/wbf_types.h"

namespace haskeld {

// Bytes an engine reads or hands out; never owned through the reference.
struct DataRef {
    const std::uint8_t* Data;
    std::uint32_t Length;
};

// One sample's engine template kept during an enrollment. The buffer is a LocalAlloc block of
// the engine's template capacity, owned by the adapter context.
struct EnrollmentSlot {
    std::uint8_t* Buffer;
    std::uint32_t Length;
};

// ExtractFeatures results.
inline constexpr int kExtractTemplateMade = 0;
inline constexpr int kExtractPoorQuality = 1;
inline constexpr int kExtractError = 2;

// Match results.
inline constexpr int kMatchFound = 0;
inline constexpr int kMatchNone = 1;
inline constexpr int kMatchError = 2;

// The virtual slots keep this order.
class RecognitionEngine {
public:
    // Run once by Attach right after construction.
    virtual KstHResult Initialize() = 0;
    // The largest engine template in bytes; sizes each enrollment slot.
    virtual std::uint32_t GetTemplateCapacity() = 0;
    // Samples an enrollment takes; sizes the slot array.
    virtual std::uint32_t GetSampleHint() = 0;
    // The sample's pixels; kExtract* result. The current template is emptied first.
    virtual int ExtractFeatures(DataRef image) = 0;
    // 0 on success; the enrollment template becomes the current template.
    virtual int BuildEnrollmentTemplate(const EnrollmentSlot* slots, std::uint32_t count) = 0;
    // The engine's own buffer: valid until the next extraction or build. Length 0 after a
    // failed extraction.
    virtual DataRef GetCurrentTemplate() = 0;
    // kMatch* result.
    virtual int Match(DataRef probe, DataRef stored) = 0;
    virtual ~RecognitionEngine() = default;
};

}  // namespace haskeld
