// The members that describe the engine and take and give back the sample.
#include <cstring>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/member_support.h"

namespace haskeld {
namespace {

// ANSI 381 as registered: the standard format the adapter prefers and checks samples against.
constexpr std::uint16_t kAnsi381Owner = 0x001B;
constexpr std::uint16_t kAnsi381Type = 0x0401;

constexpr WINBIO_UUID kVendorFormat = {0x780634D9, 0x69C5, 0x4796, {0xA7, 0x65, 0x80, 0xEC, 0x6C, 0x53, 0x48, 0x07}};

// {AlgorithmKind, 0}.
constexpr std::size_t kIndexElementCount = 2;

constexpr std::uint8_t kProcessingLevels =
    WINBIO_DATA_FLAG_RAW | WINBIO_DATA_FLAG_INTERMEDIATE | WINBIO_DATA_FLAG_PROCESSED;
constexpr std::uint8_t kNotExported = WINBIO_DATA_FLAG_PROCESSED | WINBIO_DATA_FLAG_INTERMEDIATE |
                                      WINBIO_DATA_FLAG_SIGNED | WINBIO_DATA_FLAG_PRIVACY | WINBIO_DATA_FLAG_INTEGRITY;

// True when `bytes` bytes at `offset` lie inside a sample of `size` bytes.
bool InsideSample(std::uint64_t offset, std::uint64_t bytes, std::size_t size) {
    return offset <= size && bytes <= size - offset;
}

// The format test: either the owner or the type of ANSI 381 passes. The blocks it reads must
// lie inside the sample.
KstHResult CheckSampleFormat(const WINBIO_BIR& bir, const std::uint8_t* sample, std::size_t size) {
    if (!InsideSample(bir.StandardDataBlock.Offset, 1, size)) {
        Trace(kTraceError, "AcceptSampleData: standard data at %u outside %llu bytes", bir.StandardDataBlock.Offset,
              static_cast<unsigned long long>(size));
        return E_INVALIDARG;
    }
    if (!InsideSample(bir.HeaderBlock.Offset, sizeof(WINBIO_BIR_HEADER), size)) {
        Trace(kTraceError, "AcceptSampleData: header at %u outside %llu bytes", bir.HeaderBlock.Offset,
              static_cast<unsigned long long>(size));
        return E_INVALIDARG;
    }
    WINBIO_REGISTERED_FORMAT format;
    std::memcpy(&format, sample + bir.HeaderBlock.Offset + offsetof(WINBIO_BIR_HEADER, BiometricDataFormat),
                sizeof format);
    if (format.Owner != kAnsi381Owner && format.Type != kAnsi381Type) {
        Trace(kTraceVerbose, "AcceptSampleData: format owner 0x%04X type 0x%04X refused", format.Owner, format.Type);
        return E_INVALIDARG;
    }
    return S_OK;
}

}  // namespace

KstHResult KST_WINBIO_CALL QueryPreferredFormat(WINBIO_PIPELINE* Pipeline, WINBIO_REGISTERED_FORMAT* StandardFormat,
                                                WINBIO_UUID* VendorFormat) {
    return RunMember("QueryPreferredFormat", [&]() -> KstHResult {
        if (Pipeline == nullptr || StandardFormat == nullptr || VendorFormat == nullptr) {
            return E_POINTER;
        }
        StandardFormat->Owner = kAnsi381Owner;
        StandardFormat->Type = kAnsi381Type;
        *VendorFormat = kVendorFormat;
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL QueryIndexVectorSize(WINBIO_PIPELINE* Pipeline, std::size_t* IndexElementCount) {
    return RunMember("QueryIndexVectorSize", [&]() -> KstHResult {
        if (Pipeline == nullptr || IndexElementCount == nullptr) return E_POINTER;
        *IndexElementCount = kIndexElementCount;
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL QueryHashAlgorithms(WINBIO_PIPELINE* Pipeline, std::size_t* AlgorithmCount,
                                               std::size_t* AlgorithmBufferSize, std::uint8_t** AlgorithmBuffer) {
    return RunMember("QueryHashAlgorithms", [&]() -> KstHResult {
        if (Pipeline == nullptr || AlgorithmCount == nullptr || AlgorithmBufferSize == nullptr ||
            AlgorithmBuffer == nullptr) {
            return E_POINTER;
        }
        return E_NOTIMPL;
    });
}

KstHResult KST_WINBIO_CALL SetHashAlgorithm(WINBIO_PIPELINE* Pipeline, std::size_t /*AlgorithmBufferSize*/,
                                            std::uint8_t* AlgorithmBuffer) {
    return RunMember("SetHashAlgorithm", [&]() -> KstHResult {
        if (Pipeline == nullptr || AlgorithmBuffer == nullptr) return E_POINTER;
        return E_NOTIMPL;
    });
}

KstHResult KST_WINBIO_CALL QuerySampleHint(WINBIO_PIPELINE* Pipeline, std::size_t* SampleHint) {
    return RunMember("QuerySampleHint", [&]() -> KstHResult {
        if (Pipeline == nullptr || SampleHint == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr || context->Engine == nullptr) return E_POINTER;
        *SampleHint = context->Engine->GetSampleHint();
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL AcceptSampleData(WINBIO_PIPELINE* Pipeline, WINBIO_BIR* SampleBuffer, std::size_t SampleSize,
                                            std::uint8_t Purpose, std::uint32_t* RejectDetail) {
    return RunMember("AcceptSampleData", [&]() -> KstHResult {
        if (Pipeline == nullptr || SampleBuffer == nullptr || RejectDetail == nullptr) {
            return E_POINTER;
        }
        if (SampleSize == 0 || Purpose == 0) return E_INVALIDARG;
        // Nothing of the BIR is read before its fixed part is known to be there.
        if (SampleSize < sizeof(WINBIO_BIR)) {
            Trace(kTraceError, "AcceptSampleData: %llu bytes, shorter than a BIR",
                  static_cast<unsigned long long>(SampleSize));
            return E_INVALIDARG;
        }
        const auto* sample = reinterpret_cast<const std::uint8_t*>(SampleBuffer);
        WINBIO_BIR bir;
        std::memcpy(&bir, sample, sizeof bir);
        if (bir.StandardDataBlock.Offset != 0) {
            const KstHResult format = CheckSampleFormat(bir, sample, SampleSize);
            if (format != S_OK) return format;
        }
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr) return E_FAIL;

        FreeSampleCopy(*context);
        void* copy = CurrentSystem().AllocLocal(SampleSize, false);
        if (copy == nullptr) return E_OUTOFMEMORY;
        std::memcpy(copy, sample, SampleSize);
        context->SampleCopy = static_cast<WINBIO_BIR*>(copy);
        // The size goes with a copy that exists, never with a null one.
        context->SampleCopySize = SampleSize;
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL ExportEngineData(WINBIO_PIPELINE* Pipeline, std::uint8_t Flags, WINBIO_BIR** SampleBuffer,
                                            std::size_t* SampleSize) {
    return RunMember("ExportEngineData", [&]() -> KstHResult {
        if (Pipeline == nullptr || SampleBuffer == nullptr || SampleSize == nullptr) {
            return E_POINTER;
        }
        if ((Flags & kProcessingLevels) == 0) return E_INVALIDARG;
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr) return WINBIO_E_INVALID_DEVICE_STATE;
        // Only the raw level is exported, and never with protection bits.
        if ((Flags & kNotExported) != 0) return E_INVALIDARG;
        if (context->SampleCopy == nullptr) return WINBIO_E_INVALID_DEVICE_STATE;

        void* copy = CurrentSystem().AllocLocal(context->SampleCopySize, false);
        if (copy == nullptr) {
            *SampleBuffer = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(copy, context->SampleCopy, context->SampleCopySize);
        *SampleBuffer = static_cast<WINBIO_BIR*>(copy);
        *SampleSize = context->SampleCopySize;
        return S_OK;
    });
}

}  // namespace haskeld
