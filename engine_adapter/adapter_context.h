// The per-pipeline state of the engine members: created by Attach, kept in the pipeline's
// EngineContext, destroyed by Detach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/recognition_engine.h"
#include "platform/wbf/wbf_types.h"

namespace haskeld {

// Field order is part of the adapter's design; all start at zero or null.
struct AdapterContext {
    // The last accepted sample, a whole BIR; LocalAlloc memory.
    WINBIO_BIR* SampleCopy;
    std::size_t SampleCopySize;
    std::uint32_t EnrollmentCount;
    // One slot per sample of the engine's sample hint; LocalAlloc memory, as are the buffers.
    EnrollmentSlot* Slots;
    std::uint32_t Enrolling;
    std::uint32_t AlgorithmKind;
    // Set only once the engine's Initialize succeeded.
    RecognitionEngine* Engine;
};

inline constexpr std::uint32_t kAlgorithmFingerprint = 1;
inline constexpr std::uint32_t kAlgorithmVein = 2;

// The frame each kind's engine reads from the probe's start, whatever the sample holds:
// 320 x 480 prints, 200 x 400 vein images.
inline constexpr std::uint32_t kFingerprintFrameBytes = 320 * 480;
inline constexpr std::uint32_t kVeinFrameBytes = 200 * 400;

inline constexpr std::uint32_t FrameBytesOf(std::uint32_t kind) {
    return kind == kAlgorithmVein ? kVeinFrameBytes : kFingerprintFrameBytes;
}

inline AdapterContext* ContextOf(const WINBIO_PIPELINE* pipeline) {
    return reinterpret_cast<AdapterContext*>(pipeline->EngineContext);
}

// Frees each slot's buffer and the slot array; leaves the count, Enrolling and the lengths.
void ReleaseEnrollmentSlots(AdapterContext& context);

// Frees the kept sample: null, 0.
void FreeSampleCopy(AdapterContext& context);

}  // namespace haskeld
