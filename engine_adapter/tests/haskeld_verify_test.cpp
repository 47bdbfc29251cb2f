// Verification through the shipped DLL, with the checks identification and the duplicate
// check share with it: argument and state checks, the match and what it hands back, probes the
// sample cannot hold, a failing vein SDK, and every storage member's failures with the lights
// each outcome sets.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_adapter/tests/haskeld_test_records.h"

namespace haskeld {
namespace {

using namespace test;
using wbfhost::StorageMember;

// Adds one helper to MemberTest that leaves a vein unit with a sample accepted and a matching
// record stored, so each test starts from a state where a verify of identity 1 under sub-factor 1
// can succeed.
class HaskeldVerify : public MemberTest {
protected:
    // A vein unit holding the sample of image 1, and its record under identity 1.
    WINBIO_PIPELINE* VeinUnitWithRecord(std::vector<std::uint8_t> payload = {}) {
        WINBIO_PIPELINE* unit = Attached(kVein);
        // The template comes from the same image as the sample accepted below, so the record
        // matches that sample; the payload is empty unless a test passes one.
        storage_.Seed(
            RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(1))), std::move(payload)));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
        // Clears the lights so a test sees only the patterns set by the calls it makes after this.
        ClearLights();
        return unit;
    }
};

// Each call sets exactly one of the eight pointer arguments to null; every such call must give
// E_POINTER, and the empty call log and lights show these checks come before storage and the
// driver.
TEST_F(HaskeldVerify, NeedsEveryPointer) {
    WINBIO_PIPELINE* unit = VeinUnitWithRecord();
    WINBIO_IDENTITY id = GuidIdentity(1);
    std::uint8_t match = 0;
    std::uint8_t* payload = nullptr;
    std::uint8_t* hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    // Called through the DLL's table instead of the Verify helper, so that null pointers can be
    // passed.
    auto* const verify = table_->VerifyFeatureSet;
    EXPECT_EQ(verify(nullptr, &id, 1, &match, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, nullptr, 1, &match, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, &id, 1, nullptr, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, &id, 1, &match, nullptr, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, &id, 1, &match, &payload, nullptr, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, &id, 1, &match, &payload, &payloadSize, nullptr, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, &id, 1, &match, &payload, &payloadSize, &hash, nullptr, &reject), E_POINTER);
    EXPECT_EQ(verify(unit, &id, 1, &match, &payload, &payloadSize, &hash, &hashSize, nullptr), E_POINTER);
    EXPECT_TRUE(storage_.Calls().empty());
    EXPECT_TRUE(Lights().empty());
}

// After the argument checks Match says FALSE, whatever ends the member.
TEST_F(HaskeldVerify, StateChecksComeBeforeStorage) {
    // A unit that was never attached has no engine, so verify ends with E_FAIL.
    WINBIO_PIPELINE* detached = NewUnit().get();
    VerifyOut o = Verify(detached, GuidIdentity(1), 1);
    EXPECT_EQ(o.hr, E_FAIL);
    EXPECT_EQ(o.match, 0);

    // Attached, but no sample has been accepted yet.
    WINBIO_PIPELINE* noSample = Attached(kVein);
    o = Verify(noSample, GuidIdentity(1), 1);
    EXPECT_EQ(o.hr, E_FAIL);
    EXPECT_EQ(o.match, 0);

    // Even with a sample and a record present, sub-factor 0 is refused as an argument before
    // storage is read.
    WINBIO_PIPELINE* unit = VeinUnitWithRecord();
    o = Verify(unit, GuidIdentity(1), 0);
    EXPECT_EQ(o.hr, E_INVALIDARG);
    EXPECT_EQ(o.match, 0);
    EXPECT_TRUE(storage_.Calls().empty());
    EXPECT_TRUE(Lights().empty());
}

TEST_F(HaskeldVerify, AMatchHandsBackTheRecordsPayload) {
    // The payload holds a zero byte inside it; comparing by the returned size shows it comes back
    // at full length and is not cut at the zero.
    const std::vector<std::uint8_t> payload = {'p', 'a', 'y', 0, 9};
    WINBIO_PIPELINE* unit = VeinUnitWithRecord(payload);
    const VerifyOut o = Verify(unit, GuidIdentity(1), 1);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.match, 1);
    ASSERT_EQ(o.payloadSize, payload.size());
    ASSERT_NE(o.payload, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(o.payload, o.payload + o.payloadSize), payload);
    // A match returns the payload but no hash.
    EXPECT_EQ(o.hash, nullptr);
    EXPECT_EQ(o.hashSize, 0u);
    EXPECT_EQ(o.reject, 0u);
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kSuccessLights});
    // Exactly one subject query, and the first logged storage call carries the sub-factor that was
    // asked for.
    ASSERT_EQ(storage_.CallCount(StorageMember::QueryBySubject), 1u);
    EXPECT_EQ(storage_.Calls().front().subFactor, 1);
}

TEST_F(HaskeldVerify, AnotherSubjectsSampleDoesNotMatch) {
    WINBIO_PIPELINE* unit = VeinUnitWithRecord();
    // A second accepted sample replaces the first, so the probe is now image 2 against a record
    // made from image 1.
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(2))), S_OK);
    const VerifyOut o = Verify(unit, GuidIdentity(1), 1);
    EXPECT_EQ(o.hr, WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, 0);
    // A real comparison that fails sets the failure lights, unlike the unknown-identity cases
    // below.
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kFailureLights});
}

TEST_F(HaskeldVerify, AnUnknownIdentitySetsNoLights) {
    WINBIO_PIPELINE* unit = VeinUnitWithRecord();
    // GUID 2 is not stored, and a SID identity numbered 1 is a different identity from GUID 1.
    for (const WINBIO_IDENTITY& id : {GuidIdentity(2), SidIdentity(1)}) {
        const VerifyOut o = Verify(unit, id, 1);
        EXPECT_EQ(o.hr, WINBIO_E_NO_MATCH);
        EXPECT_EQ(o.match, 0);
    }
    // The right identity under another sub-factor is unknown too.
    const VerifyOut o = Verify(unit, GuidIdentity(1), 2);
    EXPECT_EQ(o.hr, WINBIO_E_NO_MATCH);
    // No record was ever read, so a missing subject ends the member before any comparison and sets
    // no lights.
    EXPECT_EQ(storage_.CallCount(StorageMember::GetCurrentRecord), 0u);
    EXPECT_TRUE(Lights().empty());
}

// Only the subject's first record is examined.
TEST_F(HaskeldVerify, OnlyTheFirstRecordOfTheSubjectCounts) {
    WINBIO_PIPELINE* unit = Attached(kVein);
    // The subject's first record, from image 2, does not match the probe; the second record, from
    // image 1, would match.
    storage_.Seed(RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(2)))));
    storage_.Seed(RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(1)))));
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
    EXPECT_EQ(Verify(unit, GuidIdentity(1), 1).hr, WINBIO_E_NO_MATCH);
    // NextRecord is never called, so the matching second record is never reached.
    EXPECT_EQ(storage_.CallCount(StorageMember::NextRecord), 0u);
}

// Samples that cannot hold the unit's frame are refused before the engine reads them: a bad
// capture with reject detail 7, and no lights. The fingerprint engine's own refusal of a poor
// frame reads the same.
struct ProbeCase {
    // Used as the test instance's name.
    const char* name;
    // kVein or kFingerprint; chooses the frame size, the pixels and the stored blob.
    std::uint32_t kind;
    // Which defect Sample() builds in; blankFrame adds none beyond the blank pixels themselves.
    enum { noStandardData, headersPastTheEnd, onePixelShort, blankFrame } shape;
};

// Fingerprint pixels are always all zero, so every fingerprint case is blank as well; blankFrame
// is the one with no other defect, and there is no vein counterpart.
const ProbeCase kProbes[] = {
    {"VeinWithoutStandardData", kVein, ProbeCase::noStandardData},
    {"VeinHeadersPastTheEnd", kVein, ProbeCase::headersPastTheEnd},
    {"VeinOnePixelShort", kVein, ProbeCase::onePixelShort},
    {"FingerprintWithoutStandardData", kFingerprint, ProbeCase::noStandardData},
    {"FingerprintHeadersPastTheEnd", kFingerprint, ProbeCase::headersPastTheEnd},
    {"FingerprintOnePixelShort", kFingerprint, ProbeCase::onePixelShort},
    {"FingerprintBlankFrame", kFingerprint, ProbeCase::blankFrame},
};

class HaskeldProbe : public MemberTest, public ::testing::WithParamInterface<ProbeCase> {
protected:
    // The sample, in a buffer of exactly its size right before a no-access page.
    std::vector<std::uint8_t> Sample() const {
        const ProbeCase& c = GetParam();
        const int width = c.kind == kVein ? kVeinWidth : kFingerWidth;
        const int height = c.kind == kVein ? kVeinHeight : kFingerHeight;
        std::vector<std::uint8_t> pixels =
            c.kind == kVein ? VeinImage(1) : std::vector<std::uint8_t>(width * height, 0);
        // Leaves the pixel data one byte shorter than width times height.
        if (c.shape == ProbeCase::onePixelShort) pixels.pop_back();
        auto sample = BuildImageBir(pixels, width, height);
        // An offset of 0 is the no-standard-data case.
        if (c.shape == ProbeCase::noStandardData) BirOf(sample).StandardDataBlock.Offset = 0;
        // The headers' 56 bytes would end one byte past the sample.
        if (c.shape == ProbeCase::headersPastTheEnd)
            BirOf(sample).StandardDataBlock.Offset =
                static_cast<std::uint32_t>(sample.size() - kAnsi381HeadersSize + 1);
        return sample;
    }
};

TEST_P(HaskeldProbe, IsABadCapture) {
    const ProbeCase& c = GetParam();
    // The unit is attached with the case's kind, and a record of that same kind is stored, so the
    // failure cannot come from a kind mismatch or an unknown identity.
    WINBIO_PIPELINE* unit = Attached(c.kind);
    const std::vector<std::uint8_t> blob = c.kind == kVein
                                               ? StoredBlob(kVein, VeinTemplateOf(VeinImage(1)))
                                               : StoredBlob(kFingerprint, std::vector<std::uint8_t>(669, 0));
    storage_.Seed(RecordOf(GuidIdentity(1), 1, c.kind, blob));
    const auto sample = Sample();
    // Any read past the sample's last byte hits the no-access page and faults, so an over-read
    // cannot pass unnoticed.
    GuardedBytes guarded(sample);
    std::uint32_t acceptReject = 0;
    // Accepting is expected to succeed; the sample is refused only by the members that read it.
    ASSERT_EQ(table_->AcceptSampleData(unit, reinterpret_cast<WINBIO_BIR*>(guarded.data()), guarded.size(),
                                       kPurposeVerify, &acceptReject),
              S_OK);
    ClearLights();

    const VerifyOut v = Verify(unit, GuidIdentity(1), 1);
    EXPECT_EQ(v.hr, WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(v.reject, WINBIO_FP_POOR_QUALITY);
    EXPECT_EQ(v.match, 0);

    // Identification refuses the same sample with the same reject detail.
    const IdentifyOut i = Identify(unit);
    EXPECT_EQ(i.hr, WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(i.reject, WINBIO_FP_POOR_QUALITY);

    // The enrollment must exist before Update can run.
    ASSERT_EQ(table_->CreateEnrollment(unit), S_OK);
    std::uint32_t reject = 0;
    EXPECT_EQ(Update(unit, &reject), WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(reject, WINBIO_FP_POOR_QUALITY);
    // Nothing was counted: there is nothing to commit.
    EXPECT_EQ(Commit(unit, GuidIdentity(2), 1), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_TRUE(Lights().empty());
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Samples, HaskeldProbe, ::testing::ValuesIn(kProbes),
                         [](const auto& info) { return std::string(info.param.name); });

// The vein SDK fails to make a template: the members end with E_FAIL, match nothing (not the
// template left from the sample before), fill no slot and set no lights.
TEST_F(HaskeldVerify, AFailingVeinSdkEndsTheMemberWithoutAMatch) {
    WINBIO_PIPELINE* unit = VeinUnitWithRecord();
    // This first verify succeeds, so the engine now holds a template that would match; the checks
    // below show that a failing SDK does not fall back on it.
    ASSERT_EQ(Verify(unit, GuidIdentity(1), 1).hr, S_OK) << "the engine's template is now the matching one";
    // Opens an enrollment so that Update can be tried while the SDK fails.
    ASSERT_EQ(table_->CreateEnrollment(unit), S_OK);
    ClearLights();
    {
        // The vein SDK fails only while this object lives; at the closing brace it works again.
        VeinSdkOutOfMemory failing;
        const VerifyOut v = Verify(unit, GuidIdentity(1), 1);
        EXPECT_EQ(v.hr, E_FAIL);
        EXPECT_EQ(v.match, 0);
        EXPECT_EQ(Identify(unit).hr, E_FAIL);
        EXPECT_EQ(Update(unit), E_FAIL);
    }
    EXPECT_TRUE(Lights().empty());
    EXPECT_EQ(Commit(unit, GuidIdentity(2), 1), WINBIO_E_INVALID_DEVICE_STATE) << "no slot was counted";
    // Once the failure is out of scope, the same unit and enrollment recover: Update counts a slot
    // and verify matches again.
    EXPECT_EQ(Update(unit), S_OK);
    EXPECT_EQ(Verify(unit, GuidIdentity(1), 1).hr, S_OK);
}

// Each storage member failing, for the three members that read records. The database holds
// another subject's record, then the subject's own (identity 1); the probe is the subject's.
enum class Lit { none, success, failure };

// Expected result of one member; lights default to none, so a case written as {code} expects no
// lights.
struct Outcome {
    KstHResult hr;
    Lit lights = Lit::none;
};

struct StorageFailureCase {
    const char* name;
    // The storage member to break.
    StorageMember member;
    KstHResult injected;  // S_OK: the member is missing from the table
    // When set, the whole storage interface is removed rather than a single member.
    bool noInterface;
    // Expected outcome of verify and identify, each with its lights.
    Outcome verify, identify;
    // Expected result of the duplicate check, which never sets lights.
    KstHResult duplicate;
    // Whether the duplicate check reports the subject, checked only when it returns S_OK.
    bool duplicateFound;
};

// A database failure of no special meaning to the members.
constexpr KstHResult kCorrupted = static_cast<KstHResult>(0x80098019u);
constexpr KstHResult kMissing = S_OK;

// Same value as kIdentified; the two names only say which column they fill.
const Outcome kVerified{S_OK, Lit::success};
const Outcome kIdentified{S_OK, Lit::success};
const Outcome kUnknown{WINBIO_E_UNKNOWN_ID, Lit::failure};

// Example: GetCurrentRecordFails expects verify to return the injected code with no lights,
// identify to report an unknown id with failure lights, and the duplicate check to return the
// injected code. Since the subject's record comes second, every NextRecord case leaves identify at
// kUnknown, while verify is untouched.
const StorageFailureCase kStorageFailures[] = {
    {"QueryBySubjectFails",
     StorageMember::QueryBySubject,
     kCorrupted,
     false,
     {WINBIO_E_NO_MATCH},
     kIdentified,
     S_OK,
     true},
    {"QueryBySubjectMissing",
     StorageMember::QueryBySubject,
     kMissing,
     false,
     {WINBIO_E_NO_MATCH},
     kIdentified,
     S_OK,
     true},
    {"GetCurrentRecordNoResults",
     StorageMember::GetCurrentRecord,
     WINBIO_E_DATABASE_NO_RESULTS,
     false,
     {WINBIO_E_NO_MATCH},
     kUnknown,
     S_OK,
     false},
    {"GetCurrentRecordFails",
     StorageMember::GetCurrentRecord,
     kCorrupted,
     false,
     {kCorrupted},
     kUnknown,
     kCorrupted,
     false},
    {"GetCurrentRecordMissing",
     StorageMember::GetCurrentRecord,
     kMissing,
     false,
     {E_NOTIMPL},
     kUnknown,
     E_NOTIMPL,
     false},
    {"QueryByContentNoResults", StorageMember::QueryByContent, WINBIO_E_DATABASE_NO_RESULTS, false, kVerified, kUnknown,
     S_OK, false},
    {"QueryByContentFails",
     StorageMember::QueryByContent,
     kCorrupted,
     false,
     kVerified,
     {kCorrupted},
     kCorrupted,
     false},
    {"QueryByContentMissing", StorageMember::QueryByContent, kMissing, false, kVerified, {E_NOTIMPL}, E_NOTIMPL, false},
    {"GetRecordCountNoResults", StorageMember::GetRecordCount, WINBIO_E_DATABASE_NO_RESULTS, false, kVerified, kUnknown,
     S_OK, false},
    {"GetRecordCountFails",
     StorageMember::GetRecordCount,
     kCorrupted,
     false,
     kVerified,
     {kCorrupted},
     kCorrupted,
     false},
    {"GetRecordCountMissing", StorageMember::GetRecordCount, kMissing, false, kVerified, {E_NOTIMPL}, E_NOTIMPL, false},
    {"FirstRecordNoResults", StorageMember::FirstRecord, WINBIO_E_DATABASE_NO_RESULTS, false, kVerified, kUnknown, S_OK,
     false},
    {"FirstRecordFails", StorageMember::FirstRecord, kCorrupted, false, kVerified, {kCorrupted}, kCorrupted, false},
    {"FirstRecordMissing", StorageMember::FirstRecord, kMissing, false, kVerified, {E_NOTIMPL}, E_NOTIMPL, false},
    {"NextRecordNoMoreRecords", StorageMember::NextRecord, WINBIO_E_DATABASE_NO_MORE_RECORDS, false, kVerified,
     kUnknown, S_OK, false},
    {"NextRecordNoResults", StorageMember::NextRecord, WINBIO_E_DATABASE_NO_RESULTS, false, kVerified, kUnknown, S_OK,
     false},
    {"NextRecordFails", StorageMember::NextRecord, kCorrupted, false, kVerified, kUnknown, kCorrupted, false},
    {"NextRecordMissing", StorageMember::NextRecord, kMissing, false, kVerified, kUnknown, E_NOTIMPL, false},
    {"GetDatabaseSizeFails", StorageMember::GetDatabaseSize, kCorrupted, false, kVerified, kIdentified, S_OK, true},
    {"GetDatabaseSizeMissing", StorageMember::GetDatabaseSize, kMissing, false, kVerified, kIdentified, S_OK, true},
    {"NoStorageInterface",
     StorageMember::AddRecord,
     kMissing,
     true,
     {WINBIO_E_NO_MATCH},
     {E_POINTER},
     E_POINTER,
     false},
};

// Turns a Lit value into the light patterns the test expects; none gives an empty list.
std::vector<LightPattern> LightsOf(Lit lit) {
    if (lit == Lit::success) return {kSuccessLights};
    if (lit == Lit::failure) return {kFailureLights};
    return {};
}

class HaskeldStorageFailure : public MemberTest, public ::testing::WithParamInterface<StorageFailureCase> {};

TEST_P(HaskeldStorageFailure, ReachesTheCallerAsTheMemberSays) {
    const StorageFailureCase& c = GetParam();
    wbfhost::UnitPipeline& unit = NewUnit();
    ASSERT_EQ(AttachAs(unit, kVein), S_OK);
    // The other subject's record comes first and the subject's second, under sub-factor 3, so
    // members that walk the records need NextRecord to reach it.
    storage_.Seed(RecordOf(GuidIdentity(2), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(2)))));
    storage_.Seed(RecordOf(GuidIdentity(1), 3, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(1)))));
    // Accepts the probe, opens an enrollment and updates it so the duplicate check has something
    // to compare; storage is broken only after this, so setup runs against working storage.
    ASSERT_EQ(Accept(unit.get(), VeinSample(VeinImage(1))), S_OK);
    ASSERT_EQ(table_->CreateEnrollment(unit.get()), S_OK);
    ASSERT_EQ(Update(unit.get()), S_OK);
    BreakStorage(unit, c.noInterface, c.member, c.injected);
    ClearLights();

    // Sub-factor 3 is the one the subject's record was stored under.
    const VerifyOut v = Verify(unit.get(), GuidIdentity(1), 3);
    EXPECT_EQ(v.hr, c.verify.hr) << "verify";
    // A match is expected exactly when verify is expected to return S_OK.
    EXPECT_EQ(v.match, c.verify.hr == S_OK ? 1 : 0);
    EXPECT_EQ(Lights(), LightsOf(c.verify.lights)) << "verify";
    ClearLights();

    const IdentifyOut i = Identify(unit.get());
    EXPECT_EQ(i.hr, c.identify.hr) << "identify";
    // Identity and sub-factor are meaningful only on success.
    if (i.hr == S_OK) {
        EXPECT_TRUE(SameIdentity(i.identity, GuidIdentity(1)));
        EXPECT_EQ(i.subFactor, 3);
    }
    EXPECT_EQ(Lights(), LightsOf(c.identify.lights)) << "identify";
    ClearLights();

    const auto d = CheckDuplicate(unit.get());
    EXPECT_EQ(d.hr, c.duplicate) << "duplicate check";
    // The duplicate flag and identity are checked only when the check itself succeeded.
    if (d.hr == S_OK) {
        EXPECT_EQ(d.duplicate, c.duplicateFound ? 1 : 0);
        if (c.duplicateFound) {
            EXPECT_TRUE(SameIdentity(d.identity, GuidIdentity(1)));
            EXPECT_EQ(d.subFactor, 3);
        }
    }
    EXPECT_TRUE(Lights().empty()) << "the duplicate check sets no lights";
}

INSTANTIATE_TEST_SUITE_P(Members, HaskeldStorageFailure, ::testing::ValuesIn(kStorageFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace haskeld
