// Enrollment through the shipped DLL, mostly on vein units (one sample each, cheap to
// extract): the members' states, the record and blob a commit hands to the storage, identities refused, a
// subject enrolled twice, the storage's answers to a commit, ClearContext in the middle, and
// allocation failures at every step of create, update, commit, verify and identify.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/tests/haskeld_test_records.h"
#include "support/sample_data.h"

namespace haskeld {
namespace {

using namespace test;
using wbfhost::StorageMember;

// What AddRecord was handed, pointers included, before the stand-in copies it.
class AddRecordSpy {
public:
    // The identity, index vector and template blob are copied while the call is running, and
    // identityAddress, payload and payloadSize are kept as given, so tests can check whether the
    // adapter handed its own buffers on unchanged.
    struct Seen {
        const void* identityAddress;
        WINBIO_IDENTITY identity;
        std::uint8_t subFactor;
        std::vector<std::uint32_t> indexVector;
        std::size_t indexCount;
        std::vector<std::uint8_t> blob;
        const std::uint8_t* payload;
        std::size_t payloadSize;
    };

    // Registers this object as the single active spy and points the storage interface's AddRecord
    // at Hook; only one spy should exist at a time.
    explicit AddRecordSpy(wbfhost::StorageStandIn& storage) : storage_(storage) {
        Active() = this;
        storage_.Interface()->AddRecord = &Hook;
    }
    ~AddRecordSpy() {
        storage_.Interface()->AddRecord = &wbfhost::StorageStandIn::AddRecord;
        Active() = nullptr;
    }
    // Copies are deleted because the static active pointer and the hooked interface member belong
    // to one instance.
    AddRecordSpy(const AddRecordSpy&) = delete;
    AddRecordSpy& operator=(const AddRecordSpy&) = delete;

    std::vector<Seen> seen;

private:
    // A function-local static, because Hook is installed as a plain function pointer and has no
    // way to receive a spy object.
    static AddRecordSpy*& Active() {
        static AddRecordSpy* active = nullptr;
        return active;
    }
    static KstHResult KST_WINBIO_CALL Hook(WINBIO_PIPELINE* p, WINBIO_STORAGE_RECORD* r) {
        if (r && Active()) {
            Seen s{r->Identity,          r->Identity ? *r->Identity : WINBIO_IDENTITY{},
                   r->SubFactor,         {},
                   r->IndexElementCount, {},
                   r->PayloadBlob,       r->PayloadBlobSize};
            // The buffers are copied by their element and byte counts; a null pointer leaves the
            // vector empty.
            if (r->IndexVector) s.indexVector.assign(r->IndexVector, r->IndexVector + r->IndexElementCount);
            if (r->TemplateBlob) s.blob.assign(r->TemplateBlob, r->TemplateBlob + r->TemplateBlobSize);
            Active()->seen.push_back(std::move(s));
        }
        return wbfhost::StorageStandIn::AddRecord(p, r);
    }
    wbfhost::StorageStandIn& storage_;
};

class HaskeldEnroll : public MemberTest {
protected:
    // A vein unit with an enrollment of image `seed` open and its one sample taken.
    WINBIO_PIPELINE* Enrolling(std::uint32_t seed = 1) {
        // One vein sample is enough to take, and clearing the lights afterwards keeps the patterns
        // from sample-taking out of later assertions.
        WINBIO_PIPELINE* unit = Attached(kVein);
        EXPECT_EQ(EnrollSamples(unit, {VeinSample(VeinImage(seed))}), std::vector<KstHResult>{S_OK});
        ClearLights();
        return unit;
    }
};

TEST_F(HaskeldEnroll, StatesAndPointers) {
    WINBIO_PIPELINE* detached = NewUnit().get();
    EXPECT_EQ(table_->CreateEnrollment(nullptr), E_POINTER);
    EXPECT_EQ(table_->DiscardEnrollment(nullptr), E_POINTER);
    // On a detached unit, Create and Discard answer E_FAIL, while Update, Status and Commit answer
    // WINBIO_E_INVALID_DEVICE_STATE.
    EXPECT_EQ(table_->CreateEnrollment(detached), E_FAIL);
    EXPECT_EQ(table_->DiscardEnrollment(detached), E_FAIL);
    EXPECT_EQ(Update(detached), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Status(detached), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Commit(detached, GuidIdentity(1), 1), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(CheckDuplicate(detached).hr, E_FAIL);

    WINBIO_PIPELINE* unit = Attached(kVein);
    std::uint8_t* hash = nullptr;
    std::size_t hashSize = 0;
    std::uint8_t subFactor = 0, duplicate = 0;
    WINBIO_IDENTITY id = GuidIdentity(1);
    // Each null out-parameter on an attached unit is E_POINTER.
    EXPECT_EQ(table_->UpdateEnrollment(unit, nullptr), E_POINTER);
    EXPECT_EQ(table_->GetEnrollmentStatus(unit, nullptr), E_POINTER);
    EXPECT_EQ(table_->GetEnrollmentHash(unit, nullptr, &hashSize), E_POINTER);
    EXPECT_EQ(table_->GetEnrollmentHash(unit, &hash, nullptr), E_POINTER);
    EXPECT_EQ(table_->CheckForDuplicate(unit, nullptr, &subFactor, &duplicate), E_POINTER);
    EXPECT_EQ(table_->CheckForDuplicate(unit, &id, nullptr, &duplicate), E_POINTER);
    EXPECT_EQ(table_->CheckForDuplicate(unit, &id, &subFactor, nullptr), E_POINTER);
    EXPECT_EQ(table_->CommitEnrollment(nullptr, &id, 1, nullptr, 0), E_POINTER);
    EXPECT_EQ(table_->CommitEnrollment(unit, nullptr, 1, nullptr, 0), E_POINTER);

    // Attached, no enrollment begun.
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1)), kPurposeEnroll), S_OK);
    // A sample is kept, but with no enrollment begun every enrollment member refuses.
    EXPECT_EQ(Update(unit), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Status(unit), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(table_->GetEnrollmentHash(unit, &hash, &hashSize), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(CheckDuplicate(unit).hr, E_FAIL);

    // Begun, nothing taken yet.
    ASSERT_EQ(table_->CreateEnrollment(unit), S_OK);
    // After Create, the status asks for more data, the hash is not implemented, and a commit is
    // refused because no sample has been counted.
    EXPECT_EQ(Status(unit), WINBIO_I_MORE_DATA);
    EXPECT_EQ(table_->GetEnrollmentHash(unit, &hash, &hashSize), E_NOTIMPL);
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(CheckDuplicate(unit).hr, E_FAIL);

    // A unit without a kept sample cannot take one.
    WINBIO_PIPELINE* empty = Attached(kVein);
    ASSERT_EQ(table_->CreateEnrollment(empty), S_OK);
    EXPECT_EQ(Update(empty), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_TRUE(storage_.Calls().empty());
    EXPECT_TRUE(Lights().empty());
}

// One vein sample completes an enrollment; the record handed to the storage is the caller's
// identity and payload, the unit's vector and a blob of exactly header + template.
TEST_F(HaskeldEnroll, CommitHandsTheRecordToTheStorage) {
    WINBIO_PIPELINE* unit = Enrolling();
    EXPECT_EQ(Status(unit), WINBIO_I_MORE_DATA) << "also once the hint is reached";
    EXPECT_EQ(Update(unit), S_OK) << "later samples replace the one taken";
    const auto dup = CheckDuplicate(unit);
    EXPECT_EQ(dup.hr, S_OK);
    EXPECT_EQ(dup.duplicate, 0);

    // Installed after the duplicate check, so only the commit's AddRecord is captured.
    AddRecordSpy spy(storage_);
    std::vector<std::uint8_t> payload = {0xC0, 0xFF, 0xEE};
    WINBIO_IDENTITY id = SidIdentity(9);
    ASSERT_EQ(table_->CommitEnrollment(unit, &id, 6, payload.data(), payload.size()), S_OK);
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kSuccessLights});
    // Commit closes the enrollment, so both Status and a second Commit refuse.
    EXPECT_EQ(Status(unit), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Commit(unit, GuidIdentity(2), 6), WINBIO_E_INVALID_DEVICE_STATE) << "the enrollment is closed";

    ASSERT_EQ(spy.seen.size(), 1u);
    const AddRecordSpy::Seen& r = spy.seen[0];
    EXPECT_TRUE(SameIdentity(r.identity, id));
    EXPECT_EQ(r.subFactor, 6);
    // Two index elements: the unit's kind, then 0.
    EXPECT_EQ(r.indexCount, 2u);
    EXPECT_EQ(r.indexVector, (std::vector<std::uint32_t>{kVein, 0}));
    // Pointer equality shows the payload is not copied before it reaches AddRecord.
    EXPECT_EQ(r.payload, payload.data()) << "the payload is handed on as given";
    EXPECT_EQ(r.payloadSize, payload.size());
    const std::vector<std::uint8_t> expected = StoredBlob(kVein, VeinTemplateOf(VeinImage(1)));
    // The blob is a 12-byte header followed by the template; the header is checked byte for byte
    // and then the whole blob against StoredBlob.
    ASSERT_EQ(r.blob.size(), kVeinTemplateBytes + 12);
    const std::uint8_t head[12] = {'O', 'I', 'B', 'K', 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(r.blob.data(), head, 12), 0);
    EXPECT_EQ(r.blob, expected);
    ASSERT_EQ(storage_.Records().size(), 1u);
    EXPECT_EQ(storage_.Records()[0].templateBlob, expected);
}

TEST_F(HaskeldEnroll, ThePayloadComesBackFromVerifyAndIdentify) {
    WINBIO_PIPELINE* unit = Enrolling();
    const std::vector<std::uint8_t> payload = {'k', 'e', 'y', 0, 1, 2};
    // The same image is accepted again after the commit, so verify and identify both match the
    // stored record and return its payload.
    ASSERT_EQ(Commit(unit, GuidIdentity(4), 2, payload), S_OK);
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);

    const VerifyOut v = Verify(unit, GuidIdentity(4), 2);
    ASSERT_EQ(v.hr, S_OK);
    EXPECT_EQ(v.match, 1);
    ASSERT_EQ(v.payloadSize, payload.size());
    EXPECT_EQ(std::vector<std::uint8_t>(v.payload, v.payload + v.payloadSize), payload);

    const IdentifyOut i = Identify(unit);
    ASSERT_EQ(i.hr, S_OK);
    EXPECT_TRUE(SameIdentity(i.identity, GuidIdentity(4)));
    EXPECT_EQ(i.subFactor, 2);
    ASSERT_EQ(i.payloadSize, payload.size());
    EXPECT_EQ(std::vector<std::uint8_t>(i.payload, i.payload + i.payloadSize), payload);
}

TEST_F(HaskeldEnroll, ANullPayloadIsStoredAsNone) {
    WINBIO_PIPELINE* unit = Enrolling();
    AddRecordSpy spy(storage_);
    WINBIO_IDENTITY id = GuidIdentity(1);
    // A null payload with a nonzero size (40) is passed on as a null pointer with size 0.
    ASSERT_EQ(table_->CommitEnrollment(unit, &id, 1, nullptr, 40), S_OK);
    ASSERT_EQ(spy.seen.size(), 1u);
    EXPECT_EQ(spy.seen[0].payload, nullptr);
    EXPECT_EQ(spy.seen[0].payloadSize, 0u);
}

struct IdentityCase {
    const char* name;
    std::uint32_t type;
    std::uint8_t subFactor;
    KstHResult expect;
};

// Wildcard, null and unknown (5) identity types, and sub-factor 0, are refused; GUID and SID
// identities are accepted, including sub-factor 0xF5.
const IdentityCase kIdentities[] = {
    {"Wildcard", WINBIO_ID_TYPE_WILDCARD, 1, E_INVALIDARG},
    {"NullType", WINBIO_ID_TYPE_NULL, 1, E_INVALIDARG},
    {"UnknownType", 5, 1, E_INVALIDARG},
    {"SubFactorZero", WINBIO_ID_TYPE_GUID, 0, E_INVALIDARG},
    {"Guid", WINBIO_ID_TYPE_GUID, 1, S_OK},
    {"Sid", WINBIO_ID_TYPE_SID, 0xF5, S_OK},
};

class HaskeldCommitIdentity : public HaskeldEnroll, public ::testing::WithParamInterface<IdentityCase> {};

// A refused identity leaves the enrollment open for another commit.
TEST_P(HaskeldCommitIdentity, IsCheckedBeforeTheStorage) {
    const IdentityCase& c = GetParam();
    WINBIO_PIPELINE* unit = Enrolling();
    // Only the SID case builds a SID; every other case overwrites the type of a GUID identity, so
    // its GUID data carries the wrong type.
    WINBIO_IDENTITY id = c.type == WINBIO_ID_TYPE_SID ? SidIdentity(1) : GuidIdentity(1);
    id.Type = c.type;
    EXPECT_EQ(Commit(unit, id, c.subFactor), c.expect);
    if (c.expect == S_OK) {
        EXPECT_EQ(storage_.Records().size(), 1u);
        return;
    }
    // A refused identity touches neither storage nor lights, the enrollment stays open, and a
    // valid identity then commits.
    EXPECT_TRUE(storage_.Calls().empty());
    EXPECT_TRUE(Lights().empty());
    EXPECT_EQ(Status(unit), WINBIO_I_MORE_DATA);
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Identities, HaskeldCommitIdentity, ::testing::ValuesIn(kIdentities),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HaskeldEnroll, ASubjectEnrolledTwice) {
    WINBIO_PIPELINE* unit = Enrolling();
    ASSERT_EQ(Commit(unit, GuidIdentity(1), 1), S_OK);
    ASSERT_EQ(EnrollSamples(unit, {VeinSample(VeinImage(1))}), std::vector<KstHResult>{S_OK});
    // The second enrollment of the same image is found as identity 1, sub-factor 1.
    const auto dup = CheckDuplicate(unit);
    EXPECT_EQ(dup.hr, S_OK);
    EXPECT_EQ(dup.duplicate, 1);
    EXPECT_TRUE(SameIdentity(dup.identity, GuidIdentity(1)));
    EXPECT_EQ(dup.subFactor, 1);
    ClearLights();

    // The same identity and sub-factor are refused as a duplicate: no record is added, no lights
    // show, and the enrollment stays open. DiscardEnrollment then shows the failure lights and
    // closes it.
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), WINBIO_E_DUPLICATE_ENROLLMENT);
    EXPECT_EQ(storage_.Records().size(), 1u);
    EXPECT_EQ(Status(unit), WINBIO_I_MORE_DATA) << "the enrollment stays open";
    EXPECT_TRUE(Lights().empty());
    EXPECT_EQ(table_->DiscardEnrollment(unit), S_OK);
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kFailureLights});
    EXPECT_EQ(Status(unit), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Update(unit), WINBIO_E_INVALID_DEVICE_STATE);
    // Another sub-factor of the same identity is no duplicate enrollment.
    ASSERT_EQ(EnrollSamples(unit, {VeinSample(VeinImage(1))}), std::vector<KstHResult>{S_OK});
    // The same identity under sub-factor 2 commits.
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 2), S_OK);
}

// member names the storage entry point to break; noInterface removes the storage interface
// entirely.
struct CommitStorageCase {
    const char* name;
    StorageMember member;
    KstHResult injected;  // S_OK: the member is missing
    bool noInterface;
    KstHResult expect;
};

constexpr KstHResult kFull = static_cast<KstHResult>(0x80098016u);  // a storage refusal of its own

// AddRecord's failure comes back unchanged, and a missing AddRecord gives E_NOTIMPL. A
// QueryBySubject that fails or is missing does not stop the commit, and with no storage interface
// the commit answers E_POINTER.
const CommitStorageCase kCommitStorage[] = {
    {"AddRecordFails", StorageMember::AddRecord, kFull, false, kFull},
    {"AddRecordMissing", StorageMember::AddRecord, S_OK, false, E_NOTIMPL},
    {"QueryBySubjectFails", StorageMember::QueryBySubject, kFull, false, S_OK},
    {"QueryBySubjectMissing", StorageMember::QueryBySubject, S_OK, false, S_OK},
    {"NoStorageInterface", StorageMember::AddRecord, S_OK, true, E_POINTER},
};

class HaskeldCommitStorage : public HaskeldEnroll, public ::testing::WithParamInterface<CommitStorageCase> {};

// Whatever the storage answers once the blob is made, the enrollment is over; only a stored
// record lights up.
TEST_P(HaskeldCommitStorage, ItsAnswerIsTheCommitsResult) {
    const CommitStorageCase& c = GetParam();
    // Built through NewUnit so BreakStorage can act on this unit's own pipeline.
    wbfhost::UnitPipeline& unit = NewUnit();
    ASSERT_EQ(AttachAs(unit, kVein), S_OK);
    ASSERT_EQ(EnrollSamples(unit.get(), {VeinSample(VeinImage(1))}), std::vector<KstHResult>{S_OK});
    // Broken only after the sample is taken, so only the commit sees the broken storage.
    BreakStorage(unit, c.noInterface, c.member, c.injected);
    ClearLights();
    EXPECT_EQ(Commit(unit.get(), GuidIdentity(1), 1), c.expect);
    EXPECT_EQ(storage_.Records().size(), c.expect == S_OK ? 1u : 0u);
    EXPECT_EQ(Lights(), c.expect == S_OK ? std::vector<LightPattern>{kSuccessLights} : std::vector<LightPattern>{});
    EXPECT_EQ(Status(unit.get()), WINBIO_E_INVALID_DEVICE_STATE);
    // Three local blocks remain while the unit stays attached.
    EXPECT_EQ(Os().LocalBlocksHeld(), 3u) << "the sample, the slot array and its template; the blob is freed";
}

INSTANTIATE_TEST_SUITE_P(Answers, HaskeldCommitStorage, ::testing::ValuesIn(kCommitStorage),
                         [](const auto& info) { return std::string(info.param.name); });

// ClearContext drops the slots and ends the enrollment: nothing more can be taken, reported,
// checked or committed until a new one begins.
TEST_F(HaskeldEnroll, ClearContextEndsTheEnrollment) {
    WINBIO_PIPELINE* unit = Enrolling();
    ASSERT_EQ(table_->ClearContext(unit), S_OK);
    // Dropping the slots and the kept sample returns every local block.
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
    // A newly accepted sample is kept, but no enrollment is open to take it.
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1)), kPurposeEnroll), S_OK);
    EXPECT_EQ(Update(unit), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Status(unit), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(CheckDuplicate(unit).hr, E_FAIL);
    EXPECT_TRUE(storage_.Records().empty());

    // A new enrollment takes the sample accepted after ClearContext without needing another
    // Accept.
    ASSERT_EQ(table_->CreateEnrollment(unit), S_OK);
    EXPECT_EQ(Update(unit), S_OK);
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), S_OK);
}

// A new CreateEnrollment discards the one in progress.
TEST_F(HaskeldEnroll, CreateStartsAfresh) {
    WINBIO_PIPELINE* unit = Enrolling();
    ASSERT_EQ(table_->CreateEnrollment(unit), S_OK);
    EXPECT_EQ(Commit(unit, GuidIdentity(1), 1), WINBIO_E_INVALID_DEVICE_STATE) << "count is back to 0";
    // Two local blocks remain: the kept sample and the new slot array.
    EXPECT_EQ(Os().LocalBlocksHeld(), 2u) << "the sample and the new slot array";
}

// Allocation failures, one at a time in turn, in each step of an enrollment and a match, on
// both kinds (a fingerprint unit with one sample per enrollment, from a real print). A failed
// allocation answers E_OUTOFMEMORY and leaves a state the next calls can use; Detach gives
// everything back.
enum class Step { create, update, commit, verify, identify };

// overLocalAlloc picks which counter the sweep fails: LocalAlloc, or the C++ runtime's
// allocations.
struct SweepCase {
    const char* name;
    std::uint32_t kind;
    Step step;
    bool overLocalAlloc;
};

const SweepCase kSweeps[] = {
    {"VeinCreateLocal", kVein, Step::create, true},
    {"VeinCreateRuntime", kVein, Step::create, false},
    {"VeinUpdateLocal", kVein, Step::update, true},
    {"VeinUpdateRuntime", kVein, Step::update, false},
    {"VeinCommitLocal", kVein, Step::commit, true},
    {"VeinCommitRuntime", kVein, Step::commit, false},
    {"VeinVerifyLocal", kVein, Step::verify, true},
    {"VeinVerifyRuntime", kVein, Step::verify, false},
    {"VeinIdentifyLocal", kVein, Step::identify, true},
    {"VeinIdentifyRuntime", kVein, Step::identify, false},
    {"FingerprintUpdateLocal", kFingerprint, Step::update, true},
    {"FingerprintUpdateRuntime", kFingerprint, Step::update, false},
    {"FingerprintCommitLocal", kFingerprint, Step::commit, true},
    {"FingerprintCommitRuntime", kFingerprint, Step::commit, false},
    {"FingerprintVerifyRuntime", kFingerprint, Step::verify, false},
    {"FingerprintIdentifyRuntime", kFingerprint, Step::identify, false},
};

class HaskeldAllocationSweep : public HaskeldEnroll, public ::testing::WithParamInterface<SweepCase> {
protected:
    // Each commit uses a new identity (100 + n) because records stay in storage_ across
    // iterations, and a repeated identity would be refused as a duplicate instead of exercising
    // the allocations.
    KstHResult Run(WINBIO_PIPELINE* unit, Step step, std::uint32_t n) {
        switch (step) {
        case Step::create:
            return table_->CreateEnrollment(unit);
        case Step::update:
            return Update(unit);
        case Step::commit:
            return Commit(unit, GuidIdentity(100 + n), 1);
        case Step::verify:
            return Verify(unit, GuidIdentity(1), 1).hr;
        case Step::identify:
            return Identify(unit).hr;
        }
        // Reached only with a Step value outside the enum.
        return E_UNEXPECTED;
    }
};

TEST_P(HaskeldAllocationSweep, FailsCleanly) {
    const SweepCase& c = GetParam();
    std::vector<std::uint8_t> sample;
    // For vein, the storage is seeded with identity 1, sub-factor 1 so verify and identify have a
    // record to match. For fingerprint, a real print is loaded and MaxModels is set to 1, so one
    // sample completes an enrollment.
    if (c.kind == kVein) {
        sample = VeinSample(VeinImage(1));
        storage_.Seed(RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(1)))));
    } else {
        SKIP_WITHOUT_SAMPLE_DATA(path, "fingerprint/fvc2002_db1_b/101_1.pgm");
        std::vector<std::uint8_t> frame;
        ASSERT_TRUE(fpsdk::tools::LoadFvcFrame(path, frame));
        sample = BuildImageBir(frame, kFingerWidth, kFingerHeight);
        ASSERT_EQ(settings_.SetDword(L"MaxModels", 1), ERROR_SUCCESS);
    }
    // The runtime's exception state is set up at a thread's first failed allocation and kept;
    // the fingerprint unit's record is enrolled here, from the same print.
    {
        wbfhost::UnitPipeline warmUp(&storage_);
        os_->Driver().algorithmKind = c.kind;
        // The warm-up unit fails the first runtime allocation inside CreateEnrollment, which sets
        // up the runtime state before counting starts.
        ASSERT_EQ(table_->Attach(warmUp.get()), S_OK);
        os_->FailCrtAlloc(1);
        table_->CreateEnrollment(warmUp.get());
        os_->FailCrtAlloc(0);
        if (c.kind == kFingerprint) {
            ASSERT_EQ(EnrollSamples(warmUp.get(), {sample}), std::vector<KstHResult>{S_OK});
            ASSERT_EQ(Commit(warmUp.get(), GuidIdentity(1), 1), S_OK);
        }
        table_->Detach(warmUp.get());
    }
    // Baseline runtime block count after the warm-up; each iteration must come back to it.
    const std::size_t crtStart = os_->CrtBlocksHeld();
    // Each iteration builds a fresh unit, attaches it, keeps the sample, and prepares the step
    // (Create before Update or Commit, and Update before Commit) before failure is armed, so only
    // the step's own allocations are counted.
    for (unsigned k = 1; k < 10000; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        wbfhost::UnitPipeline unit(&storage_);
        os_->Driver().algorithmKind = c.kind;
        ASSERT_EQ(table_->Attach(unit.get()), S_OK);
        ASSERT_EQ(Accept(unit.get(), sample, kPurposeEnroll), S_OK);
        if (c.step == Step::update || c.step == Step::commit) {
            ASSERT_EQ(table_->CreateEnrollment(unit.get()), S_OK);
        }
        if (c.step == Step::commit) {
            ASSERT_EQ(Update(unit.get()), S_OK);
        }
        // The record count before the step, so a failed commit can be shown to have added nothing.
        const std::size_t records = storage_.Records().size();

        const unsigned before = c.overLocalAlloc ? os_->LocalAllocCalls() : os_->CrtAllocCalls();
        if (c.overLocalAlloc)
            os_->FailLocalAlloc(k);
        else
            os_->FailCrtAlloc(k);
        const KstHResult hr = Run(unit.get(), c.step, k);
        // The step failed only if it made at least k allocations. For example, a step making 3
        // allocations fails for k = 1, 2 and 3; at k = 4 it makes 3 < 4, succeeds, and the loop
        // ends.
        const bool failed = (c.overLocalAlloc ? os_->LocalAllocCalls() : os_->CrtAllocCalls()) - before >= k;
        // Both failures are disarmed before the recovery calls, so those calls allocate normally.
        os_->FailLocalAlloc(0);
        os_->FailCrtAlloc(0);

        if (failed) {
            EXPECT_EQ(hr, E_OUTOFMEMORY);
            // After each kind of failure, the unit must still work. A failed Create leaves no
            // slots, so Update refuses until a new Create succeeds. A failed Update counts
            // nothing, so Commit refuses and a retried Update succeeds. A failed Commit adds no
            // record, and a failed match succeeds when run again.
            switch (c.step) {
            case Step::create:
                EXPECT_EQ(Update(unit.get()), WINBIO_E_INVALID_DEVICE_STATE) << "no slots";
                EXPECT_EQ(table_->CreateEnrollment(unit.get()), S_OK);
                EXPECT_EQ(Update(unit.get()), S_OK);
                break;
            case Step::update:
                EXPECT_EQ(Commit(unit.get(), GuidIdentity(1), 2), WINBIO_E_INVALID_DEVICE_STATE) << "nothing counted";
                EXPECT_EQ(Update(unit.get()), S_OK);
                break;
            case Step::commit:
                EXPECT_EQ(storage_.Records().size(), records);
                break;
            case Step::verify:
            case Step::identify: {
                EXPECT_EQ(Run(unit.get(), c.step, k), S_OK);
                break;
            }
            }
        } else {
            EXPECT_EQ(hr, S_OK);
        }
        // Detach must return every local block and bring runtime blocks back to the baseline.
        EXPECT_EQ(table_->Detach(unit.get()), S_OK);
        EXPECT_EQ(os_->LocalBlocksHeld(), 0u);
        EXPECT_EQ(os_->CrtBlocksHeld(), crtStart);
        // Stops at the first iteration that gets through all its allocations, or at the first
        // failure, instead of repeating the same failure for every later k.
        if (!failed || HasFailure()) return;
    }
    // Reached only if the step still fails at k = 9999.
    ADD_FAILURE() << "the step never got through its allocations";
}

INSTANTIATE_TEST_SUITE_P(Steps, HaskeldAllocationSweep, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace haskeld
