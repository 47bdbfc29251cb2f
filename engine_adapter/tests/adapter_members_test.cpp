/*
 * Tests the adapter's engine members: Attach and Detach, ClearContext, slot release,
 * AcceptSampleData, ExportEngineData, the describing members, power notifications and tracing.
 * Every test drives members through the shared `pipeline` of MembersTest, while Fake() scripts the
 * driver's algorithm answer, settings values and allocation failures, and records I/O calls, live
 * local blocks and traces. MakeSample builds each sample, and many cases run as parameter tables.
 * TearDown detaches any remaining context and calls ExpectNoLocalBlocks, so every test also checks
 * that nothing it allocated stays live.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/tests/fake_adapter_system.h"
#include "engine_adapter/tests/members_test_support.h"
#include "engine_adapter/trace_gate.h"

namespace haskeld {
namespace {

using test::Fake;

// A BIR with its header right behind it and a small standard data block after that.
std::vector<std::uint8_t> MakeSample(std::uint16_t owner, std::uint16_t type, std::uint32_t standardOffset = 80) {
    // 152 bytes of 0x5A: the BIR at 0, its header at offset 32, and a 72-byte standard data block
    // at standardOffset, which by default is 80, so it ends exactly at byte 152.
    std::vector<std::uint8_t> sample(80 + 56 + 16, 0x5A);
    WINBIO_BIR bir{};
    bir.HeaderBlock = {sizeof(WINBIO_BIR_HEADER), 32};
    bir.StandardDataBlock = {56 + 16, standardOffset};
    std::memcpy(sample.data(), &bir, sizeof bir);
    const WINBIO_REGISTERED_FORMAT format{owner, type};
    // Only the format field inside the header at 32 is set; the header's other bytes keep the fill
    // value.
    std::memcpy(sample.data() + 32 + offsetof(WINBIO_BIR_HEADER, BiometricDataFormat), &format, sizeof format);
    return sample;
}

// The BIR is copied out and back rather than written through a cast pointer; only the two offsets
// change, and the block sizes stay.
void SetBlocks(std::vector<std::uint8_t>& sample, std::uint32_t headerOffset, std::uint32_t standardOffset) {
    WINBIO_BIR bir;
    std::memcpy(&bir, sample.data(), sizeof bir);
    bir.HeaderBlock.Offset = headerOffset;
    bir.StandardDataBlock.Offset = standardOffset;
    std::memcpy(sample.data(), &bir, sizeof bir);
}

class Members : public test::MembersTest {
protected:
    // Detach's own answer is the tests' to check; some leave a unit it refuses.
    void TearDown() override {
        // Tests that never attached, or that already detached, leave EngineContext null and skip
        // this.
        if (pipeline.EngineContext != nullptr) Detach(&pipeline);
        ProcessTraceGate().Disable();
        ExpectNoLocalBlocks();
    }

    // The driver's reply carries status 0 and the given kind, which Attach then queries.
    KstHResult AttachKind(std::uint32_t kind) {
        Fake().AnswerAlgorithm(0, kind);
        return Attach(&pipeline);
    }
    KstHResult Accept(std::vector<std::uint8_t>& sample, std::uint8_t purpose = 1) {
        // The 0xDEAD sentinel shows the member never writes RejectDetail, whatever it returns.
        std::uint32_t reject = 0xDEAD;
        const KstHResult hr =
            AcceptSampleData(&pipeline, reinterpret_cast<WINBIO_BIR*>(sample.data()), sample.size(), purpose, &reject);
        EXPECT_EQ(reject, 0xDEADu) << "RejectDetail is never written";
        return hr;
    }
};

// ---- Attach, Detach

TEST_F(Members, AttachBuildsTheEngineOfTheReportedKind) {
    // The MaxModels setting becomes the sample hint of a fingerprint unit: 3 here.
    Fake().settings.dwords[L"MaxModels"] = 3;
    ASSERT_EQ(AttachKind(kAlgorithmFingerprint), S_OK);
    ASSERT_NE(context(), nullptr);
    EXPECT_EQ(context()->AlgorithmKind, kAlgorithmFingerprint);
    ASSERT_NE(context()->Engine, nullptr);
    std::size_t hint = 0;
    EXPECT_EQ(QuerySampleHint(&pipeline, &hint), S_OK);
    EXPECT_EQ(hint, 3u);
}

TEST_F(Members, VeinAttachReadsTheVeinFarIndexAndTakesOneSample) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    const auto& queried = Fake().settings.queried;
    // `queried` logs every value name asked for, so the test sees that VeinFARIndex was read.
    EXPECT_NE(std::find(queried.begin(), queried.end(), L"VeinFARIndex"), queried.end());
    std::size_t hint = 0;
    EXPECT_EQ(QuerySampleHint(&pipeline, &hint), S_OK);
    EXPECT_EQ(hint, 1u);
}

TEST_F(Members, AttachRefusesAnAttachedOrHandledPipelineAndCreatesNothing) {
    // Any handle other than the invalid one marks the pipeline as taken; the refusal comes before
    // any driver call, so ioCalls stays empty.
    pipeline.EngineHandle = reinterpret_cast<void*>(0x10);
    EXPECT_EQ(AttachKind(kAlgorithmFingerprint), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(pipeline.EngineContext, nullptr);
    EXPECT_TRUE(Fake().ioCalls.empty());

    pipeline.EngineHandle = KstWinBioInvalidHandle();
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    AdapterContext* first = context();
    // A second Attach on an attached pipeline is refused and the first context is kept.
    EXPECT_EQ(Attach(&pipeline), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(context(), first);
}

// status and kind form the driver's reply, replyBytes is the length it is cut to, and
// veinWithoutImageCall removes the vein SDK's image entry.
struct FailedAttach {
    const char* what;
    std::uint32_t status;
    std::uint32_t kind;
    std::size_t replyBytes;
    bool veinWithoutImageCall;
    KstHResult expected;
};

class AttachFailure : public Members, public ::testing::WithParamInterface<FailedAttach> {};

// The context stays for Detach; no engine is kept, so the members that need one find none.
TEST_P(AttachFailure, KeepsTheContextWithoutAnEngineUntilDetach) {
    const FailedAttach c = GetParam();
    Fake().AnswerAlgorithm(c.status, c.kind);
    // Cutting the reply to 4 bytes leaves fewer than the 8 that QueryAlgorithmKind requires.
    Fake().reply.resize(c.replyBytes);
    Fake().veinSdk.hasImageCall = !c.veinWithoutImageCall;
    EXPECT_EQ(Attach(&pipeline), c.expected) << c.what;
    ASSERT_NE(context(), nullptr);
    EXPECT_EQ(context()->Engine, nullptr);
    std::size_t hint = 99;
    // With no engine, QuerySampleHint answers E_POINTER and leaves the 99 sentinel untouched.
    EXPECT_EQ(QuerySampleHint(&pipeline, &hint), E_POINTER);
    EXPECT_EQ(hint, 99u);
    // The engine-less context can still be cleared and detached, so a failed Attach can be torn
    // down as usual.
    EXPECT_EQ(ClearContext(&pipeline), S_OK);
    EXPECT_EQ(Detach(&pipeline), S_OK);
    EXPECT_EQ(pipeline.EngineContext, nullptr);
}

// Kinds 0 and 3 get E_FAIL; kind 2, the vein kind per the information-level trace test, gets
// E_INVALIDARG instead when the SDK lacks its image call.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachFailure,
    ::testing::Values(FailedAttach{"driver answers 4 bytes", 0, 1, 4, false, E_FAIL},
                      FailedAttach{"driver status 1", 1, 1, 8, false, E_FAIL},
                      FailedAttach{"kind 3", 0, 3, 8, false, E_FAIL}, FailedAttach{"kind 0", 0, 0, 8, false, E_FAIL},
                      FailedAttach{"vein SDK without its image call", 0, 2, 8, true, E_INVALIDARG}));

TEST_F(Members, AnEscapingExceptionBecomesEFailAndLeavesNoEngine) {
    // The settings read throws during Attach; the exception is turned into E_FAIL, and the context
    // is kept without an engine.
    Fake().settings.throwOnQuery = true;
    EXPECT_EQ(AttachKind(kAlgorithmVein), E_FAIL);
    ASSERT_NE(context(), nullptr);
    EXPECT_EQ(context()->Engine, nullptr);
}

TEST_F(Members, DetachFreesEverythingAndRestoresTheHandle) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    // The accepted sample's copy is a live local block, which Detach must free.
    auto sample = MakeSample(0x001B, 0x0401);
    ASSERT_EQ(Accept(sample), S_OK);
    EXPECT_FALSE(Fake().live.empty());
    EXPECT_EQ(Detach(&pipeline), S_OK);
    EXPECT_EQ(pipeline.EngineContext, nullptr);
    // Detach hands the pipeline back with the invalid handle, so a later Attach is accepted again.
    EXPECT_EQ(pipeline.EngineHandle, KstWinBioInvalidHandle());
    EXPECT_TRUE(Fake().live.empty());
}

TEST_F(Members, DetachAndClearContextWithoutAContext) {
    // A null pipeline gives E_POINTER for both calls; with no context, Detach refuses while
    // ClearContext succeeds with nothing to do.
    EXPECT_EQ(Detach(nullptr), E_POINTER);
    EXPECT_EQ(ClearContext(nullptr), E_POINTER);
    EXPECT_EQ(Detach(&pipeline), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(ClearContext(&pipeline), S_OK);
}

// ---- enrollment slots, ClearContext

// Slots as an enrollment leaves them: the array of the sample hint, some with buffers.
void FillSlots(AdapterContext& ctx, std::uint32_t hint, std::uint32_t withBuffers) {
    // The array and buffers come from Fake()'s local allocator, so the leak check in TearDown
    // counts them.
    ctx.Slots = static_cast<EnrollmentSlot*>(Fake().AllocLocal(hint * sizeof(EnrollmentSlot), true));
    for (std::uint32_t i = 0; i < withBuffers; ++i) {
        ctx.Slots[i].Buffer = static_cast<std::uint8_t*>(Fake().AllocLocal(64, false));
        // Only the first withBuffers slots get buffers; lengths 40+i set them apart.
        ctx.Slots[i].Length = 40 + i;
    }
    ctx.EnrollmentCount = withBuffers;
    ctx.Enrolling = 1;
}

TEST_F(Members, ReleaseEnrollmentSlotsFreesBuffersAndArrayOnly) {
    Fake().settings.dwords[L"MaxModels"] = 4;
    ASSERT_EQ(AttachKind(kAlgorithmFingerprint), S_OK);
    FillSlots(*context(), 4, 2);
    // Release frees each buffer and the array but leaves EnrollmentCount and Enrolling; calling it
    // a second time with Slots null does nothing.
    ReleaseEnrollmentSlots(*context());
    EXPECT_EQ(context()->Slots, nullptr);
    EXPECT_EQ(context()->EnrollmentCount, 2u);
    EXPECT_EQ(context()->Enrolling, 1u);
    EXPECT_TRUE(Fake().live.empty());
    ReleaseEnrollmentSlots(*context());  // no slots: nothing to do
}

// Without the slots an open enrollment could only fail its updates while its status asked for
// more: clearing the context ends it.
TEST_F(Members, ClearContextDropsSampleAndSlotsAndEndsTheEnrollment) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto sample = MakeSample(0x001B, 0x0401);
    ASSERT_EQ(Accept(sample), S_OK);
    // The kept sample and one slot buffer: ClearContext must free both.
    FillSlots(*context(), 1, 1);
    RecognitionEngine* engine = context()->Engine;

    // The engine and kind survive ClearContext, so no new Attach is needed; EnrollmentCount is
    // kept while Enrolling drops to 0.
    EXPECT_EQ(ClearContext(&pipeline), S_OK);
    EXPECT_EQ(context()->SampleCopy, nullptr);
    EXPECT_EQ(context()->SampleCopySize, 0u);
    EXPECT_EQ(context()->Slots, nullptr);
    EXPECT_EQ(context()->Enrolling, 0u);
    EXPECT_EQ(context()->EnrollmentCount, 1u);
    EXPECT_EQ(context()->Engine, engine);
    EXPECT_EQ(context()->AlgorithmKind, kAlgorithmVein);
    EXPECT_TRUE(Fake().live.empty());
}

// ---- AcceptSampleData

struct FormatCase {
    std::uint16_t owner;
    std::uint16_t type;
    std::uint32_t standardOffset;
    KstHResult expected;
};

class SampleFormat : public Members, public ::testing::WithParamInterface<FormatCase> {};

// A sample is refused only when owner and type both differ from 0x001B and 0x0401; a standard data
// offset of 0 skips the check.
TEST_P(SampleFormat, EitherOwnerOrTypeOfAnsi381Passes) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    const FormatCase c = GetParam();
    auto sample = MakeSample(c.owner, c.type, c.standardOffset);
    EXPECT_EQ(Accept(sample), c.expected);
    // A copy is kept exactly when the sample is accepted.
    EXPECT_EQ(context()->SampleCopy != nullptr, c.expected == S_OK);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleFormat,
                         ::testing::Values(FormatCase{0x001B, 0x0401, 80, S_OK}, FormatCase{0x001B, 0x0402, 80, S_OK},
                                           FormatCase{0x0031, 0x0401, 80, S_OK},
                                           FormatCase{0x0031, 0x0402, 80, E_INVALIDARG},
                                           // No standard data offset: no format test.
                                           FormatCase{0x0031, 0x0402, 0, S_OK}));

TEST_F(Members, AcceptKeepsAByteCopyAndReplacesThePreviousOne) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto first = MakeSample(0x001B, 0x0401);
    ASSERT_EQ(Accept(first), S_OK);
    auto second = MakeSample(0x001B, 0x0401);
    // The second sample is 252 bytes; a single live block afterwards shows the first copy was
    // freed.
    second.resize(second.size() + 100, 0x33);
    ASSERT_EQ(Accept(second), S_OK);
    EXPECT_EQ(Fake().live.size(), 1u);
    ASSERT_EQ(context()->SampleCopySize, second.size());
    EXPECT_EQ(std::memcmp(context()->SampleCopy, second.data(), second.size()), 0);
}

TEST_F(Members, AcceptArgumentChecksComeFirst) {
    auto sample = MakeSample(0x001B, 0x0401);
    auto* bir = reinterpret_cast<WINBIO_BIR*>(sample.data());
    std::uint32_t reject = 0;
    // Null pipeline, sample and reject pointer give E_POINTER; size 0 or purpose 0 give
    // E_INVALIDARG, all before any context is needed.
    EXPECT_EQ(AcceptSampleData(nullptr, bir, sample.size(), 1, &reject), E_POINTER);
    EXPECT_EQ(AcceptSampleData(&pipeline, nullptr, sample.size(), 1, &reject), E_POINTER);
    EXPECT_EQ(AcceptSampleData(&pipeline, bir, sample.size(), 1, nullptr), E_POINTER);
    EXPECT_EQ(AcceptSampleData(&pipeline, bir, 0, 1, &reject), E_INVALIDARG);
    EXPECT_EQ(AcceptSampleData(&pipeline, bir, sample.size(), 0, &reject), E_INVALIDARG);
    // A valid sample with no context to keep it.
    EXPECT_EQ(Accept(sample), E_FAIL);
}

TEST_F(Members, PurposeZeroIsRefusedEvenWhenAttached) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto sample = MakeSample(0x001B, 0x0401);
    EXPECT_EQ(Accept(sample, 0), E_INVALIDARG);
    EXPECT_EQ(context()->SampleCopy, nullptr);
}

struct BoundsCase {
    const char* what;
    std::size_t size;  // bytes of the 152-byte sample handed over
    std::uint32_t headerOffset;
    std::uint32_t standardOffset;
};

class SampleBounds : public Members, public ::testing::WithParamInterface<BoundsCase> {};

// Blocks the sample does not hold are never read: the sample is refused.
TEST_P(SampleBounds, BlocksOutsideTheSampleAreRefused) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    const BoundsCase c = GetParam();
    auto sample = MakeSample(0x001B, 0x0401);
    SetBlocks(sample, c.headerOffset, c.standardOffset);
    std::vector<std::uint8_t> handed(sample.begin(), sample.begin() + c.size);
    EXPECT_EQ(Accept(handed), E_INVALIDARG) << c.what;
    EXPECT_EQ(context()->SampleCopy, nullptr);
}

// "header near 4 GiB" checks wraparound: 0xFFFFFFF0 plus the 48-byte header wraps to 0x20 in 32
// bits and must still be refused. "header cut by the end" puts the header at 105, where it would
// end at 153. A 60-byte sample stops inside a header that spans 32 to 80.
INSTANTIATE_TEST_SUITE_P(Cases, SampleBounds,
                         ::testing::Values(BoundsCase{"shorter than a BIR", 31, 32, 80},
                                           BoundsCase{"one byte", 1, 0, 0},
                                           BoundsCase{"header beyond the end", 152, 4000, 80},
                                           BoundsCase{"header cut by the end", 152, 152 - 47, 80},
                                           BoundsCase{"header offset near 4 GiB", 152, 0xFFFFFFF0u, 80},
                                           BoundsCase{"standard data beyond the end", 152, 32, 152},
                                           BoundsCase{"sample ends inside the header", 60, 32, 80}));

// The end bound is inclusive: a header spanning 104 to 152 fits a 152-byte sample.
TEST_F(Members, HeaderEndingAtTheSampleEndIsRead) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto sample = MakeSample(0x001B, 0x0401);
    // The header moved to the last 48 bytes, standard data kept in range.
    std::memcpy(sample.data() + sample.size() - 48, sample.data() + 32, 48);
    SetBlocks(sample, static_cast<std::uint32_t>(sample.size() - 48), 80);
    EXPECT_EQ(Accept(sample), S_OK);
}

TEST_F(Members, AcceptOutOfMemoryLeavesNoCopyAndNoSize) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto sample = MakeSample(0x001B, 0x0401);
    ASSERT_EQ(Accept(sample), S_OK);
    // The next allocation fails; afterwards neither the old copy nor a size remains, and no block
    // stays live.
    Fake().failAllocationAt = Fake().allocations + 1;
    EXPECT_EQ(Accept(sample), E_OUTOFMEMORY);
    EXPECT_EQ(context()->SampleCopy, nullptr);
    EXPECT_EQ(context()->SampleCopySize, 0u);
    EXPECT_TRUE(Fake().live.empty());
}

// ---- ExportEngineData

TEST_F(Members, RawExportIsALocalCopyOfExactlyTheKeptSample) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto sample = MakeSample(0x001B, 0x0401);
    ASSERT_EQ(Accept(sample), S_OK);
    // For each accepted flag value the export gets a new local allocation of exactly the kept
    // sample's size.
    for (std::uint8_t flags : {std::uint8_t{0x20}, std::uint8_t{0x28}, std::uint8_t{0x30}}) {
        WINBIO_BIR* out = nullptr;
        std::size_t size = 0;
        ASSERT_EQ(ExportEngineData(&pipeline, flags, &out, &size), S_OK) << int{flags};
        ASSERT_NE(out, nullptr);
        // The export is a separate block, so freeing it leaves the context's copy intact.
        EXPECT_NE(static_cast<void*>(out), static_cast<void*>(context()->SampleCopy));
        EXPECT_EQ(size, sample.size());
        EXPECT_EQ(Fake().allocSizes.back(), sample.size());
        EXPECT_EQ(std::memcmp(out, sample.data(), size), 0);
        Fake().FreeLocal(out);  // as the service does
    }
}

struct ExportCase {
    std::uint8_t flags;
    bool attached;
    bool sample;
    KstHResult expected;
};

class ExportRefusal : public Members, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportRefusal, NothingIsCopied) {
    const ExportCase c = GetParam();
    if (c.attached) {
        ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    }
    auto sample = MakeSample(0x001B, 0x0401);
    if (c.sample) {
        ASSERT_EQ(Accept(sample), S_OK);
    }
    const std::size_t liveBefore = Fake().live.size();
    WINBIO_BIR* out = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(ExportEngineData(&pipeline, c.flags, &out, &size), c.expected) << int{c.flags};
    EXPECT_EQ(out, nullptr);
    // A refused export leaves the count of live blocks unchanged.
    EXPECT_EQ(Fake().live.size(), liveBefore);
}

// Unknown or mixed flags give E_INVALIDARG; valid flags with no sample or no context give
// WINBIO_E_INVALID_DEVICE_STATE. The last row shows the flag check runs first.
INSTANTIATE_TEST_SUITE_P(Cases, ExportRefusal,
                         ::testing::Values(ExportCase{0xA0, true, true, E_INVALIDARG},
                                           ExportCase{0x40, true, true, E_INVALIDARG},
                                           ExportCase{0x01, true, true, E_INVALIDARG},
                                           ExportCase{0x08, true, true, E_INVALIDARG},
                                           ExportCase{0x21, true, true, E_INVALIDARG},
                                           ExportCase{0x20, true, false, WINBIO_E_INVALID_DEVICE_STATE},
                                           ExportCase{0x20, false, false, WINBIO_E_INVALID_DEVICE_STATE},
                                           // No processing level is refused before the context is looked at.
                                           ExportCase{0x01, false, false, E_INVALIDARG}));

TEST_F(Members, ExportNullArgumentsAndOutOfMemory) {
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    auto sample = MakeSample(0x001B, 0x0401);
    ASSERT_EQ(Accept(sample), S_OK);
    // `out` starts non-null so the test can see that a failed export writes null.
    WINBIO_BIR* out = reinterpret_cast<WINBIO_BIR*>(sample.data());
    std::size_t size = 0;
    EXPECT_EQ(ExportEngineData(nullptr, 0x20, &out, &size), E_POINTER);
    EXPECT_EQ(ExportEngineData(&pipeline, 0x20, nullptr, &size), E_POINTER);
    EXPECT_EQ(ExportEngineData(&pipeline, 0x20, &out, nullptr), E_POINTER);
    Fake().failAllocationAt = Fake().allocations + 1;
    EXPECT_EQ(ExportEngineData(&pipeline, 0x20, &out, &size), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    // A failed export keeps the context's own copy.
    EXPECT_NE(context()->SampleCopy, nullptr);
}

// ---- the describing members

TEST_F(Members, PreferredFormatIsAnsi381AndTheVendorGuid) {
    WINBIO_REGISTERED_FORMAT standard{};
    WINBIO_UUID vendor{};
    EXPECT_EQ(QueryPreferredFormat(&pipeline, &standard, &vendor), S_OK);
    EXPECT_EQ(standard.Owner, 0x001B);
    EXPECT_EQ(standard.Type, 0x0401);
    const WINBIO_UUID expected = {0x780634D9, 0x69C5, 0x4796, {0xA7, 0x65, 0x80, 0xEC, 0x6C, 0x53, 0x48, 0x07}};
    EXPECT_EQ(std::memcmp(&vendor, &expected, sizeof vendor), 0);
    EXPECT_EQ(QueryPreferredFormat(nullptr, &standard, &vendor), E_POINTER);
    EXPECT_EQ(QueryPreferredFormat(&pipeline, nullptr, &vendor), E_POINTER);
    EXPECT_EQ(QueryPreferredFormat(&pipeline, &standard, nullptr), E_POINTER);
}

TEST_F(Members, IndexVectorHasTwoElements) {
    std::size_t count = 0;
    // Two elements, as kIndexVectorLength sets.
    EXPECT_EQ(QueryIndexVectorSize(&pipeline, &count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(QueryIndexVectorSize(&pipeline, nullptr), E_POINTER);
}

TEST_F(Members, HashMembersAreNotImplemented) {
    // The 7 sentinels show E_NOTIMPL leaves the outputs alone, while null arguments are still
    // checked first and give E_POINTER.
    std::size_t count = 7, bytes = 7;
    std::uint8_t* buffer = nullptr;
    std::uint8_t algorithm[4] = {};
    EXPECT_EQ(QueryHashAlgorithms(&pipeline, &count, &bytes, &buffer), E_NOTIMPL);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(QueryHashAlgorithms(&pipeline, &count, nullptr, &buffer), E_POINTER);
    EXPECT_EQ(SetHashAlgorithm(&pipeline, sizeof algorithm, algorithm), E_NOTIMPL);
    EXPECT_EQ(SetHashAlgorithm(&pipeline, sizeof algorithm, nullptr), E_POINTER);
    EXPECT_EQ(SetHashAlgorithm(nullptr, sizeof algorithm, algorithm), E_POINTER);
}

TEST_F(Members, SampleHintNeedsPointersAndAContext) {
    std::size_t hint = 0;
    // Without a context, valid pointers still get E_POINTER.
    EXPECT_EQ(QuerySampleHint(&pipeline, &hint), E_POINTER);
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    EXPECT_EQ(QuerySampleHint(&pipeline, nullptr), E_POINTER);
    EXPECT_EQ(QuerySampleHint(nullptr, &hint), E_POINTER);
}

TEST_F(Members, PowerEventsSuspendStatusAndAutomaticResumeOnly) {
    EXPECT_EQ(NotifyPowerChange(nullptr, 4), E_POINTER);
    // Only these three event codes are taken; every other tested value, down to 0 and up to the
    // maximum, gives E_INVALIDARG.
    for (std::uint32_t event : {4u, 10u, 18u}) EXPECT_EQ(NotifyPowerChange(&pipeline, event), S_OK);
    for (std::uint32_t event : {0u, 7u, 9u, 0xFFFFFFFFu}) {
        EXPECT_EQ(NotifyPowerChange(&pipeline, event), E_INVALIDARG) << event;
    }
}

// ---- tracing

TEST_F(Members, VerboseTraceHasEntryAndExitWithTheResult) {
    // At verbose level each member call leaves an entry trace and an exit trace for logger 42.
    ProcessTraceGate().Enable(42, kTraceVerbose, kTraceFlagAdapter);
    EXPECT_EQ(NotifyPowerChange(&pipeline, 7), E_INVALIDARG);
    ASSERT_EQ(Fake().traces.size(), 2u);
    EXPECT_EQ(Fake().traces[0].logger, 42u);
    EXPECT_EQ(Fake().traces[0].level, kTraceVerbose);
    EXPECT_NE(Fake().traces[0].text.find("NotifyPowerChange"), std::string::npos);
    // The exit trace shows the result in hex; 0x80070057 is E_INVALIDARG.
    EXPECT_NE(Fake().traces[1].text.find("0x80070057"), std::string::npos);
}

TEST_F(Members, ErrorLevelCarriesOnlyTheFailureWithTheKind) {
    ProcessTraceGate().Enable(42, kTraceError, kTraceFlagAdapter);
    // At error level a refused kind 3 leaves exactly one trace, and that trace holds the kind.
    EXPECT_EQ(AttachKind(3), E_FAIL);
    ASSERT_EQ(Fake().traces.size(), 1u);
    EXPECT_EQ(Fake().traces[0].level, kTraceError);
    EXPECT_NE(Fake().traces[0].text.find('3'), std::string::npos);
}

TEST_F(Members, InformationLevelCarriesTheSensorsKind) {
    ProcessTraceGate().Enable(42, kTraceInfo, kTraceFlagAdapter);
    ASSERT_EQ(AttachKind(kAlgorithmVein), S_OK);
    ASSERT_FALSE(Fake().traces.empty());
    EXPECT_EQ(Fake().traces[0].level, kTraceInfo);
    // At information level the first trace names the kind the sensor reported.
    EXPECT_NE(Fake().traces[0].text.find("kind 2"), std::string::npos);
}

}  // namespace
}  // namespace haskeld
