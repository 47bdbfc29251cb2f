// The shipped Haskeld.dll under a host that plays the biometric service: the DLL from the
// program's folder (loaded once for the process), its system calls replaced for each test,
// the storage stand-in, the settings values put back after each test, and units attached to
// a driver that reports the kind a test asks for.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/wbf/service_host/adapter_library.h"
#include "platform/wbf/service_host/registry_values.h"
#include "platform/wbf/service_host/simulated_os.h"
#include "platform/wbf/storage_standin.h"
#include "platform/wbf/wbf_types.h"

namespace haskeld::test {

inline constexpr std::uint32_t kFingerprint = 1;
inline constexpr std::uint32_t kVein = 2;

// Set in a child test process whose subject is the first attach of a process.
inline constexpr const wchar_t* kFreshProcessVariable = L"HASKELD_TEST_FRESH_PROCESS";

// This test program run again for the tests `filter` picks, with `variable` set to `value` in its
// environment only; waited for two minutes at most and ended when it takes longer.
struct ChildTestRun {
    bool started = false;
    DWORD startError = 0;
    bool ended = false;
    DWORD exitCode = 0;
    DWORD processId = 0;
};
inline ChildTestRun RunThisProgram(const std::wstring& filter, const wchar_t* variable, const wchar_t* value) {
    ChildTestRun run;
    wchar_t program[MAX_PATH * 2];
    if (GetModuleFileNameW(nullptr, program, MAX_PATH * 2) == 0) return run;
    std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=" + filter;
    SetEnvironmentVariableW(variable, value);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    run.started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
    run.startError = run.started ? 0 : GetLastError();
    SetEnvironmentVariableW(variable, nullptr);
    if (!run.started) return run;
    run.processId = process.dwProcessId;
    run.ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    if (!run.ended) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// The DLL as the service loads it, once: members keep no state between processes' tests but
// the version rule, which the tests of that rule check on private copies.
inline wbfhost::AdapterLibrary& ShippedAdapter() {
    static std::unique_ptr<wbfhost::AdapterLibrary> lib = wbfhost::AdapterLibrary::LoadShipped(L"Haskeld.dll");
    return *lib;
}

class HaskeldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ShippedAdapter().Module(), nullptr)
            << "Haskeld.dll did not load: error " << ShippedAdapter().LoadError();
        os_ = std::make_unique<wbfhost::SimulatedOs>(ShippedAdapter().Module());
        auto query = ShippedAdapter().Query();
        ASSERT_NE(query, nullptr);
        ASSERT_EQ(query(&table_), S_OK);
        ASSERT_NE(table_, nullptr);
        // A process's first attach of each kind makes state the DLL keeps for the process (the
        // SDK's once-only table, the C++ runtime's thread blocks behind it). It is made here,
        // before anything is counted, so that each test's balance is its own; the first attach
        // itself is tested in a process of its own (kFreshProcessVariable).
        static bool warmedUp = false;
        if (!warmedUp && !GetEnvironmentVariableW(kFreshProcessVariable, nullptr, 0)) {
            warmedUp = true;
            for (std::uint32_t kind : {kFingerprint, kVein}) {
                wbfhost::UnitPipeline unit;
                os_->Driver().algorithmKind = kind;
                if (table_->Attach(unit.get()) == S_OK) table_->Detach(unit.get());
            }
            os_.reset();  // slots back first: the next one must find the system's functions
            os_ = std::make_unique<wbfhost::SimulatedOs>(ShippedAdapter().Module());
        }
        // The settings' defaults unless a test sets them.
        for (const wchar_t* name : {L"FARIndex", L"MaxModels", L"VeinFARIndex"}) settings_.Delete(name);
    }

    void TearDown() override {
        for (wbfhost::UnitPipeline& unit : units_)
            if (unit.pipeline.EngineContext) table_->Detach(unit.get());
        units_.clear();
        os_.reset();
    }

    // A fresh unit with the storage stand-in, not attached.
    wbfhost::UnitPipeline& NewUnit() { return units_.emplace_back(&storage_); }

    KstHResult AttachAs(wbfhost::UnitPipeline& unit, std::uint32_t kind) {
        os_->Driver().algorithmKind = kind;
        return table_->Attach(unit.get());
    }

    // A unit of `kind` attached; the test fails when Attach does not succeed.
    WINBIO_PIPELINE* Attached(std::uint32_t kind) {
        wbfhost::UnitPipeline& unit = NewUnit();
        EXPECT_EQ(AttachAs(unit, kind), S_OK) << "kind " << kind;
        return unit.get();
    }

    wbfhost::SimulatedOs& Os() { return *os_; }

    std::unique_ptr<wbfhost::SimulatedOs> os_;
    WINBIO_ENGINE_INTERFACE* table_ = nullptr;
    wbfhost::StorageStandIn storage_;
    wbfhost::SettingsValues settings_;
    std::deque<wbfhost::UnitPipeline> units_;
};

}  // namespace haskeld::test
