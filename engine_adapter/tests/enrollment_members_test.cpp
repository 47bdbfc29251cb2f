/*
 * Tests the enrollment members over a pipeline prepared by StoredMembersTest, with the shared
 * Fake() system tracking allocations, live blocks and lights. A sample is given through
 * AcceptPixels or AcceptVein, and CreateEnrollment opens an enrollment with a slot array. Each
 * UpdateEnrollment copies the extracted template into the next slot of a ring, while
 * GetEnrollmentStatus and GetEnrollmentHash report on the open enrollment. CheckForDuplicate and
 * CommitEnrollment both build a template from the slots first; the commit then wraps it in a
 * header, adds a storage record and closes the enrollment. The tests also cover discard,
 * ClearContext, storage failures and each failing allocation, checking results, counts, lights and
 * leaks after every step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/stored_template.h"
#include "engine_adapter/tests/fake_adapter_system.h"
#include "engine_adapter/tests/stored_records.h"
#include "platform/wbf/storage_standin.h"
#include "engine_adapter/tests/members_test_support.h"
#include "engine_adapter/trace_gate.h"
#include "engine_adapter/vein_engine.h"

namespace haskeld {
namespace {

using test::Fake;
using test::GuidIdentity;
using test::kFailureLights;
using test::kNoLights;
using test::kStorageDenied;
using test::kSuccessLights;
using test::Lights;
using test::ScriptedEngine;
using test::StoredMembersTest;
using test::VeinBlob;
using wbfhost::StorageMember;

// Wraps each enrollment member with the fixture's pipeline and default out-arguments, so a test
// reads as a plain sequence of calls.
class Enrollment : public StoredMembersTest {
protected:
    // A fingerprint unit whose scripted engine asks for `hint` samples.
    ScriptedEngine* AttachScripted(std::uint32_t hint) {
        // Attaches a fingerprint unit driven by a ScriptedEngine, whose template length, capacity,
        // build result and sample hint a test can set directly.
        ScriptedEngine* engine = StoredMembersTest::AttachScripted(kAlgorithmFingerprint);
        engine->hint = hint;
        return engine;
    }
    // A full 320 by 480 frame filled with one value, which the scripted engine accepts.
    KstHResult AcceptFrame() { return AcceptPixels(std::vector<std::uint8_t>(320 * 480, 90)); }

    KstHResult Update(std::uint32_t* reject = nullptr) {
        // 0xDEAD marks the reject detail as untouched when the caller passes no pointer of its
        // own.
        std::uint32_t local = 0xDEAD;
        return UpdateEnrollment(&pipeline, reject != nullptr ? reject : &local);
    }
    KstHResult Status() {
        // The reject value is seeded so the helper can check that GetEnrollmentStatus never writes
        // it.
        std::uint32_t reject = 0xDEAD;
        const KstHResult hr = GetEnrollmentStatus(&pipeline, &reject);
        EXPECT_EQ(reject, 0xDEADu) << "the status writes no reject detail";
        return hr;
    }
    KstHResult Hash() {
        std::uint8_t* hash = nullptr;
        std::size_t size = 0;
        return GetEnrollmentHash(&pipeline, &hash, &size);
    }
    KstHResult Commit(WINBIO_IDENTITY identity, std::uint8_t subFactor = 1, std::uint8_t* payload = nullptr,
                      std::size_t payloadSize = 0) {
        return CommitEnrollment(&pipeline, &identity, subFactor, payload, payloadSize);
    }
    // The 0xCC seeds show whether CheckForDuplicate wrote the sub-factor and the duplicate flag;
    // the identity starts zeroed.
    struct Duplicate {
        KstHResult hr;
        WINBIO_IDENTITY identity{};
        std::uint8_t subFactor = 0xCC;
        std::uint8_t duplicate = 0xCC;
    };
    Duplicate Check() {
        Duplicate d;
        d.hr = CheckForDuplicate(&pipeline, &d.identity, &d.subFactor, &d.duplicate);
        return d;
    }
};

// ---- the ring of slots

TEST_F(Enrollment, WithAHintOfFiveTheSixthSampleReplacesTheFirstAndTheCommitBuildsFromFive) {
    // With a hint of five there are five slots. The sixth template, whose first byte is 6,
    // overwrites slot 0, while slots 1 to 4 keep samples 2 to 5.
    ScriptedEngine* engine = AttachScripted(5);
    ASSERT_EQ(AcceptFrame(), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Update(), WINBIO_I_MORE_DATA) << i;
    }
    // The fifth update reports S_OK because the enrollment has enough samples, yet later updates
    // are still taken.
    EXPECT_EQ(Update(), S_OK);
    // Complete, and still open: the status keeps asking for more.
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(Update(), S_OK);
    // EnrollmentCount keeps counting past the number of slots: six updates land in five slots.
    EXPECT_EQ(context()->EnrollmentCount, 6u);
    const EnrollmentSlot* slots = context()->Slots;
    const std::uint8_t expected[5] = {6, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(slots[i].Length, engine->templateLength) << i;
        EXPECT_EQ(slots[i].Buffer[0], expected[i]) << i;
    }
    EXPECT_EQ(Fake().Lights(), kNoLights);

    // The build receives only the five slot templates, not the count of six.
    ASSERT_EQ(Commit(GuidIdentity(1)), S_OK);
    EXPECT_EQ(engine->buildCounts, std::vector<std::uint32_t>{5});
    // The commit closed the enrollment, so the status is now a bad state.
    EXPECT_EQ(Status(), WINBIO_E_INVALID_DEVICE_STATE);
}

TEST_F(Enrollment, AVeinEnrollmentIsCompleteAfterOneSampleAndItsCommitIsTheWholeBlob) {
    // A vein unit needs a single sample: the first update already gives S_OK, and
    // GetEnrollmentHash is not implemented for it.
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Update(), S_OK);
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(Hash(), E_NOTIMPL);

    std::uint8_t payload[5] = {9, 8, 7, 6, 5};
    const WINBIO_IDENTITY identity = GuidIdentity(42);
    // ioCalls is cleared so that Lights() reflects only what the commit does.
    Fake().ioCalls.clear();
    ASSERT_EQ(Commit(identity, 3, payload, sizeof payload), S_OK);
    EXPECT_EQ(Fake().Lights(), kSuccessLights);
    ASSERT_EQ(storage.Added().size(), 1u);
    const wbfhost::AddedRecord& r = storage.Added()[0];
    EXPECT_EQ(std::memcmp(&r.copy.identity, &identity, sizeof identity), 0);
    EXPECT_EQ(r.copy.subFactor, 3);
    // The record's index vector is the unit's kind followed by 0, two elements in all.
    EXPECT_EQ(r.copy.indexVector, (std::vector<std::uint32_t>{kAlgorithmVein, 0}));
    EXPECT_EQ(r.given.IndexElementCount, 2u);
    // The caller's payload pointer reaches storage as given, with its size.
    EXPECT_EQ(r.given.PayloadBlob, payload);
    EXPECT_EQ(r.given.PayloadBlobSize, sizeof payload);
    // Template length + 12, "OIBK", version 1, reserved 0, the kind, then the template.
    ASSERT_EQ(r.given.TemplateBlobSize, 6282u + 12);
    ASSERT_EQ(r.copy.templateBlob.size(), r.given.TemplateBlobSize);
    const std::uint8_t header[12] = {'O', 'I', 'B', 'K', 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(r.copy.templateBlob.data(), header, sizeof header), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(r.copy.templateBlob.begin() + 12, r.copy.templateBlob.end()),
              test::RawVeinTemplate(5));

    // Before the commit the hash was E_NOTIMPL, and now it is a bad state, so the enrollment-state
    // check comes before the kind check.
    EXPECT_EQ(Status(), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Hash(), WINBIO_E_INVALID_DEVICE_STATE);

    // The payload comes back from a verify and an identify of the same finger.
    WINBIO_IDENTITY probeId = identity;
    std::uint8_t match = 0, *back = nullptr, *hash = nullptr;
    std::size_t backSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    // The storage keeps a copy of the payload and hands back its own buffer.
    const std::vector<std::uint8_t> given(payload, payload + sizeof payload);
    // Verify with the stored identity and sub-factor 3 returns the payload saved with that record.
    ASSERT_EQ(VerifyFeatureSet(&pipeline, &probeId, 3, &match, &back, &backSize, &hash, &hashSize, &reject), S_OK);
    ASSERT_EQ(backSize, sizeof payload);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + backSize), given);
    WINBIO_IDENTITY found{};
    std::uint8_t sub = 0;
    back = nullptr;
    // Identify finds the record by content and reports the identity and sub-factor it was stored
    // under.
    ASSERT_EQ(IdentifyFeatureSet(&pipeline, &found, &sub, &back, &backSize, &hash, &hashSize, &reject), S_OK);
    EXPECT_EQ(std::memcmp(&found, &identity, sizeof identity), 0);
    EXPECT_EQ(sub, 3);
    ASSERT_EQ(backSize, sizeof payload);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + backSize), given);
}

// The real fingerprint engine over its own SDK: five samples of one print enrolled, then the
// same print found by verify and identify.
TEST_F(Enrollment, AFingerprintEnrolledFromFiveSamplesIsVerifiedAndIdentified) {
    AttachKind(kAlgorithmFingerprint);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    // The five samples differ only in SyntheticPrint's last two arguments, offset by up to ten
    // either way.
    const int shifts[5] = {0, 6, -6, 10, -10};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(AcceptPixels(fpsdk::test::SyntheticPrint(320, 480, 160 + shifts[i], 240 - shifts[i])), S_OK);
        // The first four updates ask for more data, and the fifth completes the enrollment.
        EXPECT_EQ(Update(), i < 4 ? WINBIO_I_MORE_DATA : S_OK) << i;
    }
    // Nothing has been added to storage in this test, so the check finds no duplicate.
    const Duplicate none = Check();
    EXPECT_EQ(none.hr, S_OK);
    EXPECT_EQ(none.duplicate, 0);
    ASSERT_EQ(Commit(GuidIdentity(7)), S_OK);
    ASSERT_EQ(storage.Added().size(), 1u);
    const wbfhost::AddedRecord& r = storage.Added()[0];
    EXPECT_EQ(r.copy.indexVector, (std::vector<std::uint32_t>{kAlgorithmFingerprint, 0}));
    // ReadStoredTemplate parses the stored header back into the kind and the inner template.
    const StoredTemplate stored = ReadStoredTemplate(r.copy.templateBlob.data(), r.copy.templateBlob.size());
    EXPECT_EQ(stored.Kind, kAlgorithmFingerprint);
    EXPECT_EQ((stored.Template.Length - 3) % 666, 0u);

    // A probe offset slightly from every enrolled sample must still match.
    ASSERT_EQ(AcceptPixels(fpsdk::test::SyntheticPrint(320, 480, 163, 238)), S_OK);
    WINBIO_IDENTITY id = GuidIdentity(7);
    std::uint8_t match = 0, *payload = nullptr, *hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    EXPECT_EQ(VerifyFeatureSet(&pipeline, &id, 1, &match, &payload, &payloadSize, &hash, &hashSize, &reject), S_OK);
    EXPECT_EQ(match, 1);
    WINBIO_IDENTITY found{};
    std::uint8_t sub = 0;
    EXPECT_EQ(IdentifyFeatureSet(&pipeline, &found, &sub, &payload, &payloadSize, &hash, &hashSize, &reject), S_OK);
    // The identity found is recognised by the Data1 value that GuidIdentity(7) put in its GUID.
    EXPECT_EQ(found.Value.TemplateGuid.Data1, 7u);
}

// ---- updates that take nothing

TEST_F(Enrollment, APoorSampleIsABadCaptureAndCountsNothing) {
    AttachKind(kAlgorithmFingerprint);
    // An all-zero frame is refused as WINBIO_E_BAD_CAPTURE with the reject detail
    // WINBIO_FP_POOR_QUALITY, and nothing is counted.
    ASSERT_EQ(AcceptPixels(std::vector<std::uint8_t>(320 * 480, 0)), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    std::uint32_t reject = 0;
    EXPECT_EQ(Update(&reject), WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(reject, WINBIO_FP_POOR_QUALITY);
    EXPECT_EQ(context()->EnrollmentCount, 0u);
    // A sample too short for the frame is refused the same way, before the engine.
    ASSERT_EQ(AcceptPixels(std::vector<std::uint8_t>(320 * 480 - 1, 90)), S_OK);
    reject = 0;
    EXPECT_EQ(Update(&reject), WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(reject, WINBIO_FP_POOR_QUALITY);
    EXPECT_EQ(context()->EnrollmentCount, 0u);
    // Neither refused sample sets any lights.
    EXPECT_EQ(Fake().Lights(), kNoLights);
}

TEST_F(Enrollment, AnExtractionErrorEndsTheUpdateWithEFailAndCountsNothing) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    // A nonzero createResult makes vein extraction fail. The update then returns E_FAIL and,
    // unlike a poor sample, leaves the reject detail untouched.
    Fake().veinSdk.createResult = 8;
    std::uint32_t reject = 0xDEAD;
    EXPECT_EQ(Update(&reject), E_FAIL);
    EXPECT_EQ(reject, 0xDEADu);
    EXPECT_EQ(context()->EnrollmentCount, 0u);
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(Fake().Lights(), kNoLights);
    // Nothing was kept, so nothing can be committed.
    EXPECT_EQ(Commit(GuidIdentity(1)), WINBIO_E_INVALID_DEVICE_STATE);
}

// A slot holds the engine's capacity: a longer template is refused, never copied past it.
TEST_F(Enrollment, ATemplateLongerThanTheSlotIsRefused) {
    // A template of exactly the engine's capacity is taken; one byte more gives E_FAIL and counts
    // nothing.
    ScriptedEngine* engine = AttachScripted(2);
    ASSERT_EQ(AcceptFrame(), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    engine->templateLength = engine->capacity + 1;
    EXPECT_EQ(Update(), E_FAIL);
    EXPECT_EQ(context()->EnrollmentCount, 0u);
    engine->templateLength = engine->capacity;
    EXPECT_EQ(Update(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(context()->Slots[0].Length, engine->capacity);
    // The slot buffer is allocated at the engine's capacity, not at the template's length.
    EXPECT_EQ(Fake().allocSizes.back(), engine->capacity);
}

// Null arguments give E_POINTER. Then three bad states follow in turn: no context attached, an
// open enrollment with no sample, and an enrollment discarded after a sample arrived.
TEST_F(Enrollment, UpdatesOutsideAnOpenEnrollmentAreABadState) {
    std::uint32_t reject = 0;
    EXPECT_EQ(UpdateEnrollment(nullptr, &reject), E_POINTER);
    EXPECT_EQ(UpdateEnrollment(&pipeline, nullptr), E_POINTER);
    EXPECT_EQ(Update(), WINBIO_E_INVALID_DEVICE_STATE);  // no context
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Update(), WINBIO_E_INVALID_DEVICE_STATE);  // no sample
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(DiscardEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Update(), WINBIO_E_INVALID_DEVICE_STATE);  // discarded
}

// ---- status, hash, create, discard

TEST_F(Enrollment, StatusAndHashWithoutAnOpenEnrollment) {
    std::uint32_t reject = 0;
    std::uint8_t* hash = nullptr;
    std::size_t size = 0;
    // Null pointers are refused first. Without a context, or with one but no enrollment created,
    // both members report a bad state.
    EXPECT_EQ(GetEnrollmentStatus(nullptr, &reject), E_POINTER);
    EXPECT_EQ(GetEnrollmentStatus(&pipeline, nullptr), E_POINTER);
    EXPECT_EQ(GetEnrollmentHash(&pipeline, nullptr, &size), E_POINTER);
    EXPECT_EQ(GetEnrollmentHash(&pipeline, &hash, nullptr), E_POINTER);
    EXPECT_EQ(Status(), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Hash(), WINBIO_E_INVALID_DEVICE_STATE);
    AttachKind(kAlgorithmVein);
    EXPECT_EQ(Status(), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Hash(), WINBIO_E_INVALID_DEVICE_STATE);
}

TEST_F(Enrollment, CreateAndDiscardNeedAContext) {
    EXPECT_EQ(CreateEnrollment(nullptr), E_POINTER);
    EXPECT_EQ(DiscardEnrollment(nullptr), E_POINTER);
    // Without an attached context these two members return E_FAIL, not the bad-state code that
    // update and status use.
    EXPECT_EQ(CreateEnrollment(&pipeline), E_FAIL);
    EXPECT_EQ(DiscardEnrollment(&pipeline), E_FAIL);
    EXPECT_EQ(Fake().Lights(), kNoLights);
}

// A new enrollment drops the one in progress, slots and count.
TEST_F(Enrollment, CreateDiscardsTheEnrollmentInProgress) {
    // After two samples a second CreateEnrollment resets the count to 0 and frees every slot
    // buffer. The sample still held is then accepted again.
    ScriptedEngine* engine = AttachScripted(3);
    ASSERT_EQ(AcceptFrame(), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Update(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(Update(), WINBIO_I_MORE_DATA);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(context()->EnrollmentCount, 0u);
    EXPECT_EQ(Fake().live.size(), 2u);  // the sample and the new slot array
    for (std::uint32_t i = 0; i < engine->hint; ++i) EXPECT_EQ(context()->Slots[i].Buffer, nullptr);
    EXPECT_EQ(Update(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(context()->EnrollmentCount, 1u);
}

TEST_F(Enrollment, ClearContextEndsTheEnrollmentUntilTheNextCreate) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    // ClearContext frees every live block, the sample included, and ends the enrollment. Every
    // member then refuses until a new sample and a new CreateEnrollment.
    ASSERT_EQ(ClearContext(&pipeline), S_OK);
    EXPECT_TRUE(Fake().live.empty());
    EXPECT_EQ(Status(), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Update(), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Commit(GuidIdentity(1)), WINBIO_E_INVALID_DEVICE_STATE);
    // CheckForDuplicate gives E_FAIL here, and no storage member is called by any of these
    // refusals.
    EXPECT_EQ(Check().hr, E_FAIL);
    EXPECT_TRUE(storage.Calls().empty());
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Update(), S_OK);
    EXPECT_EQ(Commit(GuidIdentity(1)), S_OK);
}

// ---- commit

TEST_F(Enrollment, CommitRefusesABadSubFactorOrIdentityTypeAndStaysOpen) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    // A null pipeline or identity is E_POINTER. Wildcard or null identity types and sub-factor 0
    // are E_INVALIDARG; none of these reaches storage, and the enrollment stays open.
    EXPECT_EQ(CommitEnrollment(nullptr, nullptr, 1, nullptr, 0), E_POINTER);
    EXPECT_EQ(CommitEnrollment(&pipeline, nullptr, 1, nullptr, 0), E_POINTER);
    WINBIO_IDENTITY wildcard{};
    wildcard.Type = WINBIO_ID_TYPE_WILDCARD;
    WINBIO_IDENTITY null{};
    null.Type = WINBIO_ID_TYPE_NULL;
    EXPECT_EQ(Commit(wildcard), E_INVALIDARG);
    EXPECT_EQ(Commit(null), E_INVALIDARG);
    EXPECT_EQ(Commit(GuidIdentity(1), 0), E_INVALIDARG);
    EXPECT_TRUE(storage.Calls().empty());
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    // A SID identity is accepted.
    WINBIO_IDENTITY sid{};
    sid.Type = WINBIO_ID_TYPE_SID;
    sid.Value.AccountSid.Size = 12;
    EXPECT_EQ(Commit(sid), S_OK);
}

TEST_F(Enrollment, ADuplicateSubjectIsRefusedAndTheEnrollmentCanStillBeDiscarded) {
    AttachKind(kAlgorithmVein);
    // Record 1 holds a different template under sub-factor 2. Committing identity 1 with
    // sub-factor 2 is still refused as a duplicate, so the refusal follows identity and
    // sub-factor, not content.
    Add(1, kAlgorithmVein, VeinBlob(9), 2);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    Fake().ioCalls.clear();
    EXPECT_EQ(Commit(GuidIdentity(1), 2), WINBIO_E_DUPLICATE_ENROLLMENT);
    EXPECT_TRUE(storage.Added().empty());
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    EXPECT_EQ(DiscardEnrollment(&pipeline), S_OK);
    // After the refused commit and the discard the lights show failure.
    EXPECT_EQ(Fake().Lights(), kFailureLights);
    // Discard frees the slot array and clears Enrolling, leaving only the sample live.
    EXPECT_EQ(context()->Slots, nullptr);
    EXPECT_EQ(context()->Enrolling, 0u);
    EXPECT_EQ(Status(), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(Fake().live.size(), 1u);  // the sample only
}

// A failed or empty build leaves the enrollment open for another try.
TEST_F(Enrollment, CommitOfAFailedOrEmptyBuildIsABadStateAndStaysOpen) {
    // With a hint of one, a single update completes the enrollment.
    ScriptedEngine* engine = AttachScripted(1);
    ASSERT_EQ(AcceptFrame(), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    // A nonzero buildResult, or a zero builtLength, fails the commit as a bad state; no record is
    // added and the enrollment stays open.
    engine->buildResult = 1;
    EXPECT_EQ(Commit(GuidIdentity(1)), WINBIO_E_INVALID_DEVICE_STATE);
    engine->buildResult = 0;
    engine->builtLength = 0;
    EXPECT_EQ(Commit(GuidIdentity(1)), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_TRUE(storage.Added().empty());
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
    engine->builtLength = 40;
    EXPECT_EQ(Commit(GuidIdentity(1)), S_OK);
    ASSERT_EQ(storage.Added().size(), 1u);
    // 40 built bytes plus the 12-byte header give 52.
    EXPECT_EQ(storage.Added()[0].given.TemplateBlobSize, 52u);
}

TEST_F(Enrollment, ANullPayloadIsStoredWithSizeZero) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    // A null payload with a nonzero size is stored as null with size 0.
    ASSERT_EQ(Commit(GuidIdentity(1), 1, nullptr, 64), S_OK);
    ASSERT_EQ(storage.Added().size(), 1u);
    EXPECT_EQ(storage.Added()[0].given.PayloadBlob, nullptr);
    EXPECT_EQ(storage.Added()[0].given.PayloadBlobSize, 0u);
}

// From the blob on the enrollment is over, whatever AddRecord says; no lights on failure.
TEST_F(Enrollment, AFailingOrMissingAddRecordClosesTheEnrollmentWithItsResult) {
    // A failing AddRecord passes its own result back, a missing AddRecord member gives E_NOTIMPL,
    // and no storage interface gives E_POINTER. In each case the enrollment is closed, no lights
    // are set, and the built blob is already freed.
    struct Case {
        const char* what;
        bool noInterface;
        bool noAddRecord;
        KstHResult answer;
        KstHResult expected;
    };
    for (const Case& c : {Case{"AddRecord fails", false, false, kStorageDenied, kStorageDenied},
                          Case{"no AddRecord", false, true, S_OK, E_NOTIMPL},
                          Case{"no storage interface", true, false, S_OK, E_POINTER}}) {
        SCOPED_TRACE(c.what);
        // Each round calls SetUp again and restores the storage's failures and members, since a
        // failure or removed member left from the last case would otherwise carry over.
        SetUp();
        storage.ClearFailures();
        storage.RestoreMembers();
        AttachKind(kAlgorithmVein);
        ASSERT_EQ(AcceptVein(5), S_OK);
        ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
        ASSERT_EQ(Update(), S_OK);
        if (c.answer != S_OK) storage.Fail(StorageMember::AddRecord, c.answer);
        if (c.noAddRecord) storage.RemoveMember(StorageMember::AddRecord);
        if (c.noInterface) pipeline.StorageInterface = nullptr;
        Fake().ioCalls.clear();
        EXPECT_EQ(Commit(GuidIdentity(1)), c.expected);
        EXPECT_EQ(context()->Enrolling, 0u);
        EXPECT_EQ(Fake().Lights(), kNoLights);
        EXPECT_EQ(Fake().live.size(), 3u);  // the sample, the slot array and its buffer: no blob
        // Detach frees the remaining sample, slot array and buffer.
        ASSERT_EQ(Detach(&pipeline), S_OK);
        EXPECT_TRUE(Fake().live.empty());
    }
}

// ---- CheckForDuplicate

TEST_F(Enrollment, CheckForDuplicateFindsTheMatchingRecordOfTheUnitsKind) {
    AttachKind(kAlgorithmVein);
    // Record 1 holds another template, and record 2 is filed under the fingerprint index. Record 3
    // is five bytes, too short for the 12-byte header, and record 4 holds the same template under
    // sub-factor 6. Only record 4 is reported, found by a content query on the unit's index
    // vector.
    Add(1, kAlgorithmVein, VeinBlob(9), 1);
    Add(2, kAlgorithmFingerprint, test::Blob(kAlgorithmVein, test::RawVeinTemplate(5)), 1);
    Add(3, kAlgorithmVein, std::vector<std::uint8_t>(5, 2), 1);
    Add(4, kAlgorithmVein, VeinBlob(5), 6);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    Fake().ioCalls.clear();
    const Duplicate d = Check();
    ASSERT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.duplicate, 1);
    EXPECT_EQ(d.subFactor, 6);
    const WINBIO_IDENTITY expected = GuidIdentity(4);
    EXPECT_EQ(std::memcmp(&d.identity, &expected, sizeof expected), 0);
    ASSERT_NE(storage.LastCall(StorageMember::QueryByContent), nullptr);
    EXPECT_EQ(storage.LastCall(StorageMember::QueryByContent)->indexVector,
              (std::vector<std::uint32_t>{kAlgorithmVein, 0}));
    EXPECT_EQ(Fake().Lights(), kNoLights);
    // The check sets no lights and leaves the enrollment open.
    EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
}

TEST_F(Enrollment, CheckForDuplicateWithoutAMatchOrWithoutRecordsIsNoDuplicate) {
    AttachKind(kAlgorithmVein);
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    // With no records there is no duplicate, and with two non-matching records there is none
    // either. matchCalls of 2 shows the empty store ran no match at all.
    Duplicate d = Check();
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.duplicate, 0);
    Add(1, kAlgorithmVein, VeinBlob(9));
    Add(2, kAlgorithmVein, VeinBlob(8));
    d = Check();
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.duplicate, 0);
    EXPECT_EQ(Fake().veinSdk.matchCalls, 2);
}

// Each case makes one storage member answer with a given result and names what CheckForDuplicate
// should return.
struct CheckFailure {
    const char* what;
    StorageMember member;
    KstHResult answer;
    KstHResult expected;
};
// PrintTo lets gtest name each parameter by its what text.
void PrintTo(const CheckFailure& c, std::ostream* os) { *os << c.what; }

class DuplicateStorage : public Enrollment, public ::testing::WithParamInterface<CheckFailure> {};

// No-results answers from QueryByContent or GetCurrentRecord, and NextRecord's end of records,
// mean no duplicate with S_OK. Any other failure is passed through. The search stops at the
// failing member, so the matching second record is never reached and duplicate stays 0.
TEST_P(DuplicateStorage, NoResultsMeansNoDuplicateAndOtherFailuresPassThrough) {
    const CheckFailure& c = GetParam();
    AttachKind(kAlgorithmVein);
    Add(1, kAlgorithmVein, VeinBlob(9));
    Add(2, kAlgorithmVein, VeinBlob(5));
    ASSERT_EQ(AcceptVein(5), S_OK);
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    ASSERT_EQ(Update(), S_OK);
    storage.Fail(c.member, c.answer);
    const Duplicate d = Check();
    EXPECT_EQ(d.hr, c.expected);
    EXPECT_EQ(d.duplicate, 0);
    EXPECT_EQ(Fake().Lights(), kNoLights);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateStorage,
    ::testing::Values(
        CheckFailure{"QueryByContent: no results", StorageMember::QueryByContent, WINBIO_E_DATABASE_NO_RESULTS, S_OK},
        CheckFailure{"QueryByContent fails", StorageMember::QueryByContent, kStorageDenied, kStorageDenied},
        CheckFailure{"FirstRecord fails", StorageMember::FirstRecord, kStorageDenied, kStorageDenied},
        CheckFailure{"GetCurrentRecord: no results", StorageMember::GetCurrentRecord, WINBIO_E_DATABASE_NO_RESULTS,
                     S_OK},
        CheckFailure{"GetCurrentRecord fails", StorageMember::GetCurrentRecord, kStorageDenied, kStorageDenied},
        CheckFailure{"NextRecord: no more", StorageMember::NextRecord, WINBIO_E_DATABASE_NO_MORE_RECORDS, S_OK},
        CheckFailure{"NextRecord fails", StorageMember::NextRecord, kStorageDenied, kStorageDenied}));

// Judged after the build: a failed build or an empty template is no answer at all.
TEST_F(Enrollment, CheckForDuplicateWithoutAnEnrollmentTemplateFails) {
    // The check needs an open enrollment, at least one sample and a successful, non-empty build.
    // Each missing step gives E_FAIL before any storage call is made.
    ScriptedEngine* engine = AttachScripted(2);
    Add(1, kAlgorithmFingerprint, test::Blob(kAlgorithmFingerprint, std::vector<std::uint8_t>(40, 1)));
    ASSERT_EQ(AcceptFrame(), S_OK);
    EXPECT_EQ(Check().hr, E_FAIL);  // no enrollment
    ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
    EXPECT_EQ(Check().hr, E_FAIL);  // nothing taken
    ASSERT_EQ(Update(), WINBIO_I_MORE_DATA);
    engine->buildResult = 1;
    EXPECT_EQ(Check().hr, E_FAIL);
    engine->buildResult = 0;
    engine->builtLength = 0;
    EXPECT_EQ(Check().hr, E_FAIL);
    EXPECT_TRUE(storage.Calls().empty());
    engine->builtLength = 40;
    const Duplicate d = Check();
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.duplicate, 1);
    // The build used the single sample taken.
    EXPECT_EQ(engine->buildCounts.back(), 1u);
    // Closed by a commit, the slots still there: a bad state.
    ASSERT_EQ(Commit(GuidIdentity(9)), S_OK);
    EXPECT_EQ(Check().hr, WINBIO_E_INVALID_DEVICE_STATE);
}

// ---- allocation failures

// Every local block of an enrollment fails in turn: the member says out of memory, nothing is
// counted or leaked, and the road can be taken again.
TEST_F(Enrollment, EachAllocationOfAnEnrollmentCanFailWithoutALeak) {
    // k picks which allocation fails, counted from just before CreateEnrollment: 1 fails the
    // create, 2 the update and 3 the commit, matching the slot array, slot buffer and blob.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        SetUp();
        storage.ClearRecords();
        storage.ClearCalls();
        AttachKind(kAlgorithmVein);
        ASSERT_EQ(AcceptVein(5), S_OK);
        // failAllocationAt is an absolute count, so it is set relative to the allocations already
        // made by attach and the sample.
        Fake().failAllocationAt = Fake().allocations + k;
        const KstHResult created = CreateEnrollment(&pipeline);
        EXPECT_EQ(created, k == 1 ? E_OUTOFMEMORY : S_OK);
        if (k == 1) {
            // A failed create leaves no slot array; the status still asks for more data while
            // update reports a bad state, and a second create succeeds.
            EXPECT_EQ(context()->Slots, nullptr);
            EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
            EXPECT_EQ(Update(), WINBIO_E_INVALID_DEVICE_STATE);
            ASSERT_EQ(CreateEnrollment(&pipeline), S_OK);
        }
        const KstHResult updated = Update();
        EXPECT_EQ(updated, k == 2 ? E_OUTOFMEMORY : S_OK);
        if (k == 2) {
            // A failed update counts nothing and can be repeated at once.
            EXPECT_EQ(context()->EnrollmentCount, 0u);
            EXPECT_EQ(Status(), WINBIO_I_MORE_DATA);
            ASSERT_EQ(Update(), S_OK);
        }
        const KstHResult committed = Commit(GuidIdentity(1));
        EXPECT_EQ(committed, k == 3 ? E_OUTOFMEMORY : S_OK);
        // A failed commit adds no record. In every round, though, the enrollment ends closed and
        // Detach leaves nothing live.
        EXPECT_EQ(storage.Added().size(), k == 3 ? 0u : 1u);
        EXPECT_EQ(context()->Enrolling, 0u);
        ASSERT_EQ(Detach(&pipeline), S_OK);
        EXPECT_TRUE(Fake().live.empty());
    }
}

}  // namespace
}  // namespace haskeld
