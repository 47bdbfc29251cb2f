// Setting up and tearing down a unit through the shipped DLL: the driver's answer to the
// algorithm query, refused states, allocation failures at every step, the vein SDK's unnamed
// export missing, and the settings read from the prefix's registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine_adapter/tests/haskeld_test_host.h"

namespace haskeld {
namespace {

using test::ChildTestRun;
using test::HaskeldTest;
using test::kFingerprint;
using test::kVein;

struct DriverReply {
    const char* name;
    std::uint32_t status;
    std::uint32_t kind;
    bool shortReply;
    DWORD error;
    KstHResult expect;
    std::size_t sampleHint;  // 0: no engine, so QuerySampleHint answers E_POINTER
};

const DriverReply kReplies[] = {
    {"Fingerprint", 0, 1, false, 0, S_OK, 5},   {"Vein", 0, 2, false, 0, S_OK, 1},
    {"UnknownKind", 0, 3, false, 0, E_FAIL, 0}, {"FourByteReply", 0, 1, true, 0, E_FAIL, 0},
    {"StatusOne", 1, 1, false, 0, E_FAIL, 0},   {"CallFails", 0, 1, false, ERROR_DEVICE_NOT_CONNECTED, E_FAIL, 0},
};

class HaskeldAttachReply : public HaskeldTest, public ::testing::WithParamInterface<DriverReply> {};

TEST_P(HaskeldAttachReply, ThenDetachFreesEverything) {
    const DriverReply& c = GetParam();
    Os().Driver().algorithmStatus = c.status;
    Os().Driver().algorithmKind = c.kind;
    Os().Driver().algorithmShortReply = c.shortReply;
    Os().Driver().algorithmError = c.error;
    wbfhost::UnitPipeline& unit = NewUnit();

    EXPECT_EQ(table_->Attach(unit.get()), c.expect);
    // The context stays attached also when Attach fails.
    EXPECT_NE(unit.pipeline.EngineContext, nullptr);
    const auto calls = Os().DriverCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, wbfhost::kIoctlQueryAlgorithm);
    EXPECT_EQ(calls[0].handle, wbfhost::SimulatedSensorHandle());
    EXPECT_TRUE(calls[0].inputNull);
    EXPECT_EQ(calls[0].inputSize, 0u);
    EXPECT_EQ(calls[0].outputSize, 8u);
    EXPECT_FALSE(calls[0].overlapped);

    std::size_t hint = 0;
    EXPECT_EQ(table_->QuerySampleHint(unit.get(), &hint), c.sampleHint ? S_OK : E_POINTER);
    if (c.sampleHint) {
        EXPECT_EQ(hint, c.sampleHint);
    }

    EXPECT_EQ(table_->Detach(unit.get()), S_OK);
    EXPECT_EQ(unit.pipeline.EngineContext, nullptr);
    EXPECT_EQ(unit.pipeline.EngineHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
    EXPECT_EQ(Os().CrtBlocksHeld(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Replies, HaskeldAttachReply, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

class HaskeldAttach : public HaskeldTest {
protected:
    // Every allocation of one kind that Attach makes fails once in turn, until Attach gets through
    // them all. Each failure answers E_OUTOFMEMORY, and Detach leaves nothing behind.
    void SweepAttach(std::uint32_t kind, bool overLocalAlloc) {
        // The DLL's static C++ runtime sets up its exception state at a thread's first failed
        // allocation (nothrow new catches a bad_alloc inside) and keeps it: a warm-up failure
        // takes those blocks out of the count.
        os_->Driver().algorithmKind = kind;
        {
            wbfhost::UnitPipeline warmUp(&storage_);
            os_->FailCrtAlloc(1);
            table_->Attach(warmUp.get());
            os_->FailCrtAlloc(0);
            if (warmUp.pipeline.EngineContext) table_->Detach(warmUp.get());
        }
        const std::size_t crtStart = os_->CrtBlocksHeld();
        for (unsigned k = 1; k < 100000; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            wbfhost::SimulatedOs& os = *os_;
            const unsigned before = overLocalAlloc ? os.LocalAllocCalls() : os.CrtAllocCalls();
            if (overLocalAlloc)
                os.FailLocalAlloc(k);
            else
                os.FailCrtAlloc(k);
            wbfhost::UnitPipeline unit(&storage_);
            os.Driver().algorithmKind = kind;
            const KstHResult hr = table_->Attach(unit.get());
            const unsigned made = (overLocalAlloc ? os.LocalAllocCalls() : os.CrtAllocCalls()) - before;
            const bool failed = made >= k;
            os.FailLocalAlloc(0);
            os.FailCrtAlloc(0);
            if (failed) {
                EXPECT_EQ(hr, E_OUTOFMEMORY);
            } else {
                EXPECT_EQ(hr, S_OK);
            }
            if (unit.pipeline.EngineContext) {
                EXPECT_EQ(table_->Detach(unit.get()), S_OK);
            }
            EXPECT_EQ(os.LocalBlocksHeld(), 0u);
            EXPECT_EQ(os.CrtBlocksHeld(), crtStart);
            if (!failed || ::testing::Test::HasFailure()) return;
        }
        ADD_FAILURE() << "Attach never got through its allocations";
    }
};

TEST_F(HaskeldAttach, RefusesAPipelineThatIsNotFresh) {
    wbfhost::UnitPipeline& withHandle = NewUnit();
    withHandle.pipeline.EngineHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x44));
    EXPECT_EQ(AttachAs(withHandle, kFingerprint), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(withHandle.pipeline.EngineContext, nullptr);

    // A context left by someone else is not the adapter's to replace (nor to free).
    wbfhost::UnitPipeline& withContext = NewUnit();
    int foreign = 0;
    withContext.pipeline.EngineContext = reinterpret_cast<WINIBIO_ENGINE_CONTEXT*>(&foreign);
    EXPECT_EQ(AttachAs(withContext, kFingerprint), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(withContext.pipeline.EngineContext, reinterpret_cast<WINIBIO_ENGINE_CONTEXT*>(&foreign));
    withContext.pipeline.EngineContext = nullptr;

    EXPECT_TRUE(Os().DriverCalls().empty());
    EXPECT_EQ(Os().CrtBlocksHeld(), 0u);

    WINBIO_PIPELINE* attached = Attached(kVein);
    WINIBIO_ENGINE_CONTEXT* context = attached->EngineContext;
    EXPECT_EQ(AttachAs(units_.back(), kFingerprint), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(attached->EngineContext, context);
    std::size_t hint = 0;
    ASSERT_EQ(table_->QuerySampleHint(attached, &hint), S_OK);
    EXPECT_EQ(hint, 1u);  // still the first engine
}

TEST_F(HaskeldAttach, TeardownWithoutAContext) {
    EXPECT_EQ(table_->Attach(nullptr), E_POINTER);
    EXPECT_EQ(table_->Detach(nullptr), E_POINTER);
    EXPECT_EQ(table_->ClearContext(nullptr), E_POINTER);
    wbfhost::UnitPipeline& unit = NewUnit();
    EXPECT_EQ(table_->Detach(unit.get()), WINBIO_E_INVALID_DEVICE_STATE);
    EXPECT_EQ(table_->ClearContext(unit.get()), S_OK);
    EXPECT_EQ(unit.pipeline.EngineContext, nullptr);
}

TEST_F(HaskeldAttach, ClearContextKeepsTheEngine) {
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    EXPECT_EQ(table_->ClearContext(unit), S_OK);
    EXPECT_NE(unit->EngineContext, nullptr);
    std::size_t hint = 0;
    EXPECT_EQ(table_->QuerySampleHint(unit, &hint), S_OK);
    EXPECT_EQ(hint, 5u);
    EXPECT_EQ(table_->ClearContext(unit), S_OK);
}

TEST_F(HaskeldAttach, EveryRuntimeAllocationFailingInTurnFingerprint) { SweepAttach(kFingerprint, false); }
TEST_F(HaskeldAttach, EveryRuntimeAllocationFailingInTurnVein) { SweepAttach(kVein, false); }
TEST_F(HaskeldAttach, EveryLocalAllocFailingInTurn) {
    SweepAttach(kFingerprint, true);
    SweepAttach(kVein, true);
}

// The same sweep in a process where no unit was attached before (the fixture's warm-up is
// left out there): the first attach of a process sets up state of its own (the SDK's
// once-only table), whose allocations must fail as cleanly. Run by
// FirstFingerprintAttachOfAProcess in a child process, since a failure here may end it.
using test::kFreshProcessVariable;

TEST_F(HaskeldAttach, FreshProcessRuntimeAllocationSweepFingerprint) {
    if (!GetEnvironmentVariableW(kFreshProcessVariable, nullptr, 0))
        GTEST_SKIP() << "run in a process of its own by FirstFingerprintAttachOfAProcess";
    SweepAttach(kFingerprint, false);
}

// Fails with the DLL as it stands (reported, not worked around here): the child ends
// with exit code 3 (abort) when the C++ runtime's thread-local block for std::call_once,
// made at the first fingerprint Attach of a thread, cannot be allocated.
TEST(HaskeldFreshProcess, FirstFingerprintAttachOfAProcess) {
    const ChildTestRun child = test::RunThisProgram(L"HaskeldAttach.FreshProcessRuntimeAllocationSweepFingerprint",
                                                    test::kFreshProcessVariable, L"1");
    ASSERT_TRUE(child.started) << child.startError;
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(child.exitCode, 0u) << "the child's sweep failed or the process ended (3: abort)";
}

TEST_F(HaskeldAttach, WithoutTheVeinSdkImageExportOnlyVeinUnitsFail) {
    Os().HideSolmirraOrdinal100(true);
    wbfhost::UnitPipeline& vein = NewUnit();
    EXPECT_EQ(AttachAs(vein, kVein), E_INVALIDARG);
    EXPECT_NE(vein.pipeline.EngineContext, nullptr);
    bool asked = false;
    for (const auto& [module, ordinal] : Os().OrdinalLookups())
        asked = asked || (ordinal == 100 && module == GetModuleHandleW(L"Solmirra.dll"));
    EXPECT_TRUE(asked) << "the vein engine looked for ordinal 100 some other way";
    EXPECT_EQ(table_->Detach(vein.get()), S_OK);

    wbfhost::UnitPipeline& finger = NewUnit();
    EXPECT_EQ(AttachAs(finger, kFingerprint), S_OK);
    EXPECT_EQ(table_->Detach(finger.get()), S_OK);
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
    EXPECT_EQ(Os().CrtBlocksHeld(), 0u);
}

// MaxModels from the prefix's registry, read at Attach: a REG_DWORD in 1..5 is the sample
// hint; anything else leaves the default 5.
struct MaxModelsCase {
    const char* name;
    enum { absent, dword, string, qword, binary } kind;
    std::uint32_t value;
    std::size_t hint;
};

const MaxModelsCase kMaxModels[] = {
    {"Absent", MaxModelsCase::absent, 0, 5},   {"Three", MaxModelsCase::dword, 3, 3},
    {"One", MaxModelsCase::dword, 1, 1},       {"Five", MaxModelsCase::dword, 5, 5},
    {"Zero", MaxModelsCase::dword, 0, 5},      {"Six", MaxModelsCase::dword, 6, 5},
    {"String", MaxModelsCase::string, 3, 5},   {"Qword", MaxModelsCase::qword, 3, 5},
    {"TwoBytes", MaxModelsCase::binary, 3, 5},
};

class HaskeldMaxModels : public HaskeldTest, public ::testing::WithParamInterface<MaxModelsCase> {};

TEST_P(HaskeldMaxModels, IsTheFingerprintSampleHint) {
    const MaxModelsCase& c = GetParam();
    LONG rc = ERROR_SUCCESS;
    switch (c.kind) {
    case MaxModelsCase::absent:
        break;
    case MaxModelsCase::dword:
        rc = settings_.SetDword(L"MaxModels", c.value);
        break;
    case MaxModelsCase::string:
        rc = settings_.SetString(L"MaxModels", std::to_wstring(c.value));
        break;
    case MaxModelsCase::qword:
        rc = settings_.SetQword(L"MaxModels", c.value);
        break;
    case MaxModelsCase::binary:
        rc = settings_.SetBinary2(L"MaxModels", static_cast<std::uint8_t>(c.value), 0);
        break;
    }
    ASSERT_EQ(rc, ERROR_SUCCESS);
    WINBIO_PIPELINE* finger = Attached(kFingerprint);
    std::size_t hint = 0;
    ASSERT_EQ(table_->QuerySampleHint(finger, &hint), S_OK);
    EXPECT_EQ(hint, c.hint);
    // The vein engine takes one sample whatever the setting.
    WINBIO_PIPELINE* vein = Attached(kVein);
    ASSERT_EQ(table_->QuerySampleHint(vein, &hint), S_OK);
    EXPECT_EQ(hint, 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, HaskeldMaxModels, ::testing::ValuesIn(kMaxModels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HaskeldAttach, SettingsAreReadAtEachAttach) {
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 2), ERROR_SUCCESS);
    WINBIO_PIPELINE* first = Attached(kFingerprint);
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 4), ERROR_SUCCESS);
    WINBIO_PIPELINE* second = Attached(kFingerprint);
    std::size_t hint = 0;
    ASSERT_EQ(table_->QuerySampleHint(first, &hint), S_OK);
    EXPECT_EQ(hint, 2u);
    ASSERT_EQ(table_->QuerySampleHint(second, &hint), S_OK);
    EXPECT_EQ(hint, 4u);
}

}  // namespace
}  // namespace haskeld
