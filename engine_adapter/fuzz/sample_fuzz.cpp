// The sample intake on any bytes, then the engine on what was kept. The input: an option byte
// (bit 0 a vein unit, bits 1..2 what runs on the sample: 0 identification against an empty
// storage, 1 enrollment and its commit, 2 verification of that enrollment, 3 nothing), the
// purpose, then the sample itself in a buffer of exactly its size. A sample is either refused
// with E_INVALIDARG and nothing kept, or kept byte for byte and exported the same; the engine
// either refuses a sample without a whole frame as a bad capture or works on its pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/fuzz/adapter_fuzz_support.h"
#include "engine_adapter/stored_template.h"
#include "engine_adapter/tests/stored_records.h"
#include "platform/wbf/storage_standin.h"

using namespace haskeld;
using fuzz::Require;

namespace {

// True when the sample can hold the whole frame its engine reads behind the headers.
bool HoldsFrame(const std::vector<std::uint8_t>& sample, std::uint32_t kind) {
    if (sample.size() < sizeof(WINBIO_BIR)) return false;
    WINBIO_BIR bir;
    std::memcpy(&bir, sample.data(), sizeof bir);
    const std::uint64_t frame = kind == kAlgorithmVein ? 200 * 400 : 320 * 480;
    return bir.StandardDataBlock.Offset != 0 &&
           std::uint64_t{bir.StandardDataBlock.Offset} + 56 + frame <= sample.size();
}

void CheckExtraction(KstHResult hr, std::uint32_t reject, bool holdsFrame, const char* member) {
    (void)member;
    if (!holdsFrame) {
        Require(hr == WINBIO_E_BAD_CAPTURE && reject == WINBIO_FP_POOR_QUALITY,
                "a sample without a whole frame went on");
    } else if (hr == WINBIO_E_BAD_CAPTURE) {
        Require(reject == WINBIO_FP_POOR_QUALITY, "a bad capture without its reject detail");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::uint8_t options = in.Byte();
    const std::uint8_t purpose = in.Byte();
    const std::uint32_t kind = (options & 1) ? kAlgorithmVein : kAlgorithmFingerprint;
    const int step = (options >> 1) & 3;
    const std::vector<std::uint8_t> bytes = in.Rest();
    // The service's buffer: exactly the sample's size.
    std::unique_ptr<std::uint8_t[]> sample(new std::uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty()) std::memcpy(sample.get(), bytes.data(), bytes.size());

    fuzz::Unit unit(kind);
    wbfhost::StorageStandIn storage;
    storage.Bind(unit.pipeline);
    std::uint32_t reject = 0xA5A5;
    const KstHResult accepted =
        AcceptSampleData(&unit.pipeline, reinterpret_cast<WINBIO_BIR*>(sample.get()), bytes.size(), purpose, &reject);
    Require(reject == 0xA5A5, "the intake wrote the reject detail");
    AdapterContext* context = unit.Context();
    if (accepted != S_OK) {
        Require(accepted == E_INVALIDARG, "the intake answered neither S_OK nor E_INVALIDARG");
        Require(context->SampleCopy == nullptr && context->SampleCopySize == 0, "a refused sample was kept");
        return 0;
    }
    Require(!bytes.empty() && purpose != 0, "an empty sample or purpose 0 was taken");
    Require(
        context->SampleCopySize == bytes.size() && std::memcmp(context->SampleCopy, bytes.data(), bytes.size()) == 0,
        "the kept copy differs from the sample");
    WINBIO_BIR* exported = nullptr;
    std::size_t exportedSize = 0;
    Require(ExportEngineData(&unit.pipeline, WINBIO_DATA_FLAG_RAW, &exported, &exportedSize) == S_OK,
            "raw export failed");
    Require(exportedSize == bytes.size() && std::memcmp(exported, bytes.data(), bytes.size()) == 0,
            "the export differs from the sample");
    CurrentSystem().FreeLocal(exported);

    const bool holdsFrame = HoldsFrame(bytes, kind);
    if (step == 0) {
        WINBIO_IDENTITY identity{};
        std::uint8_t subFactor = 0, *payload = nullptr, *hash = nullptr;
        std::size_t payloadSize = 0, hashSize = 0;
        const KstHResult hr = IdentifyFeatureSet(&unit.pipeline, &identity, &subFactor, &payload, &payloadSize, &hash,
                                                 &hashSize, &reject);
        CheckExtraction(hr, reject, holdsFrame, "identify");
        Require(hr == WINBIO_E_BAD_CAPTURE || hr == E_FAIL || hr == WINBIO_E_UNKNOWN_ID,
                "identification against no records: unexpected result");
    } else if (step == 1 || step == 2) {
        Require(CreateEnrollment(&unit.pipeline) == S_OK, "create enrollment failed");
        const KstHResult updated = UpdateEnrollment(&unit.pipeline, &reject);
        CheckExtraction(updated, reject, holdsFrame, "update");
        Require(updated == S_OK || updated == WINBIO_E_BAD_CAPTURE || updated == E_FAIL, "update: unexpected result");
        if (updated != S_OK) {
            Require(context->EnrollmentCount == 0, "a refused sample was counted");
            return 0;
        }
        WINBIO_IDENTITY identity = test::GuidIdentity(7);
        const KstHResult committed = CommitEnrollment(&unit.pipeline, &identity, 1, nullptr, 0);
        Require(committed == S_OK || committed == WINBIO_E_INVALID_DEVICE_STATE, "commit: unexpected result");
        if (committed != S_OK) return 0;
        Require(storage.Added().size() == 1, "commit stored nothing");
        const StoredTemplate stored = ReadStoredTemplate(storage.Added()[0].copy.templateBlob.data(),
                                                         storage.Added()[0].copy.templateBlob.size());
        Require(stored.Kind == kind && stored.Template.Length + 12 == storage.Added()[0].given.TemplateBlobSize,
                "the committed blob does not read back as the unit's");
        if (step == 2) {
            std::uint8_t match = 2, *payload = nullptr, *hash = nullptr;
            std::size_t payloadSize = 0, hashSize = 0;
            const KstHResult hr = VerifyFeatureSet(&unit.pipeline, &identity, 1, &match, &payload, &payloadSize, &hash,
                                                   &hashSize, &reject);
            Require(hr == S_OK || hr == WINBIO_E_NO_MATCH || hr == E_FAIL, "verify: unexpected result");
            Require((hr == S_OK) == (match == 1) && match <= 1, "verify: match flag and result disagree");
        }
    }
    return 0;
}
