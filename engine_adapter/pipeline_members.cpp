// Setting up and tearing down a pipeline: Attach, Detach, ClearContext, NotifyPowerChange.
#include <memory>
#include <new>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/fingerprint_engine.h"
#include "engine_adapter/member_support.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/vein_engine.h"

namespace haskeld {
namespace {

// The members check a probe for the frame size of its unit's kind; the vein engine reads that.
static_assert(FrameBytesOf(kAlgorithmVein) == kVeinImageBytes);

constexpr std::uint32_t kPowerSuspend = 4;           // PBT_APMSUSPEND
constexpr std::uint32_t kPowerStatusChange = 10;     // PBT_APMPOWERSTATUSCHANGE
constexpr std::uint32_t kPowerResumeAutomatic = 18;  // PBT_APMRESUMEAUTOMATIC

// The engine for the kind, constructed but not initialised; null for a kind of no engine or
// when it cannot be allocated (*outOfMemory then says which).
std::unique_ptr<RecognitionEngine> BuildEngine(std::uint32_t kind, bool* outOfMemory) {
    AdapterSystem& system = CurrentSystem();
    *outOfMemory = false;
    if (kind == kAlgorithmFingerprint) {
        std::unique_ptr<RecognitionEngine> engine(new (std::nothrow) FingerprintEngine(system.Settings()));
        *outOfMemory = engine == nullptr;
        return engine;
    }
    if (kind == kAlgorithmVein) {
        std::unique_ptr<VeinEngine> engine(new (std::nothrow) VeinEngine(system.VeinSdk()));
        if (engine == nullptr) {
            *outOfMemory = true;
            return nullptr;
        }
        engine->SetThresholdIndex(ReadVeinFarIndex(system.Settings()));
        return engine;
    }
    return nullptr;
}

}  // namespace

KstHResult KST_WINBIO_CALL Attach(WINBIO_PIPELINE* Pipeline) {
    return RunMember("Attach", [&]() -> KstHResult {
        if (Pipeline == nullptr) return E_POINTER;
        if (Pipeline->EngineContext != nullptr || Pipeline->EngineHandle != KstWinBioInvalidHandle()) {
            return WINBIO_E_INVALID_DEVICE_STATE;
        }
        auto* context = new (std::nothrow) AdapterContext{};
        if (context == nullptr) return E_OUTOFMEMORY;
        // Attached at once: from here on every failure leaves the context for Detach.
        Pipeline->EngineContext = reinterpret_cast<WINIBIO_ENGINE_CONTEXT*>(context);

        KstHResult hr = QueryAlgorithmKind(Pipeline, &context->AlgorithmKind);
        if (hr != S_OK) return hr;

        bool outOfMemory = false;
        std::unique_ptr<RecognitionEngine> engine = BuildEngine(context->AlgorithmKind, &outOfMemory);
        if (outOfMemory) return E_OUTOFMEMORY;
        if (engine == nullptr) {
            Trace(kTraceError, "Attach: unsupported algorithm kind %u", context->AlgorithmKind);
            return E_FAIL;
        }
        hr = engine->Initialize();
        if (hr != S_OK) {
            // A half-initialised engine is never kept: members that need one find none.
            Trace(kTraceError, "Attach: engine initialisation failed 0x%08X", static_cast<unsigned>(hr));
            return hr;
        }
        context->Engine = engine.release();
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL Detach(WINBIO_PIPELINE* Pipeline) {
    return RunMember("Detach", [&]() -> KstHResult {
        if (Pipeline == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr) return WINBIO_E_INVALID_DEVICE_STATE;
        FreeSampleCopy(*context);
        ReleaseEnrollmentSlots(*context);
        delete context->Engine;
        context->Engine = nullptr;
        delete context;
        Pipeline->EngineContext = nullptr;
        Pipeline->EngineHandle = KstWinBioInvalidHandle();
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL ClearContext(WINBIO_PIPELINE* Pipeline) {
    return RunMember("ClearContext", [&]() -> KstHResult {
        if (Pipeline == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr) return S_OK;
        FreeSampleCopy(*context);
        ReleaseEnrollmentSlots(*context);
        // The slots are gone, so the enrollment is too: an open one would report more data
        // while every update failed.
        context->Enrolling = 0;
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL NotifyPowerChange(WINBIO_PIPELINE* Pipeline, std::uint32_t PowerEventType) {
    return RunMember("NotifyPowerChange", [&]() -> KstHResult {
        if (Pipeline == nullptr) return E_POINTER;
        switch (PowerEventType) {
        case kPowerSuspend:
        case kPowerStatusChange:
        case kPowerResumeAutomatic:
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    });
}

}  // namespace haskeld
