// The trace provider of the shipped DLL: private copies loaded with their tracing imports
// replaced before the entry point runs, so that the registration, the enable callback the
// host then calls as a trace session would, the messages the gate lets through and the
// unregistration at unload and at process exit are all the DLL's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/tests/haskeld_test_host.h"
#include "platform/wbf/service_host/simulated_tracing.h"

namespace haskeld {
namespace {

using namespace test;

// {DA80A311-D19A-11DB-AF7F-005056C00008}
constexpr GUID kControlGuid = {0xDA80A311, 0xD19A, 0x11DB, {0xAF, 0x7F, 0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}};
constexpr TRACEHANDLE kLogger = 0x10C6E55E;

// The process whose exit the exit test watches: the variable names its log file.
constexpr const wchar_t* kExitLogVariable = L"HASKELD_TRACE_EXIT_LOG";

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string ReadFileText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

std::unique_ptr<wbfhost::AdapterLibrary> LoadTraced(wbfhost::SimulatedTracing& tracing) {
    bool installed = false;
    auto lib = wbfhost::AdapterLibrary::LoadPrivateCopy(L"Haskeld.dll",
                                                        [&](HMODULE module) { installed = tracing.Install(module); });
    EXPECT_NE(lib->Module(), nullptr) << "error " << lib->LoadError();
    EXPECT_TRUE(installed) << "the copy imports none of the tracing functions";
    return lib;
}

class HaskeldTrace : public ::testing::Test {
protected:
    void TearDown() override {
        for (wbfhost::UnitPipeline& unit : units_)
            if (unit.pipeline.EngineContext) table_->Detach(unit.get());
        units_.clear();
        os_.reset();
        libs_.clear();
        tracing_.ModuleUnloaded();
    }

    // A copy loaded with tracing replaced, its system calls replaced too, and its table.
    void Load() {
        libs_.push_back(LoadTraced(tracing_));
        ASSERT_NE(libs_.back()->Module(), nullptr);
        os_ = std::make_unique<wbfhost::SimulatedOs>(libs_.back()->Module());
        auto query = libs_.back()->Query();
        ASSERT_NE(query, nullptr);
        ASSERT_EQ(query(&table_), S_OK);
    }

    KstHResult AttachAs(std::uint32_t kind) {
        os_->Driver().algorithmKind = kind;
        return table_->Attach(units_.emplace_back().get());
    }

    // What the members wrote while attaching a unit of an unknown kind: an error, the
    // sensor's kind as information, every member's entry and exit as verbose.
    std::vector<std::string> TracesOfAFailedAttach() {
        tracing_.ClearMessages();
        EXPECT_EQ(AttachAs(3), E_FAIL) << "tracing never changes a result";
        EXPECT_EQ(table_->Detach(units_.back().get()), S_OK);
        return tracing_.MessageTexts();
    }

    wbfhost::SimulatedTracing tracing_;
    std::vector<std::unique_ptr<wbfhost::AdapterLibrary>> libs_;
    std::unique_ptr<wbfhost::SimulatedOs> os_;
    WINBIO_ENGINE_INTERFACE* table_ = nullptr;
    std::deque<wbfhost::UnitPipeline> units_;
};

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

TEST_F(HaskeldTrace, RegistersOnceUnderTheControlGuidAndUnregistersThatHandleAtUnload) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto registrations = tracing_.Registrations();
    ASSERT_EQ(registrations.size(), 1u);
    const wbfhost::TraceRegistration& r = registrations[0];
    EXPECT_NE(r.callback, nullptr);
    EXPECT_TRUE(SameGuid(r.control, kControlGuid));
    ASSERT_EQ(r.classes.size(), 1u);
    EXPECT_TRUE(SameGuid(r.classes[0], kControlGuid));
    EXPECT_TRUE(r.mofImagePathNull);
    EXPECT_TRUE(r.mofResourceNull);
    EXPECT_FALSE(r.handleNull);
    ASSERT_EQ(r.result, static_cast<ULONG>(ERROR_SUCCESS));
    EXPECT_TRUE(tracing_.Unregistrations().empty()) << "nothing unregistered while loaded";

    // Units neither register nor unregister: the provider goes with the library.
    EXPECT_EQ(AttachAs(kVein), S_OK);
    EXPECT_EQ(table_->Detach(units_.back().get()), S_OK);
    EXPECT_EQ(tracing_.Registrations().size(), 1u) << "one registration for the library, none per unit";
    EXPECT_TRUE(tracing_.Unregistrations().empty());
    os_.reset();
    ASSERT_TRUE(libs_.back()->Unload());
    EXPECT_EQ(tracing_.Unregistrations(), std::vector<TRACEHANDLE>{r.handle});
}

// Two copies in one process: each registers once and unregisters its own handle.
TEST_F(HaskeldTrace, EachCopyUnregistersItsOwnHandle) {
    ASSERT_NO_FATAL_FAILURE(Load());
    os_.reset();
    ASSERT_NO_FATAL_FAILURE(Load());
    os_.reset();
    const auto registrations = tracing_.Registrations();
    ASSERT_EQ(registrations.size(), 2u);
    ASSERT_NE(registrations[0].handle, registrations[1].handle);
    ASSERT_TRUE(libs_[1]->Unload());
    EXPECT_EQ(tracing_.Unregistrations(), std::vector<TRACEHANDLE>{registrations[1].handle});
    ASSERT_TRUE(libs_[0]->Unload());
    EXPECT_EQ(tracing_.Unregistrations(), (std::vector<TRACEHANDLE>{registrations[1].handle, registrations[0].handle}));
}

// A registration the system refused leaves no handle to unregister, and the DLL works.
TEST_F(HaskeldTrace, ARefusedRegistrationIsNeverUnregistered) {
    tracing_.FailRegistrations(ERROR_ACCESS_DENIED);
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_EQ(tracing_.Registrations().size(), 1u);
    EXPECT_EQ(tracing_.Registrations()[0].result, static_cast<ULONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(AttachAs(kVein), S_OK);
    EXPECT_EQ(table_->Detach(units_.back().get()), S_OK);
    EXPECT_TRUE(tracing_.MessageTexts().empty());
    os_.reset();
    ASSERT_TRUE(libs_.back()->Unload());
    EXPECT_TRUE(tracing_.Unregistrations().empty());
}

// Written only while a logger is attached, the flags hold 0x2 and the level reaches the
// message's: 2 errors, 4 information, 5 verbose.
struct GateCase {
    const char* name;
    UCHAR level;
    ULONG flags;
    bool errors, information, verbose;
};

constexpr GateCase kGateCases[] = {
    {"errors", 2, 0x2, true, false, false},
    {"warnings", 3, 0x2, true, false, false},
    {"information", 4, 0x2, true, true, false},
    {"verbose", 5, 0x2, true, true, true},
    {"above_verbose", 255, 0x2, true, true, true},
    {"other_flags_too", 4, 0x7, true, true, false},
    {"level_none", 0, 0x2, false, false, false},
    {"level_critical", 1, 0x2, false, false, false},
    {"without_the_adapter_flag", 5, 0x1, false, false, false},
    {"every_other_flag", 5, ~0x2ul, false, false, false},
};

class HaskeldTraceGate : public HaskeldTrace, public ::testing::WithParamInterface<GateCase> {};

TEST_P(HaskeldTraceGate, WritesTheLevelsEnabled) {
    const GateCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_EQ(tracing_.Enable(0, kLogger, c.level, c.flags), static_cast<ULONG>(ERROR_SUCCESS));
    const std::vector<std::string> texts = TracesOfAFailedAttach();
    EXPECT_EQ(Has(texts, "Attach: unsupported algorithm kind 3"), c.errors);
    EXPECT_EQ(Has(texts, "QueryAlgorithmKind: kind 3"), c.information);
    EXPECT_EQ(Has(texts, "Attach: enter"), c.verbose);
    EXPECT_EQ(Has(texts, "Attach: exit 0x80004005"), c.verbose);
    EXPECT_EQ(Has(texts, "Detach: exit 0x00000000"), c.verbose);
    const std::size_t expected = (c.errors ? 1 : 0) + (c.information ? 1 : 0) + (c.verbose ? 4 : 0);
    EXPECT_EQ(texts.size(), expected) << "enter and exit of Attach and Detach";

    // Each under the provider's GUID to the enabled logger, its text as one argument with
    // its terminating zero.
    for (const wbfhost::TraceMessageCall& m : tracing_.Messages()) {
        EXPECT_EQ(m.logger, kLogger);
        EXPECT_NE(m.flags & TRACE_MESSAGE_GUID, 0u);
        EXPECT_TRUE(SameGuid(m.guid, kControlGuid));
        ASSERT_EQ(m.arguments.size(), 1u);
        ASSERT_FALSE(m.arguments[0].empty());
        EXPECT_EQ(m.arguments[0].back(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, HaskeldTraceGate, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(HaskeldTrace, NothingIsWrittenOnceDisabledAndANewLoggerTakesOver) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_EQ(tracing_.Enable(0, kLogger, 5, 0x2), static_cast<ULONG>(ERROR_SUCCESS));
    EXPECT_FALSE(TracesOfAFailedAttach().empty());
    ASSERT_EQ(tracing_.Disable(0, kLogger), static_cast<ULONG>(ERROR_SUCCESS));
    EXPECT_TRUE(TracesOfAFailedAttach().empty());

    constexpr TRACEHANDLE kOther = 0x20C6E55E;
    ASSERT_EQ(tracing_.Enable(0, kOther, 2, 0x2), static_cast<ULONG>(ERROR_SUCCESS));
    EXPECT_EQ(TracesOfAFailedAttach(), std::vector<std::string>{"Attach: unsupported algorithm kind 3"});
    ASSERT_EQ(tracing_.Messages().size(), 1u);
    EXPECT_EQ(tracing_.Messages()[0].logger, kOther);
    // A request that is neither enable nor disable is refused and changes nothing.
    EXPECT_EQ(tracing_.Request(0, WMI_GET_ALL_DATA, kLogger), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(TracesOfAFailedAttach().size(), 1u);
}

// The exit test's child: a traced copy left loaded, so that the process's exit unloads it. The
// registered handle goes first into the log, the handles unregistered after it.
TEST(HaskeldTraceExit, ChildLeavesATracedCopyLoaded) {
    wchar_t log[MAX_PATH];
    if (!GetEnvironmentVariableW(kExitLogVariable, log, MAX_PATH))
        GTEST_SKIP() << "run in a process of its own by UnregistersAtProcessExit";
    auto* tracing = new wbfhost::SimulatedTracing;  // left for the process's exit
    auto lib = LoadTraced(*tracing);
    ASSERT_NE(lib->Module(), nullptr);
    ASSERT_EQ(tracing->Registrations().size(), 1u);
    std::ostringstream registered;
    registered << std::hex << tracing->Registrations()[0].handle << "\n";
    ASSERT_TRUE(WriteFileText(log, registered.str()));
    tracing->LogUnregistrationsTo(log);
    lib.release();  // NOLINT: unloaded by the exit
}

TEST(HaskeldTraceExit, UnregistersAtProcessExit) {
    const std::wstring log =
        wbfhost::ProgramDirectory() + L"haskeld_trace_exit_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log.c_str());
    const ChildTestRun child =
        RunThisProgram(L"HaskeldTraceExit.ChildLeavesATracedCopyLoaded", kExitLogVariable, log.c_str());
    ASSERT_TRUE(child.started) << child.startError;
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(child.exitCode, 0u);

    // The child's copy stays behind: its library object was never destroyed.
    const std::wstring copies = wbfhost::ProgramDirectory() + L"adapter_copies\\";
    WIN32_FIND_DATAW found;
    HANDLE search =
        FindFirstFileW((copies + L"Haskeld_" + std::to_wstring(child.processId) + L"_*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do DeleteFileW((copies + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
    }

    std::istringstream in(ReadFileText(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    DeleteFileW(log.c_str());
    ASSERT_EQ(lines.size(), 2u) << "the registered handle, then one unregistration";
    EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace
}  // namespace haskeld
