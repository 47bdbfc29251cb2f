// Stored records as a hostile storage hands them out: identities of any bytes or none, blobs of
// any bytes and length (each in a block of exactly its size, gone at the next storage call),
// null blobs with a claimed size, records filed under other vectors and sub-factors. A good
// probe of the unit's kind is verified, identified or checked for duplicates against them (see
// adapter_fuzz_support.h for the layout). What must hold: the known codes only, a match only
// on a record whose blob reads as the unit's kind, the identity, sub-factor and payload of
// exactly that record, and no local block left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/fuzz/adapter_fuzz_support.h"
#include "engine_adapter/stored_template.h"
#include "platform/wbf/storage_standin.h"

using namespace haskeld;
using fuzz::Require;

namespace {

// Payloads are told apart by their bytes: record k's is k + 1 bytes of k + 1.
std::vector<std::uint8_t> PayloadOf(int k) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(k) + 1, static_cast<std::uint8_t>(k + 1));
}

const std::vector<std::uint8_t>& ProbeSample(std::uint32_t kind) {
    static const std::vector<std::uint8_t> fingerprint = fuzz::FrameSample(fuzz::ProbeFrame(kAlgorithmFingerprint));
    static const std::vector<std::uint8_t> vein = fuzz::FrameSample(fuzz::ProbeFrame(kAlgorithmVein));
    return kind == kAlgorithmVein ? vein : fingerprint;
}

// The record whose payload the member handed back, or null.
const wbfhost::StoredRecord* RecordOf(const wbfhost::StorageStandIn& storage, const std::uint8_t* payload,
                                      std::size_t payloadSize) {
    if (!payload) return nullptr;
    for (const wbfhost::StoredRecord& r : storage.Records()) {
        if (r.payload.size() == payloadSize && std::memcmp(r.payload.data(), payload, payloadSize) == 0) return &r;
    }
    return nullptr;
}

// A match may come only from a record of the unit's vector whose blob reads as its kind.
void RequireMatchable(const wbfhost::StoredRecord& r, std::uint32_t kind) {
    Require(!r.nullIdentity && !r.nullBlob, "matched a record without an identity or a blob");
    Require(r.indexVector.size() == 2 && r.indexVector[0] == kind && r.indexVector[1] == 0,
            "matched a record of another vector");
    Require(ReadStoredTemplate(r.templateBlob.data(), r.templateBlob.size()).Kind == kind,
            "matched a blob of another kind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::uint8_t options = in.Byte();
    const std::uint32_t kind = (options & 1) ? kAlgorithmVein : kAlgorithmFingerprint;
    const std::uint32_t other = kind == kAlgorithmVein ? kAlgorithmFingerprint : kAlgorithmVein;
    const int member = (options >> 1) & 3;
    const int count = 1 + (in.Byte() & 7);

    fuzz::Unit unit(kind);
    wbfhost::StorageStandIn storage;
    storage.Bind(unit.pipeline);
    for (int k = 0; k < count; ++k) {
        const std::uint8_t flags = in.Byte();
        wbfhost::StoredRecord r;
        r.nullIdentity = (flags & fuzz::kNoIdentity) != 0;
        const std::vector<std::uint8_t> identity = in.Next(sizeof(WINBIO_IDENTITY));
        if (!identity.empty()) std::memcpy(&r.identity, identity.data(), identity.size());
        const int vector = (flags >> 2) & 3;
        r.indexVector = vector == 1 ? std::vector<std::uint32_t>{other, 0}
                                    : std::vector<std::uint32_t>{kind, vector == 2 ? 1u : 0u};
        const int subFactor = flags >> 4;
        r.subFactor = static_cast<std::uint8_t>(subFactor == 15 ? 0 : subFactor);
        r.templateBlob = in.Next();
        if (flags & fuzz::kNullBlob) {
            r.nullBlob = true;
            r.claimedBlobSize = r.templateBlob.size();
        }
        r.payload = PayloadOf(k);
        storage.Seed(std::move(r));
    }

    const std::vector<std::uint8_t>& probe = ProbeSample(kind);
    std::vector<std::uint8_t> sample(probe);
    std::uint32_t reject = 0;
    Require(AcceptSampleData(&unit.pipeline, reinterpret_cast<WINBIO_BIR*>(sample.data()), sample.size(), 1, &reject) ==
                S_OK,
            "the probe was refused");

    WINBIO_IDENTITY identity{};
    std::uint8_t subFactor = 0, *payload = nullptr, *hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    if (member == 0) {
        // The claim is the first record's identity and sub-factor.
        const wbfhost::StoredRecord& first = storage.Records()[0];
        identity = first.identity;
        std::uint8_t match = 2;
        const KstHResult hr = VerifyFeatureSet(&unit.pipeline, &identity, first.subFactor, &match, &payload,
                                               &payloadSize, &hash, &hashSize, &reject);
        Require(hr == S_OK || hr == WINBIO_E_NO_MATCH || hr == E_INVALIDARG || hr == E_FAIL,
                "verify: unexpected result");
        Require(match == (hr == S_OK ? 1 : 0), "verify: match flag and result disagree");
        if (first.subFactor == 0) Require(hr == E_INVALIDARG, "verify: sub-factor 0 taken");
        if (hr == S_OK) {
            const wbfhost::StoredRecord* r = RecordOf(storage, payload, payloadSize);
            Require(r == &storage.Records()[0], "verify: payload of another record");
            Require(std::memcmp(&r->identity, &identity, sizeof identity) == 0, "verify: matched another identity");
            RequireMatchable(*r, kind);
            Require(hash == nullptr && hashSize == 0 && reject == 0, "verify: hash or reject detail on a match");
        }
    } else if (member == 2) {
        Require(CreateEnrollment(&unit.pipeline) == S_OK, "create enrollment failed");
        Require(UpdateEnrollment(&unit.pipeline, &reject) == S_OK, "the probe did not enroll");
        std::uint8_t duplicate = 2;
        const KstHResult hr = CheckForDuplicate(&unit.pipeline, &identity, &subFactor, &duplicate);
        Require(hr == S_OK, "duplicate check: unexpected result");
        Require(duplicate <= 1, "duplicate check: flag not written");
        if (duplicate == 1) {
            const wbfhost::StoredRecord* found = nullptr;
            for (const wbfhost::StoredRecord& r : storage.Records()) {
                if (!r.nullIdentity && std::memcmp(&r.identity, &identity, sizeof identity) == 0 &&
                    r.subFactor == subFactor) {
                    found = &r;
                }
            }
            Require(found != nullptr, "duplicate check: identity of no record");
            RequireMatchable(*found, kind);
        }
        Require(DiscardEnrollment(&unit.pipeline) == S_OK, "discard failed");
    } else {
        const KstHResult hr = IdentifyFeatureSet(&unit.pipeline, &identity, &subFactor, &payload, &payloadSize, &hash,
                                                 &hashSize, &reject);
        Require(hr == S_OK || hr == WINBIO_E_UNKNOWN_ID, "identify: unexpected result");
        if (hr == S_OK) {
            const wbfhost::StoredRecord* r = RecordOf(storage, payload, payloadSize);
            Require(r != nullptr, "identify: payload of no record");
            Require(std::memcmp(&r->identity, &identity, sizeof identity) == 0 && r->subFactor == subFactor,
                    "identify: identity or sub-factor of another record");
            RequireMatchable(*r, kind);
            Require(hash == nullptr && hashSize == 0 && reject == 0, "identify: hash or reject detail on a match");
        }
    }
    return 0;
}
