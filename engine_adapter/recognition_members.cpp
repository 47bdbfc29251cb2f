// Verification, identification and enrollment: the kept sample through the unit's engine,
// templates to and from the pipeline's storage adapter, and the scanner's lights.
#include <cstring>
#include <limits>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/member_support.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/stored_template.h"

namespace haskeld {
namespace {

// The ANSI 381 general header and image record between the standard data offset and the pixels.
constexpr std::uint64_t kPixelsBehindStandardData =
    sizeof(WINBIO_BDB_ANSI_381_HEADER) + sizeof(WINBIO_BDB_ANSI_381_RECORD);
// Pinned at 56: the fuzz support's kPixelOffset and the sample target's frame check count the same
// distance from the standard data to the pixels.
static_assert(kPixelsBehindStandardData == 56);

// The match and duplicate flags hold only 1 or 0; the fuzz targets preset 2 to see that one was
// written.
constexpr std::uint8_t kTrue = 1;
constexpr std::uint8_t kFalse = 0;

// An HRESULT fails when its sign bit is set, so success codes such as WINBIO_I_MORE_DATA do not
// count as failures.
bool Failed(KstHResult hr) { return hr < 0; }

// The lights' result is dropped: a light that cannot be set never changes a member's answer.
void SuccessLights(WINBIO_PIPELINE* pipeline) { (void)SetIndicatorLights(pipeline, kLightFull, kLightOff); }

void FailureLights(WINBIO_PIPELINE* pipeline) { (void)SetIndicatorLights(pipeline, kLightOff, kLightFull); }

// Each storage member is looked up when it is called: the service may change the table.
template <auto Member, typename... Args>
KstHResult CallStorage(WINBIO_PIPELINE* pipeline, Args... args) {
    // Member is a pointer to a member of the storage table, read afresh on every call. A missing
    // table answers E_POINTER and a missing entry E_NOTIMPL, both failures to the callers. The
    // arguments are passed on unchanged.
    WINBIO_STORAGE_INTERFACE* storage = pipeline->StorageInterface;
    if (storage == nullptr) return E_POINTER;
    const auto member = storage->*Member;
    if (member == nullptr) return E_NOTIMPL;
    return member(pipeline, args...);
}

// Only traced: the walks rely on the record count, not on the database's size.
void TraceDatabaseSize(WINBIO_PIPELINE* pipeline, const char* name) {
    WINBIO_STORAGE_INTERFACE* storage = pipeline->StorageInterface;
    if (storage == nullptr || storage->GetDatabaseSize == nullptr) return;
    // Zero when the member leaves them unwritten, so the trace never shows uninitialised values.
    std::size_t available = 0;
    std::size_t total = 0;
    const KstHResult hr = storage->GetDatabaseSize(pipeline, &available, &total);
    Trace(kTraceInfo, "%s: database size 0x%08X, %llu available of %llu", name, static_cast<unsigned>(hr),
          static_cast<unsigned long long>(available), static_cast<unsigned long long>(total));
}

// The pixels behind the kept sample's headers, or false when the sample cannot hold the frame
// the unit's engine reads: no standard data, headers beyond the end, or too few pixels.
bool ProbeOf(const AdapterContext& context, DataRef* probe) {
    const std::uint64_t size = context.SampleCopySize;
    // The size check comes first: the standard data offset is read from the copy only when the
    // copy can hold a whole WINBIO_BIR.
    if (size < sizeof(WINBIO_BIR)) return false;
    const std::uint64_t offset = context.SampleCopy->StandardDataBlock.Offset;
    // Checked before the subtraction below, which would otherwise wrap: with offset 80, a sample
    // of 100 bytes stops here.
    if (offset == 0 || offset + kPixelsBehindStandardData > size) return false;
    const std::uint64_t pixels = size - offset - kPixelsBehindStandardData;
    // With a frame of 80000 bytes and offset 80, the sample needs 80 + 56 + 80000 = 80136 bytes;
    // one byte fewer is a bad capture.
    if (pixels < FrameBytesOf(context.AlgorithmKind)) return false;
    const auto* start = reinterpret_cast<const std::uint8_t*>(context.SampleCopy) + offset + kPixelsBehindStandardData;
    probe->Data = start;
    // The probe spans every byte behind the headers, not just the frame; lengths past the 32-bit
    // range are held at its maximum.
    probe->Length = pixels > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                       : static_cast<std::uint32_t>(pixels);
    return true;
}

// The extraction rule: S_OK with the probe as the engine's current template; a poor (or too
// short) sample is a bad capture with reject detail 7; an engine error is E_FAIL.
KstHResult ExtractProbe(const char* name, AdapterContext& context, std::uint32_t* rejectDetail) {
    DataRef probe{};
    // rejectDetail is written only on a bad capture; on S_OK and E_FAIL the caller's value stays.
    if (!ProbeOf(context, &probe)) {
        Trace(kTraceError, "%s: sample of %llu bytes holds no whole frame", name,
              static_cast<unsigned long long>(context.SampleCopySize));
        *rejectDetail = WINBIO_FP_POOR_QUALITY;
        return WINBIO_E_BAD_CAPTURE;
    }
    // Engine must be non-null; every caller checks it first through HasEngineAndSample.
    const int result = context.Engine->ExtractFeatures(probe);
    Trace(kTraceInfo, "%s: extraction %d", name, result);
    if (result == kExtractTemplateMade) return S_OK;
    if (result == kExtractPoorQuality) {
        *rejectDetail = WINBIO_FP_POOR_QUALITY;
        return WINBIO_E_BAD_CAPTURE;
    }
    // Nothing was made: the current template is empty or an earlier sample's.
    return E_FAIL;
}

bool HasEngineAndSample(const AdapterContext* context) {
    // When this is false, verify and identify answer E_FAIL and UpdateEnrollment answers
    // WINBIO_E_INVALID_DEVICE_STATE.
    return context != nullptr && context->Engine != nullptr && context->SampleCopy != nullptr;
}

// Slots that hold a template: the ring is full once the count reaches the hint.
std::uint32_t FilledSlots(const AdapterContext& context) {
    const std::uint32_t hint = context.Engine->GetSampleHint();
    // With a hint of 3, counts 0, 2 and 7 give 0, 2 and 3 filled slots, the last because later
    // samples overwrite earlier slots.
    return context.EnrollmentCount < hint ? context.EnrollmentCount : hint;
}

// QueryByContent under the unit's vector, the count, the first record.
KstHResult OpenResultSet(WINBIO_PIPELINE* pipeline, std::uint32_t kind, std::size_t* count) {
    // Stops at the first failed step and returns its code, so WINBIO_E_DATABASE_NO_RESULTS from
    // the query reaches the caller, which treats it as an empty result set. The count is read
    // before FirstRecord, so it stays set even when positioning fails.
    IndexVector index = IndexVectorFor(kind);
    KstHResult hr = CallStorage<&WINBIO_STORAGE_INTERFACE::QueryByContent>(pipeline, WINBIO_SUBTYPE_ANY, index.Elements,
                                                                           kIndexVectorLength);
    if (Failed(hr)) return hr;
    hr = CallStorage<&WINBIO_STORAGE_INTERFACE::GetRecordCount>(pipeline, count);
    if (Failed(hr)) return hr;
    return CallStorage<&WINBIO_STORAGE_INTERFACE::FirstRecord>(pipeline);
}

}  // namespace

KstHResult KST_WINBIO_CALL VerifyFeatureSet(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                            std::uint8_t SubFactor, std::uint8_t* Match, std::uint8_t** PayloadBlob,
                                            std::size_t* PayloadBlobSize, std::uint8_t** HashValue,
                                            std::size_t* HashSize, std::uint32_t* RejectDetail) {
    return RunMember("VerifyFeatureSet", [&]() -> KstHResult {
        if (Pipeline == nullptr || Identity == nullptr || Match == nullptr || PayloadBlob == nullptr ||
            PayloadBlobSize == nullptr || HashValue == nullptr || HashSize == nullptr || RejectDetail == nullptr) {
            return E_POINTER;
        }
        // No path may leave the caller reading a match it was never told.
        *Match = kFalse;
        AdapterContext* context = ContextOf(Pipeline);
        // Checked before the sub-factor, so sub-factor 0 on a context without an engine or a kept
        // sample answers E_FAIL rather than E_INVALIDARG.
        if (!HasEngineAndSample(context)) return E_FAIL;
        if (SubFactor == 0) {
            Trace(kTraceError, "VerifyFeatureSet: sub-factor 0");
            return E_INVALIDARG;
        }

        KstHResult hr = CallStorage<&WINBIO_STORAGE_INTERFACE::QueryBySubject>(Pipeline, Identity, SubFactor);
        Trace(kTraceInfo, "VerifyFeatureSet: query by subject 0x%08X", static_cast<unsigned>(hr));
        // Any query failure, a missing storage member included, is reported as no match, without
        // lights.
        if (Failed(hr)) return WINBIO_E_NO_MATCH;

        // Only the subject's first record is examined.
        WINBIO_STORAGE_RECORD record{};
        hr = CallStorage<&WINBIO_STORAGE_INTERFACE::GetCurrentRecord>(Pipeline, &record);
        if (Failed(hr)) return hr == WINBIO_E_DATABASE_NO_RESULTS ? WINBIO_E_NO_MATCH : hr;

        // Extraction comes only after the subject has a record, so a claim of an unknown subject
        // never runs the engine or writes rejectDetail.
        hr = ExtractProbe("VerifyFeatureSet", *context, RejectDetail);
        if (hr != S_OK) return hr;

        const StoredTemplate stored = ReadStoredRecord(record);
        // A stored kind other than the unit's is no match and lights nothing; only the engine's
        // own non-match shows the failure lights.
        if (stored.Kind != context->AlgorithmKind) {
            Trace(kTraceInfo, "VerifyFeatureSet: stored kind %u, unit kind %u", stored.Kind, context->AlgorithmKind);
            return WINBIO_E_NO_MATCH;
        }
        const int result = context->Engine->Match(context->Engine->GetCurrentTemplate(), stored.Template);
        Trace(kTraceInfo, "VerifyFeatureSet: match %d", result);
        if (result != kMatchFound) {
            FailureLights(Pipeline);
            return WINBIO_E_NO_MATCH;
        }
        *Match = kTrue;
        // The storage adapter's own buffers, as the service expects them.
        *PayloadBlob = record.PayloadBlob;
        *PayloadBlobSize = record.PayloadBlobSize;
        *HashValue = nullptr;
        *HashSize = 0;
        *RejectDetail = 0;
        SuccessLights(Pipeline);
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL IdentifyFeatureSet(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                              std::uint8_t* SubFactor, std::uint8_t** PayloadBlob,
                                              std::size_t* PayloadBlobSize, std::uint8_t** HashValue,
                                              std::size_t* HashSize, std::uint32_t* RejectDetail) {
    return RunMember("IdentifyFeatureSet", [&]() -> KstHResult {
        if (Pipeline == nullptr || Identity == nullptr || SubFactor == nullptr || PayloadBlob == nullptr ||
            PayloadBlobSize == nullptr || HashValue == nullptr || HashSize == nullptr || RejectDetail == nullptr) {
            return E_POINTER;
        }
        AdapterContext* context = ContextOf(Pipeline);
        // E_FAIL without an engine or a kept sample, before any storage call.
        if (!HasEngineAndSample(context)) return E_FAIL;
        TraceDatabaseSize(Pipeline, "IdentifyFeatureSet");

        // The probe is extracted before the query, so a poor sample ends in a bad capture without
        // touching storage.
        KstHResult hr = ExtractProbe("IdentifyFeatureSet", *context, RejectDetail);
        if (hr != S_OK) return hr;

        std::size_t count = 0;
        hr = OpenResultSet(Pipeline, context->AlgorithmKind, &count);
        Trace(kTraceInfo, "IdentifyFeatureSet: query by content 0x%08X, %llu records", static_cast<unsigned>(hr),
              static_cast<unsigned long long>(count));
        // An empty result set is an unknown identity with the failure lights; any other failure, a
        // missing storage member included, is returned as it came.
        if (hr == WINBIO_E_DATABASE_NO_RESULTS) {
            FailureLights(Pipeline);
            return WINBIO_E_UNKNOWN_ID;
        }
        if (Failed(hr)) return hr;

        // Taken once: matching never changes the engine's current template.
        const DataRef probe = context->Engine->GetCurrentTemplate();
        // The walk is bounded by the record count. It stops early when a record cannot be read or
        // the cursor cannot move, and both cases end as an unknown identity.
        for (std::size_t i = 0; i < count; ++i) {
            WINBIO_STORAGE_RECORD record{};
            const KstHResult current = CallStorage<&WINBIO_STORAGE_INTERFACE::GetCurrentRecord>(Pipeline, &record);
            if (Failed(current)) break;
            const StoredTemplate stored = ReadStoredRecord(record);
            // Records of another kind are passed over unmatched. The first record that matches
            // wins: if records 2 and 4 both match, record 2 is returned.
            if (stored.Kind == context->AlgorithmKind) {
                const int result = context->Engine->Match(probe, stored.Template);
                Trace(kTraceInfo, "IdentifyFeatureSet: record %llu match %d", static_cast<unsigned long long>(i),
                      result);
                if (result == kMatchFound) {
                    // Copied now: the record lives only until the next storage call.
                    std::memcpy(Identity, record.Identity, sizeof *Identity);
                    *SubFactor = record.SubFactor;
                    *PayloadBlob = record.PayloadBlob;
                    *PayloadBlobSize = record.PayloadBlobSize;
                    *HashValue = nullptr;
                    *HashSize = 0;
                    *RejectDetail = 0;
                    SuccessLights(Pipeline);
                    return S_OK;
                }
            }
            if (Failed(CallStorage<&WINBIO_STORAGE_INTERFACE::NextRecord>(Pipeline))) break;
        }
        FailureLights(Pipeline);
        return WINBIO_E_UNKNOWN_ID;
    });
}

KstHResult KST_WINBIO_CALL CreateEnrollment(WINBIO_PIPELINE* Pipeline) {
    return RunMember("CreateEnrollment", [&]() -> KstHResult {
        if (Pipeline == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr || context->Engine == nullptr) return E_FAIL;
        // Starting over drops the slots and templates of any earlier enrollment.
        ReleaseEnrollmentSlots(*context);
        context->EnrollmentCount = 0;
        const std::uint32_t hint = context->Engine->GetSampleHint();
        // One slot per sample of the hint. UpdateEnrollment allocates a slot's buffer only while
        // it reads null, so the array must start with null Buffers.
        context->Slots =
            static_cast<EnrollmentSlot*>(CurrentSystem().AllocLocal(std::size_t{hint} * sizeof(EnrollmentSlot), true));
        // Open even without slots: the members that need them then answer a bad state.
        context->Enrolling = 1;
        // E_OUTOFMEMORY still leaves Enrolling set with null Slots, and Update answers that state
        // with WINBIO_E_INVALID_DEVICE_STATE.
        return context->Slots == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

KstHResult KST_WINBIO_CALL UpdateEnrollment(WINBIO_PIPELINE* Pipeline, std::uint32_t* RejectDetail) {
    return RunMember("UpdateEnrollment", [&]() -> KstHResult {
        if (Pipeline == nullptr || RejectDetail == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        // A missing engine, sample, slot array or open enrollment is a bad state. So is a hint of
        // 0, which would make the modulo below divide by zero.
        if (!HasEngineAndSample(context) || context->Slots == nullptr) {
            return WINBIO_E_INVALID_DEVICE_STATE;
        }
        if (context->Enrolling == 0) return WINBIO_E_INVALID_DEVICE_STATE;
        RecognitionEngine& engine = *context->Engine;
        const std::uint32_t hint = engine.GetSampleHint();
        if (hint == 0) return WINBIO_E_INVALID_DEVICE_STATE;

        // Once the hint is reached each sample replaces the oldest.
        const std::uint32_t count = context->EnrollmentCount;
        // With a hint of 3, counts 0 to 2 fill slots 0 to 2, and count 4 overwrites slot 1.
        const std::uint32_t index = count < hint ? count : count % hint;
        EnrollmentSlot& slot = context->Slots[index];
        const std::uint32_t capacity = engine.GetTemplateCapacity();
        // A slot's buffer is allocated once, at the engine's capacity, and reused when the ring
        // wraps. Its length says capacity until a template is copied in.
        if (slot.Buffer == nullptr) {
            slot.Buffer = static_cast<std::uint8_t*>(CurrentSystem().AllocLocal(capacity, true));
            if (slot.Buffer == nullptr) return E_OUTOFMEMORY;
            slot.Length = capacity;
        }

        const KstHResult hr = ExtractProbe("UpdateEnrollment", *context, RejectDetail);
        // A failed extraction leaves the count unchanged, so a refused sample is never counted,
        // though a newly allocated slot keeps its buffer.
        if (hr != S_OK) return hr;

        const DataRef current = engine.GetCurrentTemplate();
        // Checked against the capacity the buffer was made with, so the copy below cannot run past
        // the slot.
        if (current.Data == nullptr || current.Length > capacity) {
            // The slot holds the engine's capacity and no more.
            Trace(kTraceError, "UpdateEnrollment: template of %u bytes, slots hold %u", current.Length, capacity);
            return E_FAIL;
        }
        std::memcpy(slot.Buffer, current.Data, current.Length);
        slot.Length = current.Length;
        ++context->EnrollmentCount;
        // With a hint of 1, the first successful update answers S_OK; every update past the hint
        // also answers S_OK.
        return context->EnrollmentCount < hint ? WINBIO_I_MORE_DATA : S_OK;
    });
}

KstHResult KST_WINBIO_CALL GetEnrollmentStatus(WINBIO_PIPELINE* Pipeline, std::uint32_t* RejectDetail) {
    return RunMember("GetEnrollmentStatus", [&]() -> KstHResult {
        if (Pipeline == nullptr || RejectDetail == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        // Only the open flag is looked at, not the count or the slots.
        if (context == nullptr || context->Enrolling == 0) return WINBIO_E_INVALID_DEVICE_STATE;
        // Open means more data, also past the hint: the update's own result tells completion.
        return WINBIO_I_MORE_DATA;
    });
}

KstHResult KST_WINBIO_CALL GetEnrollmentHash(WINBIO_PIPELINE* Pipeline, std::uint8_t** HashValue,
                                             std::size_t* HashSize) {
    return RunMember("GetEnrollmentHash", [&]() -> KstHResult {
        if (Pipeline == nullptr || HashValue == nullptr || HashSize == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        if (context == nullptr || context->Enrolling == 0) return WINBIO_E_INVALID_DEVICE_STATE;
        // No enrollment hash is made; an open enrollment only changes which error is returned.
        return E_NOTIMPL;
    });
}

KstHResult KST_WINBIO_CALL CheckForDuplicate(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                             std::uint8_t* SubFactor, std::uint8_t* Duplicate) {
    return RunMember("CheckForDuplicate", [&]() -> KstHResult {
        if (Pipeline == nullptr || Identity == nullptr || SubFactor == nullptr || Duplicate == nullptr) {
            return E_POINTER;
        }
        AdapterContext* context = ContextOf(Pipeline);
        // Without an engine, slots or any counted sample this answers E_FAIL, before the open flag
        // is checked.
        if (context == nullptr || context->Engine == nullptr || context->Slots == nullptr ||
            context->EnrollmentCount == 0) {
            return E_FAIL;
        }
        if (context->Enrolling == 0) return WINBIO_E_INVALID_DEVICE_STATE;
        RecognitionEngine& engine = *context->Engine;

        // Judged after the build: without an enrollment template there is nothing to compare,
        // and "no duplicate" would be a guess.
        const int built = engine.BuildEnrollmentTemplate(context->Slots, FilledSlots(*context));
        // The build replaces the engine's current template, so the probe extracted for the last
        // update is gone after this call.
        const DataRef enrolled = engine.GetCurrentTemplate();
        if (built != 0 || enrolled.Length == 0) {
            Trace(kTraceError, "CheckForDuplicate: build %d, template of %u bytes", built, enrolled.Length);
            return E_FAIL;
        }
        // Duplicate is written only once the template is built; an earlier failure leaves the
        // caller's flag as it was.
        TraceDatabaseSize(Pipeline, "CheckForDuplicate");
        *Duplicate = kFalse;

        std::size_t count = 0;
        KstHResult hr = OpenResultSet(Pipeline, context->AlgorithmKind, &count);
        Trace(kTraceInfo, "CheckForDuplicate: query by content 0x%08X, %llu records", static_cast<unsigned>(hr),
              static_cast<unsigned long long>(count));
        // No records under the unit's vector means no duplicate, with S_OK.
        if (hr == WINBIO_E_DATABASE_NO_RESULTS) return S_OK;
        if (Failed(hr)) return hr;

        for (std::size_t i = 0; i < count; ++i) {
            WINBIO_STORAGE_RECORD record{};
            hr = CallStorage<&WINBIO_STORAGE_INTERFACE::GetCurrentRecord>(Pipeline, &record);
            // Unlike identification, a failed read other than no results ends the check with that
            // code rather than as no duplicate.
            if (hr == WINBIO_E_DATABASE_NO_RESULTS) return S_OK;
            if (Failed(hr)) return hr;
            const StoredTemplate stored = ReadStoredRecord(record);
            // The enrolled template is reused across every Match call, which leaves the current
            // template unchanged.
            if (stored.Kind == context->AlgorithmKind && engine.Match(enrolled, stored.Template) == kMatchFound) {
                *Duplicate = kTrue;
                *SubFactor = record.SubFactor;
                // Identity and sub-factor are copied before any further storage call, while the
                // record still lives.
                std::memcpy(Identity, record.Identity, sizeof *Identity);
                return S_OK;
            }
            hr = CallStorage<&WINBIO_STORAGE_INTERFACE::NextRecord>(Pipeline);
            // Running off the end of the result set counts as no duplicate; other cursor failures
            // are returned.
            if (hr == WINBIO_E_DATABASE_NO_MORE_RECORDS || hr == WINBIO_E_DATABASE_NO_RESULTS) {
                return S_OK;
            }
            if (Failed(hr)) return hr;
        }
        return S_OK;
    });
}

KstHResult KST_WINBIO_CALL CommitEnrollment(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                            std::uint8_t SubFactor, std::uint8_t* PayloadBlob,
                                            std::size_t PayloadSize) {
    return RunMember("CommitEnrollment", [&]() -> KstHResult {
        if (Pipeline == nullptr || Identity == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        // A bad state without an engine, slots or at least one counted sample, or when no
        // enrollment is open.
        if (context == nullptr || context->Engine == nullptr || context->Slots == nullptr ||
            context->EnrollmentCount == 0) {
            return WINBIO_E_INVALID_DEVICE_STATE;
        }
        if (context->Enrolling == 0) return WINBIO_E_INVALID_DEVICE_STATE;
        // Sub-factor 0 and identity types other than GUID and SID are refused before storage is
        // asked anything.
        if (SubFactor == 0 || (Identity->Type != WINBIO_ID_TYPE_GUID && Identity->Type != WINBIO_ID_TYPE_SID)) {
            Trace(kTraceError, "CommitEnrollment: sub-factor %u, identity type %u", SubFactor, Identity->Type);
            return E_INVALIDARG;
        }
        // A missing storage member only means the subject cannot be looked up.
        if (!Failed(CallStorage<&WINBIO_STORAGE_INTERFACE::QueryBySubject>(Pipeline, Identity, SubFactor))) {
            // Reached only when the lookup succeeds, that is, when the subject already has a
            // record under this sub-factor.
            Trace(kTraceError, "CommitEnrollment: subject already enrolled for sub-factor %u", SubFactor);
            return WINBIO_E_DUPLICATE_ENROLLMENT;
        }
        RecognitionEngine& engine = *context->Engine;
        // A failed build leaves the enrollment open, so the caller can still update or discard it.
        const int built = engine.BuildEnrollmentTemplate(context->Slots, FilledSlots(*context));
        const DataRef enrolled = engine.GetCurrentTemplate();
        // An empty template would be stored as a record that never matches.
        if (built != 0 || enrolled.Data == nullptr || enrolled.Length == 0) {
            Trace(kTraceError, "CommitEnrollment: build %d, template of %u bytes", built, enrolled.Length);
            return WINBIO_E_INVALID_DEVICE_STATE;
        }

        // From the blob on the enrollment ends, whatever the outcome.
        context->Enrolling = 0;
        // The blob is the stored-template header followed by the template. A 1000-byte template
        // behind a 12-byte header makes a 1012-byte blob, the size the sample target checks as
        // Template.Length + 12.
        const std::size_t blobSize = std::size_t{enrolled.Length} + kStoredTemplateHeaderBytes;
        auto* blob = static_cast<std::uint8_t*>(CurrentSystem().AllocLocal(blobSize, false));
        if (blob == nullptr) return E_OUTOFMEMORY;
        WriteStoredTemplateHeader(blob, context->AlgorithmKind);
        std::memcpy(blob + kStoredTemplateHeaderBytes, enrolled.Data, enrolled.Length);

        IndexVector index = IndexVectorFor(context->AlgorithmKind);
        WINBIO_STORAGE_RECORD record{};
        // The record only points at the caller's identity, the index vector on this frame and the
        // local blob. The blob is freed as soon as AddRecord returns, so storage must copy what it
        // keeps during that call.
        record.Identity = Identity;
        record.SubFactor = SubFactor;
        record.IndexVector = index.Elements;
        record.IndexElementCount = kIndexVectorLength;
        record.TemplateBlob = blob;
        record.TemplateBlobSize = blobSize;
        record.PayloadBlob = PayloadBlob;
        // No bytes behind a null payload, whatever its size says.
        record.PayloadBlobSize = PayloadBlob != nullptr ? PayloadSize : 0;
        const KstHResult hr = CallStorage<&WINBIO_STORAGE_INTERFACE::AddRecord>(Pipeline, &record);
        CurrentSystem().FreeLocal(blob);
        Trace(kTraceInfo, "CommitEnrollment: add record 0x%08X", static_cast<unsigned>(hr));
        // Only a successful add lights success; a failed add returns its code with no lights, and
        // the enrollment stays closed either way.
        if (!Failed(hr)) SuccessLights(Pipeline);
        return hr;
    });
}

KstHResult KST_WINBIO_CALL DiscardEnrollment(WINBIO_PIPELINE* Pipeline) {
    return RunMember("DiscardEnrollment", [&]() -> KstHResult {
        if (Pipeline == nullptr) return E_POINTER;
        AdapterContext* context = ContextOf(Pipeline);
        // E_FAIL only without a context; otherwise S_OK whether or not an enrollment was open.
        if (context == nullptr) return E_FAIL;
        // Only the enrollment goes; the kept sample stays for later members.
        ReleaseEnrollmentSlots(*context);
        context->Enrolling = 0;
        FailureLights(Pipeline);
        return S_OK;
    });
}

}  // namespace haskeld
