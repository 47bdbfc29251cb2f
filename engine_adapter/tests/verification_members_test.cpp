/*
 * Exercises VerifyFeatureSet and IdentifyFeatureSet against a fake storage interface, a fake vein
 * SDK and a scripted fingerprint engine, checking return codes, which out-parameters are written,
 * the order and kind of storage calls, and the lights the fake device shows. The Recognition
 * fixture builds on StoredMembersTest's pipeline and storage, and wraps both members so that each
 * out-parameter starts at a sentinel. Each test attaches a unit kind, accepts a sample, adds
 * stored records, clears the recorded I/O and then calls a member. Parameterised suites cover
 * stored blob shapes, storage failures on each path and the bounds a probe sample must meet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <ostream>
#include <utility>
#include <vector>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/stored_template.h"
#include "engine_adapter/tests/fake_adapter_system.h"
#include "engine_adapter/tests/stored_records.h"
#include "platform/wbf/storage_standin.h"
#include "engine_adapter/tests/members_test_support.h"
#include "engine_adapter/tests/stored_blob_cases.h"
#include "engine_adapter/trace_gate.h"
#include "engine_adapter/vein_engine.h"

namespace haskeld {
namespace {

using test::Blob;
using test::Fake;
using test::FakeVeinSdk;
using test::GuidIdentity;
using test::kFailureLights;
using test::kNoLights;
using test::kStorageDenied;
using test::kSuccessLights;
using test::Lights;
using test::RawVeinTemplate;
using test::ScriptedEngine;
using test::StoredMembersTest;
using test::VeinBlob;
using wbfhost::StorageMember;

// A value of our own: the storage's answer for a damaged database, which the members pass on.
constexpr KstHResult WINBIO_E_DATABASE_CORRUPTED = static_cast<KstHResult>(0x80098021u);

// Every output starts at a sentinel (0xCC, 0xDEAD, pointer 0x1), so a test can tell a field the
// member wrote from one it left alone; for example reject still reads 0xDEAD after a plain
// no-match, so Verify does not touch it there.
struct VerifyOut {
    KstHResult hr;
    std::uint8_t match = 0xCC;
    // A non-null sentinel, so a member that explicitly writes nullptr, as Verify does for hash on
    // success, is visible.
    std::uint8_t* payload = reinterpret_cast<std::uint8_t*>(0x1);
    std::size_t payloadSize = 0xDEAD;
    std::uint8_t* hash = reinterpret_cast<std::uint8_t*>(0x1);
    std::size_t hashSize = 0xDEAD;
    std::uint32_t reject = 0xDEAD;
};

// Same sentinel scheme for IdentifyFeatureSet, except that payload starts as nullptr and identity
// is zero-filled, so a test must compare them against expected values rather than against the
// starting state.
struct IdentifyOut {
    KstHResult hr;
    WINBIO_IDENTITY identity{};
    std::uint8_t subFactor = 0xCC;
    std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0xDEAD;
    std::uint8_t* hash = reinterpret_cast<std::uint8_t*>(0x1);
    std::size_t hashSize = 0xDEAD;
    std::uint32_t reject = 0xDEAD;
};

class Recognition : public StoredMembersTest {
protected:
    // Forgets the fake's recorded I/O so that light checks made afterwards see only what the
    // member under test did, not the setup's accept or add steps.
    void ClearIo() { Fake().ioCalls.clear(); }

    // subFactor defaults to 1 because 0 is refused with E_INVALIDARG before any storage call.
    VerifyOut Verify(std::uint32_t identity, std::uint8_t subFactor = 1) {
        VerifyOut o;
        WINBIO_IDENTITY id = GuidIdentity(identity);
        o.hr = VerifyFeatureSet(&pipeline, &id, subFactor, &o.match, &o.payload, &o.payloadSize, &o.hash, &o.hashSize,
                                &o.reject);
        return o;
    }
    // Passes the struct's own fields as out-parameters, so identity and subFactor come back
    // exactly as the member wrote them.
    IdentifyOut Identify() {
        IdentifyOut o;
        o.hr = IdentifyFeatureSet(&pipeline, &o.identity, &o.subFactor, &o.payload, &o.payloadSize, &o.hash,
                                  &o.hashSize, &o.reject);
        return o;
    }
};

// ---- VerifyFeatureSet

TEST_F(Recognition, VerifyArgumentChecksComeFirst) {
    // Each call nulls exactly one pointer and must return E_POINTER; the final call has valid
    // pointers but no accepted sample, so the pointer checks come before the sample check, and
    // both come before storage is touched.
    AttachKind(kAlgorithmVein);
    WINBIO_IDENTITY id = GuidIdentity(1);
    std::uint8_t match = 0, *payload = nullptr, *hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    EXPECT_EQ(VerifyFeatureSet(nullptr, &id, 1, &match, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, nullptr, 1, &match, &payload, &payloadSize, &hash, &hashSize, &reject),
              E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, nullptr, &payload, &payloadSize, &hash, &hashSize, &reject),
              E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, &match, nullptr, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, &match, &payload, nullptr, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, &match, &payload, &payloadSize, nullptr, &hashSize, &reject),
              E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, &match, &payload, &payloadSize, &hash, nullptr, &reject), E_POINTER);
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, &match, &payload, &payloadSize, &hash, &hashSize, nullptr),
              E_POINTER);
    // Attached without a sample: E_FAIL, and Match already says no.
    const VerifyOut o = Verify(1);
    EXPECT_EQ(o.hr, E_FAIL);
    EXPECT_EQ(o.match, 0);
    EXPECT_TRUE(storage.Calls().empty());
}

// The record is added first, so the refusal comes from the subFactor argument alone and not from a
// missing record.
TEST_F(Recognition, VerifyWithSubFactorZeroIsRefusedBeforeAnyStorageCall) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    Add(1, kAlgorithmVein, VeinBlob(5), 0);
    const VerifyOut o = Verify(1, 0);
    EXPECT_EQ(o.hr, E_INVALIDARG);
    EXPECT_EQ(o.match, 0);
    EXPECT_TRUE(storage.Calls().empty());
}

// The storage is asked before the probe is made: an unknown identity costs no extraction.
TEST_F(Recognition, VerifyOfAnUnknownIdentityIsNoMatchWithoutLights) {
    // Identity 2 was never stored: only QueryBySubject runs, the SDK never creates a probe
    // template and no lights show.
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    Add(1, kAlgorithmVein, VeinBlob(5));
    ClearIo();
    const VerifyOut o = Verify(2);
    EXPECT_EQ(o.hr, WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, 0);
    EXPECT_EQ(Fake().Lights(), kNoLights);
    EXPECT_EQ(Fake().veinSdk.createCalls, 0);
    EXPECT_EQ(storage.CalledMembers(), std::vector<StorageMember>{StorageMember::QueryBySubject});
}

// On success the payload pointer, hash fields and reject are all written; hash comes back null
// with size 0, and reject is 0.
TEST_F(Recognition, VerifyOfTheSubjectGivesItsPayloadAndSuccessLights) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    std::uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
    wbfhost::StoredRecord& r = Add(3, kAlgorithmVein, VeinBlob(5));
    r.payload.assign(payload, payload + sizeof payload);
    ClearIo();
    const VerifyOut o = Verify(3);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.match, 1);
    // The storage's own buffer, still valid: no storage call came after the record.
    ASSERT_EQ(storage.Calls().back().member, StorageMember::GetCurrentRecord);
    // The member returns the storage's PayloadBlob pointer itself rather than a copy, so its
    // validity depends on no later storage call replacing the current record.
    EXPECT_EQ(o.payload, storage.Calls().back().record.PayloadBlob);
    ASSERT_EQ(o.payloadSize, sizeof payload);
    EXPECT_EQ(std::memcmp(o.payload, payload, sizeof payload), 0);
    EXPECT_EQ(o.hash, nullptr);
    EXPECT_EQ(o.hashSize, 0u);
    EXPECT_EQ(o.reject, 0u);
    EXPECT_EQ(Fake().Lights(), kSuccessLights);
}

// The probe comes from input 6 and the stored template from input 5, so the engine runs once, says
// no, and shows failure lights while leaving reject at its sentinel.
TEST_F(Recognition, VerifyOfAnotherFingerIsNoMatchWithFailureLights) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(6), S_OK);
    Add(3, kAlgorithmVein, VeinBlob(5));
    ClearIo();
    const VerifyOut o = Verify(3);
    EXPECT_EQ(o.hr, WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, 0);
    EXPECT_EQ(o.reject, 0xDEADu);
    EXPECT_EQ(Fake().Lights(), kFailureLights);
    EXPECT_EQ(Fake().veinSdk.matchCalls, 1);
}

// Only the subject's first record counts: a matching second one is never looked at.
TEST_F(Recognition, VerifyExaminesOnlyTheFirstRecordOfTheSubject) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    // The non-matching record is added first; a single match call and a no-match show that the
    // walk stops after the subject's first record.
    Add(3, kAlgorithmVein, VeinBlob(9));
    Add(3, kAlgorithmVein, VeinBlob(5));
    EXPECT_EQ(Verify(3).hr, WINBIO_E_NO_MATCH);
    EXPECT_EQ(Fake().veinSdk.matchCalls, 1);
}

TEST_F(Recognition, AVeinRecordOnAFingerprintUnitIsNoMatchWithoutTheEngine) {
    // The fingerprint frame here is 320 by 480 bytes of a flat grey; the stored record is of the
    // vein kind, so it is judged a no-match without the engine being asked and without lights.
    ScriptedEngine* engine = AttachScripted(kAlgorithmFingerprint);
    ASSERT_EQ(AcceptPixels(std::vector<std::uint8_t>(320 * 480, 90)), S_OK);
    Add(3, kAlgorithmVein, VeinBlob(5));
    ClearIo();
    const VerifyOut o = Verify(3);
    EXPECT_EQ(o.hr, WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, 0);
    EXPECT_TRUE(engine->matchedStored.empty());
    EXPECT_EQ(Fake().Lights(), kNoLights);
}

// Runs once for each entry of kStoredBlobCases, naming every instance after the case's name.
class StoredBlobs : public Recognition, public ::testing::WithParamInterface<stored_blobs::StoredBlobCase> {};

// Every blob is read within its bytes; the vein SDK sees only templates it can read whole.
TEST_P(StoredBlobs, AreReadByTheRulesOnAVeinUnit) {
    const stored_blobs::StoredBlobCase& c = GetParam();
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    const stored_blobs::StoredBlobRecord blob = stored_blobs::StoredBlobOf(c.shape, RawVeinTemplate(5));
    // The case's shape decides the stored bytes, whether the blob or identity pointer is null, and
    // the blob size the storage claims, which can differ from the real byte count.
    wbfhost::StoredRecord& r = Add(3, kAlgorithmVein, blob.bytes);
    r.nullBlob = blob.nullBlob;
    r.nullIdentity = blob.nullIdentity;
    r.claimedBlobSize = blob.size;
    ClearIo();
    const VerifyOut o = Verify(3);
    EXPECT_EQ(o.hr, c.matches ? S_OK : WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, c.matches ? 1 : 0);
    // Records of the unit's kind reach the engine; only those light up.
    const Lights& lights = c.matches ? kSuccessLights : c.kind == kAlgorithmVein ? kFailureLights : kNoLights;
    EXPECT_EQ(Fake().Lights(), lights);
    // The template's real length reaches the engine, which refuses a cut one before the SDK reads.
    EXPECT_EQ(Fake().veinSdk.matchCalls, c.matches ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredBlobs, ::testing::ValuesIn(stored_blobs::kStoredBlobCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One way to break storage and the result the member must then give. A nullopt member together
// with noInterface removes the whole storage interface from the pipeline.
struct StorageFailure {
    const char* what;
    std::optional<StorageMember> member;
    KstHResult answer;  // 0: the member is null
    bool noInterface;
    KstHResult expected;
};
// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const StorageFailure& c, std::ostream* os) { *os << c.what; }

class VerifyStorage : public Recognition, public ::testing::WithParamInterface<StorageFailure> {};

// Whatever breaks, no lights show and the SDK never creates a probe template, so storage is
// consulted before the probe is extracted.
TEST_P(VerifyStorage, FailuresBecomeNoMatchOrPassThrough) {
    const StorageFailure& c = GetParam();
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    Add(3, kAlgorithmVein, VeinBlob(5));
    if (c.noInterface) pipeline.StorageInterface = nullptr;
    if (c.member && c.answer != 0) storage.Fail(*c.member, c.answer);
    if (c.member && c.answer == 0) storage.RemoveMember(*c.member);
    ClearIo();
    const VerifyOut o = Verify(3);
    EXPECT_EQ(o.hr, c.expected);
    EXPECT_EQ(o.match, 0);
    EXPECT_EQ(Fake().Lights(), kNoLights);
    EXPECT_EQ(Fake().veinSdk.createCalls, 0);
}

// For Verify, a missing interface, a missing or failing QueryBySubject, and no results from
// GetCurrentRecord all become WINBIO_E_NO_MATCH; a missing GetCurrentRecord gives E_NOTIMPL, and
// any other GetCurrentRecord error passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyStorage,
    ::testing::Values(StorageFailure{"no storage interface", std::nullopt, 0, true, WINBIO_E_NO_MATCH},
                      StorageFailure{"no QueryBySubject", StorageMember::QueryBySubject, 0, false, WINBIO_E_NO_MATCH},
                      StorageFailure{"QueryBySubject fails", StorageMember::QueryBySubject, kStorageDenied, false,
                                     WINBIO_E_NO_MATCH},
                      StorageFailure{"no GetCurrentRecord", StorageMember::GetCurrentRecord, 0, false, E_NOTIMPL},
                      StorageFailure{"GetCurrentRecord has no results", StorageMember::GetCurrentRecord,
                                     WINBIO_E_DATABASE_NO_RESULTS, false, WINBIO_E_NO_MATCH},
                      StorageFailure{"GetCurrentRecord fails", StorageMember::GetCurrentRecord,
                                     WINBIO_E_DATABASE_CORRUPTED, false, WINBIO_E_DATABASE_CORRUPTED}));

// ---- the probe's bounds

struct ProbeCase {
    // The label gtest prints for the case.
    const char* what;
    // The unit kind to attach, which fixes the frame size the sample must hold.
    std::uint32_t kind;
    // How many image bytes follow the sample's headers.
    std::size_t pixels;
    std::int64_t standardOffset;  // -1: the sample's own; below -1: that many bytes before the end
    // Whether Verify and Identify must refuse the sample as a bad capture.
    bool refused;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.what; }

class ProbeBounds : public Recognition, public ::testing::WithParamInterface<ProbeCase> {};

// A sample that cannot hold the unit's whole frame never reaches the engine.
TEST_P(ProbeBounds, ASampleWithoutAWholeFrameIsABadCapture) {
    // The scripted engine records the length of each image it receives, which is how the test sees
    // whether a probe got through.
    const ProbeCase& c = GetParam();
    ScriptedEngine* engine = AttachScripted(c.kind);
    std::vector<std::uint8_t> sample = test::FrameSample(std::vector<std::uint8_t>(c.pixels, 77));
    // The BIR is copied out, patched and copied back rather than cast in place. For a negative
    // offset such as -10, sample.size() plus -10 gives an offset ten bytes before the end of the
    // sample.
    if (c.standardOffset != -1) {
        WINBIO_BIR bir;
        std::memcpy(&bir, sample.data(), sizeof bir);
        bir.StandardDataBlock.Offset = c.standardOffset >= 0
                                           ? static_cast<std::uint32_t>(c.standardOffset)
                                           : static_cast<std::uint32_t>(sample.size() + c.standardOffset);
        std::memcpy(sample.data(), &bir, sizeof bir);
    }
    ASSERT_EQ(AcceptBytes(sample), S_OK);
    // The stored record is forty bytes of the unit's own kind; only the probe's bounds are under
    // test here.
    Add(3, c.kind, Blob(c.kind, std::vector<std::uint8_t>(40, 1)));
    ClearIo();
    const VerifyOut o = Verify(3);
    if (c.refused) {
        EXPECT_EQ(o.hr, WINBIO_E_BAD_CAPTURE);
        EXPECT_EQ(o.reject, WINBIO_FP_POOR_QUALITY);
        EXPECT_TRUE(engine->imageLengths.empty());
    } else {
        EXPECT_EQ(o.hr, S_OK);
        ASSERT_EQ(engine->imageLengths.size(), 1u);
        // Accepted images reach the engine at their full length: the 80100-byte case delivers
        // 80100 bytes, not a frame trimmed to 80000.
        EXPECT_EQ(engine->imageLengths[0], c.pixels);
    }
    EXPECT_EQ(Fake().Lights(), c.refused ? kNoLights : kSuccessLights);

    // Identify runs on the same accepted sample and must give the same verdict, so Verify does not
    // use up the sample and both members apply the same bound.
    IdentifyOut i = Identify();
    EXPECT_EQ(i.hr, c.refused ? WINBIO_E_BAD_CAPTURE : S_OK);
}

// 80000 is 200 by 400 and 153600 is 320 by 480; one byte less than either, or a vein-sized frame
// on a fingerprint unit, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeBounds,
    ::testing::Values(ProbeCase{"vein frame", kAlgorithmVein, 80000, -1, false},
                      ProbeCase{"vein frame and more", kAlgorithmVein, 80100, -1, false},
                      ProbeCase{"vein frame a byte short", kAlgorithmVein, 79999, -1, true},
                      ProbeCase{"fingerprint frame", kAlgorithmFingerprint, 153600, -1, false},
                      ProbeCase{"fingerprint frame a byte short", kAlgorithmFingerprint, 153599, -1, true},
                      ProbeCase{"a vein frame on a fingerprint unit", kAlgorithmFingerprint, 80000, -1, true},
                      // The BIR itself would be the image.
                      ProbeCase{"standard data offset 0", kAlgorithmVein, 80200, 0, true},
                      // The length would wrap below zero.
                      ProbeCase{"headers beyond the end", kAlgorithmVein, 80000, -10, true}));

// ---- extraction results

TEST_F(Recognition, AnExtractionErrorEndsVerifyAndIdentifyWithEFailAndNoLights) {
    // Setting the fake SDK's creation result to 8 makes extraction fail: both members return
    // E_FAIL, leave reject at its sentinel, show no lights and never call match.
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    Add(3, kAlgorithmVein, VeinBlob(5));
    Fake().veinSdk.createResult = 8;
    ClearIo();
    const VerifyOut v = Verify(3);
    EXPECT_EQ(v.hr, E_FAIL);
    EXPECT_EQ(v.match, 0);
    EXPECT_EQ(v.reject, 0xDEADu);
    const IdentifyOut i = Identify();
    EXPECT_EQ(i.hr, E_FAIL);
    EXPECT_EQ(i.reject, 0xDEADu);
    EXPECT_EQ(Fake().Lights(), kNoLights);
    EXPECT_EQ(Fake().veinSdk.matchCalls, 0);
}

TEST_F(Recognition, APoorFingerprintIsABadCaptureWithRejectDetailSevenAndNoLights) {
    AttachKind(kAlgorithmFingerprint);
    // An all-zero 320 by 480 frame is judged poor quality; both members give WINBIO_E_BAD_CAPTURE
    // with WINBIO_FP_POOR_QUALITY as the reject detail and no lights.
    ASSERT_EQ(AcceptPixels(std::vector<std::uint8_t>(320 * 480, 0)), S_OK);
    Add(3, kAlgorithmFingerprint, Blob(kAlgorithmFingerprint, std::vector<std::uint8_t>(669, 0)));
    ClearIo();
    const VerifyOut v = Verify(3);
    EXPECT_EQ(v.hr, WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(v.reject, WINBIO_FP_POOR_QUALITY);
    EXPECT_EQ(v.match, 0);
    const IdentifyOut i = Identify();
    EXPECT_EQ(i.hr, WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(i.reject, WINBIO_FP_POOR_QUALITY);
    EXPECT_EQ(Fake().Lights(), kNoLights);
}

// ---- IdentifyFeatureSet

TEST_F(Recognition, IdentifyArgumentChecksAndMissingSample) {
    // As for Verify: each null pointer alone gives E_POINTER, and with no sample accepted the
    // member gives E_FAIL without any storage call.
    AttachKind(kAlgorithmVein);
    WINBIO_IDENTITY id{};
    std::uint8_t sub = 0, *payload = nullptr, *hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    EXPECT_EQ(IdentifyFeatureSet(nullptr, &id, &sub, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, nullptr, &sub, &payload, &payloadSize, &hash, &hashSize, &reject),
              E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &id, nullptr, &payload, &payloadSize, &hash, &hashSize, &reject),
              E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &id, &sub, nullptr, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &id, &sub, &payload, nullptr, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &id, &sub, &payload, &payloadSize, nullptr, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &id, &sub, &payload, &payloadSize, &hash, nullptr, &reject), E_POINTER);
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &id, &sub, &payload, &payloadSize, &hash, &hashSize, nullptr), E_POINTER);
    EXPECT_EQ(Identify().hr, E_FAIL);
    EXPECT_TRUE(storage.Calls().empty());
}

TEST_F(Recognition, IdentifyOnAnEmptyDatabaseIsUnknownWithFailureLights) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    // The only stored record is of the fingerprint kind. The content query filters by the unit's
    // kind, so it never comes back, and Identify still reports unknown with failure lights even
    // though nothing was compared.
    Add(3, kAlgorithmFingerprint, Blob(kAlgorithmFingerprint, std::vector<std::uint8_t>(669, 0)));
    ClearIo();
    EXPECT_EQ(Identify().hr, WINBIO_E_UNKNOWN_ID);
    EXPECT_EQ(Fake().Lights(), kFailureLights);
    const wbfhost::StorageCall* query = storage.LastCall(StorageMember::QueryByContent);
    ASSERT_NE(query, nullptr);
    // The query's index vector carries the unit's algorithm kind followed by 0, and the sub-factor
    // is WINBIO_SUBTYPE_ANY.
    EXPECT_EQ(query->indexVector, (std::vector<std::uint32_t>{kAlgorithmVein, 0}));
    EXPECT_EQ(query->subFactor, WINBIO_SUBTYPE_ANY);
    EXPECT_EQ(storage.CallCount(StorageMember::GetDatabaseSize), 1u);
}

// Unlike Verify's mapping, Identify passes query failures through unchanged: a missing interface
// gives E_POINTER, a missing QueryByContent gives E_NOTIMPL, and errors from the query, the count
// or the first record are returned as they are, all without lights.
class IdentifyStorage : public Recognition, public ::testing::WithParamInterface<StorageFailure> {};

TEST_P(IdentifyStorage, FailuresOfTheQueryPassThroughWithoutLights) {
    const StorageFailure& c = GetParam();
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    Add(3, kAlgorithmVein, VeinBlob(5));
    if (c.noInterface) pipeline.StorageInterface = nullptr;
    if (c.member && c.answer != 0) storage.Fail(*c.member, c.answer);
    if (c.member && c.answer == 0) storage.RemoveMember(*c.member);
    ClearIo();
    EXPECT_EQ(Identify().hr, c.expected);
    EXPECT_EQ(Fake().Lights(), kNoLights);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyStorage,
    ::testing::Values(StorageFailure{"no storage interface", std::nullopt, 0, true, E_POINTER},
                      StorageFailure{"no QueryByContent", StorageMember::QueryByContent, 0, false, E_NOTIMPL},
                      StorageFailure{"QueryByContent: corrupted", StorageMember::QueryByContent,
                                     WINBIO_E_DATABASE_CORRUPTED, false, WINBIO_E_DATABASE_CORRUPTED},
                      StorageFailure{"GetRecordCount fails", StorageMember::GetRecordCount, kStorageDenied, false,
                                     kStorageDenied},
                      StorageFailure{"FirstRecord fails", StorageMember::FirstRecord, WINBIO_E_DATABASE_CORRUPTED,
                                     false, WINBIO_E_DATABASE_CORRUPTED}));

TEST_F(Recognition, IdentifyNoResultsFromTheCountOrFirstRecordIsUnknownWithFailureLights) {
    // Each pass resets the fake, reruns SetUp and clears leftover records and failures; the Detach
    // at the end releases the unit so the next pass can attach again.
    for (const StorageMember member : {StorageMember::GetRecordCount, StorageMember::FirstRecord}) {
        SCOPED_TRACE(member == StorageMember::GetRecordCount ? "GetRecordCount" : "FirstRecord");
        Fake().Reset();
        SetUp();
        AttachKind(kAlgorithmVein);
        ASSERT_EQ(AcceptVein(5), S_OK);
        storage.ClearRecords();
        storage.ClearFailures();
        Add(3, kAlgorithmVein, VeinBlob(5));
        // WINBIO_E_DATABASE_NO_RESULTS from the count or the first record becomes
        // WINBIO_E_UNKNOWN_ID with failure lights, whereas other errors from these members pass
        // through.
        storage.Fail(member, WINBIO_E_DATABASE_NO_RESULTS);
        ClearIo();
        EXPECT_EQ(Identify().hr, WINBIO_E_UNKNOWN_ID);
        EXPECT_EQ(Fake().Lights(), kFailureLights);
        ASSERT_EQ(Detach(&pipeline), S_OK);
    }
}

// Records of the other kind, unreadable ones and other fingers are passed over; the first of
// two that match is the one reported, with the identity it had while it was current.
TEST_F(Recognition, IdentifyReportsTheFirstMatchingRecordInStorageOrder) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    std::uint8_t first[3] = {1, 2, 3};
    std::uint8_t second[4] = {4, 5, 6, 7};
    // Records 10 to 12 are another finger, a 7-byte unreadable blob, and a vein record carrying a
    // fingerprint-kind blob; 13 and 14 both match, with sub-factors 4 and 6.
    Add(10, kAlgorithmVein, VeinBlob(9));
    Add(11, kAlgorithmVein, std::vector<std::uint8_t>(7, 2));
    Add(12, kAlgorithmVein, Blob(kAlgorithmFingerprint, RawVeinTemplate(5)));
    wbfhost::StoredRecord& a = Add(13, kAlgorithmVein, VeinBlob(5), 4);
    a.payload.assign(first, first + sizeof first);
    wbfhost::StoredRecord& b = Add(14, kAlgorithmVein, VeinBlob(5), 6);
    b.payload.assign(second, second + sizeof second);
    ClearIo();
    const IdentifyOut o = Identify();
    ASSERT_EQ(o.hr, S_OK);
    const WINBIO_IDENTITY expected = GuidIdentity(13);
    EXPECT_EQ(std::memcmp(&o.identity, &expected, sizeof expected), 0);
    EXPECT_EQ(o.subFactor, 4);
    ASSERT_EQ(storage.Calls().back().member, StorageMember::GetCurrentRecord);
    EXPECT_EQ(o.payload, storage.Calls().back().record.PayloadBlob);
    ASSERT_EQ(o.payloadSize, sizeof first);
    EXPECT_EQ(std::memcmp(o.payload, first, sizeof first), 0);
    EXPECT_EQ(o.hash, nullptr);
    EXPECT_EQ(o.hashSize, 0u);
    EXPECT_EQ(o.reject, 0u);
    EXPECT_EQ(Fake().Lights(), kSuccessLights);
    // Two match calls means record 10 and record 13 reached the SDK; 11 and 12 were skipped before
    // matching, and 14 was never compared. A single create call shows the probe is extracted once
    // for the whole walk.
    EXPECT_EQ(Fake().veinSdk.matchCalls, 2);
    EXPECT_EQ(Fake().veinSdk.createCalls, 1);
}

// With no match, every readable record of the unit's kind is compared (two match calls here)
// before WINBIO_E_UNKNOWN_ID.
TEST_F(Recognition, IdentifyWithoutAMatchIsUnknownWithFailureLights) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    Add(10, kAlgorithmVein, VeinBlob(9));
    Add(11, kAlgorithmVein, VeinBlob(8));
    ClearIo();
    EXPECT_EQ(Identify().hr, WINBIO_E_UNKNOWN_ID);
    EXPECT_EQ(Fake().Lights(), kFailureLights);
    EXPECT_EQ(Fake().veinSdk.matchCalls, 2);
}

// A failing or missing GetCurrentRecord or NextRecord ends the walk as unknown with failure
// lights, even though record 11 would match; RestoreMembers undoes a member removed by an earlier
// pass.
TEST_F(Recognition, IdentifyWalkFailuresAreUnknownWithFailureLights) {
    struct Case {
        const char* what;
        StorageMember member;
        bool nullMember;
    };
    for (const Case c : {Case{"GetCurrentRecord failing", StorageMember::GetCurrentRecord, false},
                         Case{"GetCurrentRecord missing", StorageMember::GetCurrentRecord, true},
                         Case{"NextRecord failing", StorageMember::NextRecord, false},
                         Case{"NextRecord missing", StorageMember::NextRecord, true}}) {
        SCOPED_TRACE(c.what);
        Fake().Reset();
        SetUp();
        storage.ClearRecords();
        storage.ClearFailures();
        storage.RestoreMembers();
        AttachKind(kAlgorithmVein);
        ASSERT_EQ(AcceptVein(5), S_OK);
        Add(10, kAlgorithmVein, VeinBlob(9));
        Add(11, kAlgorithmVein, VeinBlob(5));
        if (!c.nullMember) storage.Fail(c.member, kStorageDenied);
        if (c.nullMember) storage.RemoveMember(c.member);
        ClearIo();
        EXPECT_EQ(Identify().hr, WINBIO_E_UNKNOWN_ID);
        EXPECT_EQ(Fake().Lights(), kFailureLights);
        ASSERT_EQ(Detach(&pipeline), S_OK);
    }
}

}  // namespace
}  // namespace haskeld
