// Biometric-framework types the engine adapter exchanges with the biometric service, in the
// service's own in-memory layouts. No platform header declares them here, so they are ours.
// Portable: fixed-width types only, so the engines' portable code and native tests use the
// same records the DLL hands to the service. In a Win32 shell include it after <windows.h>:
// the codes below then keep the platform's definitions where it has them.
#pragma once

#include <cstddef>
#include <cstdint>

// One calling convention on x64; the 32-bit service calls adapters with stdcall.
#if defined(_WIN32)
#define KST_WINBIO_CALL __stdcall
#else
#define KST_WINBIO_CALL
#endif

// Widths as the service sees them: HRESULT and ULONG 32-bit, UCHAR and BOOLEAN 8-bit,
// SIZE_T pointer-wide, handles plain pointers.
using KstHResult = std::int32_t;
using KstWinBioHandle = void*;

// ---- codes ------------------------------------------------------------------------------

// The Windows codes the adapter answers with, where no platform header brought them.
#ifndef S_OK
#define S_OK static_cast<KstHResult>(0)
#endif
#ifndef E_NOTIMPL
// The cast turns the unsigned literal into a signed 32-bit value, so 0x80004001 becomes negative.
// Under the HRESULT rule that a set top bit means failure, every E_ and WINBIO_E_ code in this
// block therefore reads as a failure.
#define E_NOTIMPL static_cast<KstHResult>(0x80004001u)
#endif
#ifndef E_POINTER
#define E_POINTER static_cast<KstHResult>(0x80004003u)
#endif
#ifndef E_FAIL
#define E_FAIL static_cast<KstHResult>(0x80004005u)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY static_cast<KstHResult>(0x8007000Eu)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG static_cast<KstHResult>(0x80070057u)
#endif

#ifndef WINBIO_E_UNKNOWN_ID
// Each code has its own guard, so a platform header that defines only some of these keeps its
// definitions for those, and the literals here supply the rest.
#define WINBIO_E_UNKNOWN_ID static_cast<KstHResult>(0x80098003u)
#endif
#ifndef WINBIO_E_NO_MATCH
#define WINBIO_E_NO_MATCH static_cast<KstHResult>(0x80098005u)
#endif
#ifndef WINBIO_E_BAD_CAPTURE
#define WINBIO_E_BAD_CAPTURE static_cast<KstHResult>(0x80098008u)
#endif
#ifndef WINBIO_E_INVALID_DEVICE_STATE
#define WINBIO_E_INVALID_DEVICE_STATE static_cast<KstHResult>(0x8009800Fu)
#endif
#ifndef WINBIO_E_DUPLICATE_ENROLLMENT
#define WINBIO_E_DUPLICATE_ENROLLMENT static_cast<KstHResult>(0x8009801Cu)
#endif
#ifndef WINBIO_E_DATABASE_NO_RESULTS
#define WINBIO_E_DATABASE_NO_RESULTS static_cast<KstHResult>(0x8009801Fu)
#endif
#ifndef WINBIO_E_DATABASE_NO_MORE_RECORDS
#define WINBIO_E_DATABASE_NO_MORE_RECORDS static_cast<KstHResult>(0x80098020u)
#endif
#ifndef WINBIO_I_MORE_DATA
// Its top bit is clear, so the value is non-negative and a sign test treats it as success. A
// comparison against S_OK alone does not, so callers must choose which of the two tests they mean.
#define WINBIO_I_MORE_DATA static_cast<KstHResult>(0x00090001u)
#endif

// Reject detail of a poor fingerprint sample.
constexpr std::uint32_t WINBIO_FP_POOR_QUALITY = 7;

// Declared as uint32 to match the width of the Type member at the head of both interface tables.
constexpr std::uint32_t WINBIO_ADAPTER_TYPE_ENGINE = 2;

// Sub-factor that matches every sub-factor in a storage query.
constexpr std::uint8_t WINBIO_SUBTYPE_ANY = 0xFF;

// The values WINBIO_IDENTITY::Type takes. Each one names the member of Value that holds the
// identity: Null or Wildcard for a bare u32, TemplateGuid for a GUID, AccountSid for a SID.
constexpr std::uint32_t WINBIO_ID_TYPE_NULL = 0;
constexpr std::uint32_t WINBIO_ID_TYPE_WILDCARD = 1;
constexpr std::uint32_t WINBIO_ID_TYPE_GUID = 2;
constexpr std::uint32_t WINBIO_ID_TYPE_SID = 3;

// Processing levels of exported sample data.
constexpr std::uint8_t WINBIO_DATA_FLAG_RAW = 0x20;
// The level bits 0x20, 0x40 and 0x80 lie above the protection bits 0x01 to 0x04. A flags byte can
// therefore carry a level and protection bits together without any bit overlapping.
constexpr std::uint8_t WINBIO_DATA_FLAG_INTERMEDIATE = 0x40;
constexpr std::uint8_t WINBIO_DATA_FLAG_PROCESSED = 0x80;
// Protection bits; the adapter exports none of them.
constexpr std::uint8_t WINBIO_DATA_FLAG_INTEGRITY = 0x01;
constexpr std::uint8_t WINBIO_DATA_FLAG_PRIVACY = 0x02;
constexpr std::uint8_t WINBIO_DATA_FLAG_SIGNED = 0x04;

// ---- plain records ----------------------------------------------------------------------

struct WINBIO_UUID {
    // The fields are 4, 2, 2 and 8 bytes, each already on its own alignment, so the record packs
    // to exactly 16 bytes with no padding.
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// Two u16 values in 4 bytes. This is the first member of each interface table, ahead of Type.
struct WINBIO_VERSION {
    std::uint16_t MajorVersion;
    std::uint16_t MinorVersion;
};

// A data format registered with the biometric registration authority: owner and type.
struct WINBIO_REGISTERED_FORMAT {
    // Two u16 values, 4 bytes with no padding. A BIR header uses it for both its data format and
    // its product id.
    std::uint16_t Owner;
    std::uint16_t Type;
};

// Size and offset (from the start of the BIR) of one block of a BIR.
struct WINBIO_BIR_DATA {
    // Offsets count from the BIR root, not from the previous block. A header block placed directly
    // behind the 32-byte root therefore has Offset 32.
    std::uint32_t Size;
    std::uint32_t Offset;
};

// The root of a biometric information record; the blocks follow it in the same buffer.
struct WINBIO_BIR {
    // Four 8-byte descriptors at offsets 0, 8, 16 and 24, giving 32 bytes. The asserts below place
    // StandardDataBlock at 8.
    WINBIO_BIR_DATA HeaderBlock;
    WINBIO_BIR_DATA StandardDataBlock;
    WINBIO_BIR_DATA VendorDataBlock;
    WINBIO_BIR_DATA SignatureBlock;
};

// Layout trace: ValidFields at 0, the three bytes at 2 to 4, then padding to 8 for Type. Subtype,
// Purpose and DataQuality sit at 12 to 14, padding runs to 16 for CreationDate, and ValidityPeriod
// fills 24 to 40.
struct WINBIO_BIR_HEADER {
    std::uint16_t ValidFields;
    std::uint8_t HeaderVersion;
    std::uint8_t PatronHeaderVersion;
    std::uint8_t DataFlags;
    std::uint32_t Type;
    std::uint8_t Subtype;
    std::uint8_t Purpose;
    std::int8_t DataQuality;
    std::int64_t CreationDate;
    // Two int64 values. Their alignment forces the padding before CreationDate, and their
    // placement is what puts BiometricDataFormat at 40.
    struct {
        std::int64_t BeginDate;
        std::int64_t EndDate;
    } ValidityPeriod;
    // BiometricDataFormat at 40 and ProductId at 44 end the record at 48, a multiple of its 8-byte
    // alignment, so no tail padding is added.
    WINBIO_REGISTERED_FORMAT BiometricDataFormat;
    WINBIO_REGISTERED_FORMAT ProductId;
};

// The in-memory ANSI 381 headers in front of the pixels of a standard data block:
// general header, then one image record header.
struct WINBIO_BDB_ANSI_381_HEADER {
    // RecordLength at 0 gives the record 8-byte alignment. The fields after it run to 38, and
    // Reserved ends at 38; rounding up to a multiple of 8 makes the size 40.
    std::uint64_t RecordLength;
    std::uint32_t FormatIdentifier;
    std::uint32_t VersionNumber;
    WINBIO_REGISTERED_FORMAT ProductId;
    std::uint16_t CaptureDeviceId;
    std::uint16_t ImageAcquisitionLevel;
    std::uint16_t HorizontalScanResolution;
    std::uint16_t VerticalScanResolution;
    std::uint16_t HorizontalImageResolution;
    std::uint16_t VerticalImageResolution;
    std::uint8_t ElementCount;
    std::uint8_t ScaleUnits;
    std::uint8_t PixelDepth;
    std::uint8_t ImageCompressionAlg;
    std::uint16_t Reserved;
};

// BlockLength at 0, the two u16 line lengths at 4 and 6, and six bytes at 8 to 13. The 4-byte
// alignment of BlockLength rounds the size up to 16.
struct WINBIO_BDB_ANSI_381_RECORD {
    std::uint32_t BlockLength;
    std::uint16_t HorizontalLineLength;
    std::uint16_t VerticalLineLength;
    std::uint8_t Position;
    std::uint8_t CountOfViews;
    std::uint8_t ViewNumber;
    std::uint8_t ImageQuality;
    std::uint8_t ImpressionType;
    std::uint8_t Reserved;
};

// Room for the longest security identifier.
constexpr std::size_t KST_WINBIO_SID_SIZE = 68;

// Type takes 4 bytes. The union is as large as its biggest member, AccountSid at 4 + 68 = 72, and
// aligns to 4, so Value starts at 4 and the whole identity is 76 bytes.
struct WINBIO_IDENTITY {
    std::uint32_t Type;
    union {
        std::uint32_t Null;
        std::uint32_t Wildcard;
        WINBIO_UUID TemplateGuid;
        struct {
            // Size is stored beside a fixed 68-byte Data array, so a SID shorter than the room
            // reserved for it leaves the tail of Data unused.
            std::uint32_t Size;
            std::uint8_t Data[KST_WINBIO_SID_SIZE];
        } AccountSid;
    } Value;
};

// A record as the storage adapter hands it out and takes it in; every pointer belongs to
// whoever filled the record.
struct WINBIO_STORAGE_RECORD {
    // On 64-bit targets: Identity at 0, SubFactor at 8, then padding to 16 for IndexVector. The
    // size_t counts and pointers follow at 24, 32, 40, 48 and 56, for 64 bytes in total.
    WINBIO_IDENTITY* Identity;
    std::uint8_t SubFactor;
    std::uint32_t* IndexVector;
    // The count of uint32 elements behind IndexVector, not a byte count. The two blob sizes, by
    // contrast, sit beside uint8 pointers and count bytes.
    std::size_t IndexElementCount;
    std::uint8_t* TemplateBlob;
    std::size_t TemplateBlobSize;
    std::uint8_t* PayloadBlob;
    std::size_t PayloadBlobSize;
};

// ---- the pipeline -----------------------------------------------------------------------

// Known here only by address: the service owns them, or each adapter fills its own.
struct WINBIO_SENSOR_INTERFACE;
struct WINBIO_ENGINE_INTERFACE;
struct WINBIO_STORAGE_INTERFACE;
struct WINIBIO_SENSOR_CONTEXT;
struct WINIBIO_ENGINE_CONTEXT;
struct WINIBIO_STORAGE_CONTEXT;

// One biometric unit as the service hands it to each of its three adapters.
struct WINBIO_PIPELINE {
    // Nine pointer-sized members, 8 bytes apart on 64-bit targets. EngineHandle is at 8,
    // StorageInterface at 40 and EngineContext at 56, and the asserts below pin these.
    KstWinBioHandle SensorHandle;
    KstWinBioHandle EngineHandle;
    KstWinBioHandle StorageHandle;
    WINBIO_SENSOR_INTERFACE* SensorInterface;
    WINBIO_ENGINE_INTERFACE* EngineInterface;
    WINBIO_STORAGE_INTERFACE* StorageInterface;
    WINIBIO_SENSOR_CONTEXT* SensorContext;
    WINIBIO_ENGINE_CONTEXT* EngineContext;
    WINIBIO_STORAGE_CONTEXT* StorageContext;
};

// The handle value the service leaves in EngineHandle while no engine holds one.
inline KstWinBioHandle KstWinBioInvalidHandle() {
    // Going through intptr_t turns -1 into a pointer with every bit set on both 32-bit and 64-bit
    // targets. Comparing EngineHandle against this value tests for the unset state.
    return reinterpret_cast<KstWinBioHandle>(static_cast<std::intptr_t>(-1));
}

// ---- the engine interface ---------------------------------------------------------------

typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_ATTACH_FN)(WINBIO_PIPELINE* Pipeline);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_DETACH_FN)(WINBIO_PIPELINE* Pipeline);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_CLEAR_CONTEXT_FN)(WINBIO_PIPELINE* Pipeline);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_QUERY_PREFERRED_FORMAT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                            WINBIO_REGISTERED_FORMAT* StandardFormat,
                                                                            WINBIO_UUID* VendorFormat);
// The engine reports the index vector length through the out pointer. That length is the element
// count a storage query by content passes alongside its vector.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_QUERY_INDEX_VECTOR_SIZE_FN)(WINBIO_PIPELINE* Pipeline,
                                                                             std::size_t* IndexElementCount);
// The algorithm buffer comes back through a pointer to a pointer, so the engine supplies the
// buffer's address and the caller only reads it.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_QUERY_HASH_ALGORITHMS_FN)(WINBIO_PIPELINE* Pipeline,
                                                                           std::size_t* AlgorithmCount,
                                                                           std::size_t* AlgorithmBufferSize,
                                                                           std::uint8_t** AlgorithmBuffer);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_SET_HASH_ALGORITHM_FN)(WINBIO_PIPELINE* Pipeline,
                                                                        std::size_t AlgorithmBufferSize,
                                                                        std::uint8_t* AlgorithmBuffer);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_QUERY_SAMPLE_HINT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                       std::size_t* SampleHint);
// SampleSize is passed separately from the size and offset fields inside the BIR. RejectDetail
// carries a value such as WINBIO_FP_POOR_QUALITY back to the service.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_ACCEPT_SAMPLE_DATA_FN)(WINBIO_PIPELINE* Pipeline,
                                                                        WINBIO_BIR* SampleBuffer,
                                                                        std::size_t SampleSize, std::uint8_t Purpose,
                                                                        std::uint32_t* RejectDetail);
// Flags takes the WINBIO_DATA_FLAG_* bits. The BIR comes back through a pointer to a pointer, so
// the engine decides where the exported record lives, and SampleSize reports its length.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_EXPORT_ENGINE_DATA_FN)(WINBIO_PIPELINE* Pipeline, std::uint8_t Flags,
                                                                        WINBIO_BIR** SampleBuffer,
                                                                        std::size_t* SampleSize);
// Match is a one-byte out flag. Payload and hash are each returned as a pointer and size pair,
// both supplied by the engine.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_VERIFY_FEATURE_SET_FN)(
    WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity, std::uint8_t SubFactor, std::uint8_t* Match,
    std::uint8_t** PayloadBlob, std::size_t* PayloadBlobSize, std::uint8_t** HashValue, std::size_t* HashSize,
    std::uint32_t* RejectDetail);
// Unlike verification, SubFactor is an out pointer here, because identification reports which
// sub-factor it found together with the identity.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_IDENTIFY_FEATURE_SET_FN)(
    WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity, std::uint8_t* SubFactor, std::uint8_t** PayloadBlob,
    std::size_t* PayloadBlobSize, std::uint8_t** HashValue, std::size_t* HashSize, std::uint32_t* RejectDetail);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_CREATE_ENROLLMENT_FN)(WINBIO_PIPELINE* Pipeline);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_UPDATE_ENROLLMENT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                       std::uint32_t* RejectDetail);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_GET_ENROLLMENT_STATUS_FN)(WINBIO_PIPELINE* Pipeline,
                                                                           std::uint32_t* RejectDetail);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_GET_ENROLLMENT_HASH_FN)(WINBIO_PIPELINE* Pipeline,
                                                                         std::uint8_t** HashValue,
                                                                         std::size_t* HashSize);
// Identity and SubFactor are outputs filled alongside the one-byte Duplicate flag.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_CHECK_FOR_DUPLICATE_FN)(WINBIO_PIPELINE* Pipeline,
                                                                         WINBIO_IDENTITY* Identity,
                                                                         std::uint8_t* SubFactor,
                                                                         std::uint8_t* Duplicate);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_COMMIT_ENROLLMENT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                       WINBIO_IDENTITY* Identity,
                                                                       std::uint8_t SubFactor,
                                                                       std::uint8_t* PayloadBlob,
                                                                       std::size_t PayloadSize);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_DISCARD_ENROLLMENT_FN)(WINBIO_PIPELINE* Pipeline);
// The caller passes the receive buffer and its capacity. The engine writes the used length to
// ReceiveDataSize and its own status to OperationStatus, separate from the returned code.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_CONTROL_UNIT_FN)(WINBIO_PIPELINE* Pipeline, std::uint32_t ControlCode,
                                                                  std::uint8_t* SendBuffer, std::size_t SendBufferSize,
                                                                  std::uint8_t* ReceiveBuffer,
                                                                  std::size_t ReceiveBufferSize,
                                                                  std::size_t* ReceiveDataSize,
                                                                  std::uint32_t* OperationStatus);
// The same function type as ControlUnit, so one implementation can fill both slots.
typedef PIBIO_ENGINE_CONTROL_UNIT_FN PIBIO_ENGINE_CONTROL_UNIT_PRIVILEGED_FN;
typedef KstHResult(KST_WINBIO_CALL* PIBIO_ENGINE_NOTIFY_POWER_CHANGE_FN)(WINBIO_PIPELINE* Pipeline,
                                                                         std::uint32_t PowerEventType);
// Slots the adapter never calls through: only their width is fixed.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_UNUSED_FN)(WINBIO_PIPELINE* Pipeline);

// The version-1.0 table. Size counts only these members, also while Version reads 2.0.
struct WINBIO_ENGINE_INTERFACE {
    WINBIO_VERSION Version;
    std::uint32_t Type;
    // On 64-bit targets Size sits at 8, behind the 4-byte Version and the 4-byte Type, and
    // AdapterId follows at 16.
    std::size_t Size;
    WINBIO_UUID AdapterId;
    // Each function slot is 8 bytes on 64-bit targets, so slot n counting from zero lies at 32 +
    // 8n. NotifyPowerChange, slot 21, therefore lands at 200.
    PIBIO_ENGINE_ATTACH_FN Attach;
    PIBIO_ENGINE_DETACH_FN Detach;
    PIBIO_ENGINE_CLEAR_CONTEXT_FN ClearContext;
    PIBIO_ENGINE_QUERY_PREFERRED_FORMAT_FN QueryPreferredFormat;
    PIBIO_ENGINE_QUERY_INDEX_VECTOR_SIZE_FN QueryIndexVectorSize;
    PIBIO_ENGINE_QUERY_HASH_ALGORITHMS_FN QueryHashAlgorithms;
    PIBIO_ENGINE_SET_HASH_ALGORITHM_FN SetHashAlgorithm;
    PIBIO_ENGINE_QUERY_SAMPLE_HINT_FN QuerySampleHint;
    PIBIO_ENGINE_ACCEPT_SAMPLE_DATA_FN AcceptSampleData;
    PIBIO_ENGINE_EXPORT_ENGINE_DATA_FN ExportEngineData;
    PIBIO_ENGINE_VERIFY_FEATURE_SET_FN VerifyFeatureSet;
    PIBIO_ENGINE_IDENTIFY_FEATURE_SET_FN IdentifyFeatureSet;
    PIBIO_ENGINE_CREATE_ENROLLMENT_FN CreateEnrollment;
    PIBIO_ENGINE_UPDATE_ENROLLMENT_FN UpdateEnrollment;
    PIBIO_ENGINE_GET_ENROLLMENT_STATUS_FN GetEnrollmentStatus;
    PIBIO_ENGINE_GET_ENROLLMENT_HASH_FN GetEnrollmentHash;
    PIBIO_ENGINE_CHECK_FOR_DUPLICATE_FN CheckForDuplicate;
    PIBIO_ENGINE_COMMIT_ENROLLMENT_FN CommitEnrollment;
    PIBIO_ENGINE_DISCARD_ENROLLMENT_FN DiscardEnrollment;
    PIBIO_ENGINE_CONTROL_UNIT_FN ControlUnit;
    PIBIO_ENGINE_CONTROL_UNIT_PRIVILEGED_FN ControlUnitPrivileged;
    PIBIO_ENGINE_NOTIFY_POWER_CHANGE_FN NotifyPowerChange;
    // Reserved_1 occupies 208 to 216, the struct's final size on 64-bit targets. Inserting any
    // member above it shifts every later slot away from where the service looks for it.
    void* Reserved_1;
};

// ---- the storage interface --------------------------------------------------------------

typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_GET_DATABASE_SIZE_FN)(WINBIO_PIPELINE* Pipeline,
                                                                        std::size_t* AvailableRecordCount,
                                                                        std::size_t* TotalRecordCount);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_ADD_RECORD_FN)(WINBIO_PIPELINE* Pipeline,
                                                                 WINBIO_STORAGE_RECORD* RecordContents);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_QUERY_BY_SUBJECT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                       WINBIO_IDENTITY* Identity,
                                                                       std::uint8_t SubFactor);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_QUERY_BY_CONTENT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                       std::uint8_t SubFactor,
                                                                       std::uint32_t* IndexVector,
                                                                       std::size_t IndexElementCount);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_GET_RECORD_COUNT_FN)(WINBIO_PIPELINE* Pipeline,
                                                                       std::size_t* RecordCount);
// FirstRecord and NextRecord take only the pipeline and return only a code. Whatever position they
// move is therefore kept on the storage side, and GetCurrentRecord reads the record at that
// position.
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_FIRST_RECORD_FN)(WINBIO_PIPELINE* Pipeline);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_NEXT_RECORD_FN)(WINBIO_PIPELINE* Pipeline);
typedef KstHResult(KST_WINBIO_CALL* PIBIO_STORAGE_GET_CURRENT_RECORD_FN)(WINBIO_PIPELINE* Pipeline,
                                                                         WINBIO_STORAGE_RECORD* RecordContents);

// The members up to the privileged control code, in the service's order. Members the engine
// adapter never calls keep their slot with a placeholder type.
struct WINBIO_STORAGE_INTERFACE {
    // The fixed header matches the engine table: Attach starts at 32 and each slot takes 8 bytes
    // on 64-bit targets.
    WINBIO_VERSION Version;
    std::uint32_t Type;
    std::size_t Size;
    WINBIO_UUID AdapterId;
    // Every function pointer has the same size whatever its signature, so these placeholders keep
    // each later slot at the service's offset. For example, GetDatabaseSize, slot 8, lands at 32 +
    // 64 = 96.
    PIBIO_UNUSED_FN Attach;
    PIBIO_UNUSED_FN Detach;
    PIBIO_UNUSED_FN ClearContext;
    PIBIO_UNUSED_FN CreateDatabase;
    PIBIO_UNUSED_FN EraseDatabase;
    PIBIO_UNUSED_FN OpenDatabase;
    PIBIO_UNUSED_FN CloseDatabase;
    PIBIO_UNUSED_FN GetDataFormat;
    // Slot 8 at 96. AddRecord follows at 104, QueryBySubject at 120 and GetCurrentRecord at 160,
    // all held by the asserts below.
    PIBIO_STORAGE_GET_DATABASE_SIZE_FN GetDatabaseSize;
    PIBIO_STORAGE_ADD_RECORD_FN AddRecord;
    PIBIO_UNUSED_FN DeleteRecord;
    PIBIO_STORAGE_QUERY_BY_SUBJECT_FN QueryBySubject;
    PIBIO_STORAGE_QUERY_BY_CONTENT_FN QueryByContent;
    PIBIO_STORAGE_GET_RECORD_COUNT_FN GetRecordCount;
    PIBIO_STORAGE_FIRST_RECORD_FN FirstRecord;
    PIBIO_STORAGE_NEXT_RECORD_FN NextRecord;
    PIBIO_STORAGE_GET_CURRENT_RECORD_FN GetCurrentRecord;
    PIBIO_UNUSED_FN ControlUnit;
    PIBIO_UNUSED_FN ControlUnitPrivileged;
};

// ---- layouts the adapter relies on ------------------------------------------------------

static_assert(sizeof(WINBIO_UUID) == 16);
static_assert(sizeof(WINBIO_REGISTERED_FORMAT) == 4);
static_assert(sizeof(WINBIO_BIR) == 32);
static_assert(offsetof(WINBIO_BIR, StandardDataBlock) == 8);
// 48 bytes including the padding after DataFlags and after DataQuality. BiometricDataFormat at 40
// confirms the two 8-byte-aligned int64 runs before it.
static_assert(sizeof(WINBIO_BIR_HEADER) == 48);
static_assert(offsetof(WINBIO_BIR_HEADER, BiometricDataFormat) == 40);
// The pixels start right behind these two.
static_assert(sizeof(WINBIO_BDB_ANSI_381_HEADER) == 40);
static_assert(sizeof(WINBIO_BDB_ANSI_381_RECORD) == 16);
// The 4-byte Type plus the 72-byte AccountSid branch of the union gives 76 bytes.
static_assert(sizeof(WINBIO_IDENTITY) == 76);
static_assert(offsetof(WINBIO_IDENTITY, Value) == 4);

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8
// These checks compile only where the compiler defines __SIZEOF_POINTER__ as 8, as GCC and Clang
// do on 64-bit targets. On other builds the pointer-sized offsets go unchecked.
static_assert(sizeof(WINBIO_STORAGE_RECORD) == 64);
static_assert(offsetof(WINBIO_STORAGE_RECORD, SubFactor) == 8);
static_assert(offsetof(WINBIO_STORAGE_RECORD, IndexElementCount) == 24);
static_assert(offsetof(WINBIO_STORAGE_RECORD, TemplateBlob) == 32);
static_assert(offsetof(WINBIO_STORAGE_RECORD, PayloadBlobSize) == 56);
// Pipeline members are 8 bytes apart: SensorHandle at 0, EngineHandle at 8, StorageInterface as
// the sixth member at 40, and EngineContext as the eighth at 56.
static_assert(offsetof(WINBIO_PIPELINE, SensorHandle) == 0);
static_assert(offsetof(WINBIO_PIPELINE, EngineHandle) == 8);
static_assert(offsetof(WINBIO_PIPELINE, StorageInterface) == 40);
static_assert(offsetof(WINBIO_PIPELINE, EngineContext) == 56);
// 32 bytes of fixed header plus 23 pointer slots (22 functions and Reserved_1) at 8 bytes each
// gives 32 + 184 = 216.
static_assert(sizeof(WINBIO_ENGINE_INTERFACE) == 216);
static_assert(offsetof(WINBIO_ENGINE_INTERFACE, Size) == 8);
static_assert(offsetof(WINBIO_ENGINE_INTERFACE, AdapterId) == 16);
static_assert(offsetof(WINBIO_ENGINE_INTERFACE, Attach) == 32);
static_assert(offsetof(WINBIO_ENGINE_INTERFACE, NotifyPowerChange) == 200);
// Storage slots counted from Attach at 32: GetDatabaseSize is slot 8 at 96, AddRecord slot 9 at
// 104, QueryBySubject slot 11 at 120 and GetCurrentRecord slot 16 at 160.
static_assert(offsetof(WINBIO_STORAGE_INTERFACE, GetDatabaseSize) == 96);
static_assert(offsetof(WINBIO_STORAGE_INTERFACE, AddRecord) == 104);
static_assert(offsetof(WINBIO_STORAGE_INTERFACE, QueryBySubject) == 120);
static_assert(offsetof(WINBIO_STORAGE_INTERFACE, GetCurrentRecord) == 160);
#endif
