// The vein feature runtime as Solmirra.dll binds it: each case loads its own copy of the
// library from its own directory, beside the Tarsendo.dll stand-in (or without it), and reads
// the stand-in's call log.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tarsendo/tarsendo_standin.h"
#include "platform/wbf/service_host/import_patch.h"
#include "support/module_binding.h"
#include "vein_sdk/fixtures/scanner_images.h"
#include "vein_sdk/tests/library_copy.h"

namespace solmirra {
namespace {

using namespace test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

using TemplateFromImageFn = std::int32_t(WINAPI*)(const std::uint8_t*, std::int32_t, std::int32_t, void*);
using SizeFn = std::int32_t(WINAPI*)(const void*, std::int32_t*);
using Template = std::array<std::uint8_t, 6538>;

// The 64 descriptor floats, 256 bytes, fill the template from this offset to its end at 6538.
constexpr std::size_t kDescriptorOffset = 6282;

// Cell (gx, gy) of the 8 x 8 grid is filled with 3 * (8 gy + gx), so the stand-in's descriptor
// is known value by value.
std::vector<std::uint8_t> cellImage() {
    // Pixel (x = 30, y = 120) lies in cell gx = 1, gy = 2, so it gets 3 * 17 = 51. The largest
    // value, 3 * 63 = 189, fits in a byte.
    std::vector<std::uint8_t> image(400 * 200);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x) image[y * 200 + x] = static_cast<std::uint8_t>(3 * ((y / 50) * 8 + x / 25));
    return image;
}

std::array<float, 64> descriptorOf(const Template& t) {
    std::array<float, 64> values;
    // memcpy is used because 6282 is not a multiple of 4, so reading floats straight from the
    // bytes would be misaligned.
    std::memcpy(values.data(), t.data() + kDescriptorOffset, sizeof values);
    return values;
}

// True only when every descriptor byte is 0, so a partly written or stale descriptor fails.
bool descriptorIsZero(const Template& t) {
    return std::all_of(t.begin() + kDescriptorOffset, t.end(), [](std::uint8_t b) { return b == 0; });
}

std::uint16_t descriptorSize(const Template& t) { return static_cast<std::uint16_t>(t[10] | (t[11] << 8)); }

// Any nonzero payload byte shows that the template part was built even when the descriptor was
// not.
bool payloadHoldsAFinger(const Template& t) {
    return std::any_of(t.begin() + 32, t.begin() + kDescriptorOffset, [](std::uint8_t b) { return b != 0; });
}

// Looked up by full path, so only the runtime copy in this case's own directory counts.
bool runtimeLoadedFrom(const LibraryCopy& copy) {
    return GetModuleHandleW((copy.directory + L"Tarsendo.dll").c_str()) != nullptr;
}

// Passing nullptr deletes the variable, which clears any failure left by an earlier case.
void setFailure(const wchar_t* step) { SetEnvironmentVariableW(tarsendo_standin::kFailVariable, step); }

class RuntimeBinding : public ::testing::Test {
protected:
    std::int32_t createWithDescriptor(LibraryCopy& copy, const std::vector<std::uint8_t>& image, Template& t) {
        auto fn = support::bindOrdinal<TemplateFromImageFn>(copy.module, 104);
        return fn(image.data(), 400, 200, t.data());
    }
    const std::vector<std::uint8_t> finger = solmirra::test_images::scannerFingerImage();
};

TEST_F(RuntimeBinding, LoadingTheLibraryAloneLoadsNoRuntime) {
    LibraryCopy copy(L"no_request", Runtime::full);
    ASSERT_NE(copy.load(), nullptr) << GetLastError();
    // Loading the library alone must neither load the runtime nor write to its log; the runtime
    // comes in with the first request.
    EXPECT_FALSE(runtimeLoadedFrom(copy));
    EXPECT_TRUE(copy.unload());
    EXPECT_TRUE(copy.logLines().empty());
}

TEST_F(RuntimeBinding, DescriptorComesFromTheRuntimeBesideTheLibraryWithItsModelPaths) {
    LibraryCopy copy(L"success", Runtime::full);
    ASSERT_NE(copy.load(), nullptr) << GetLastError();
    Template t{};
    const auto image = cellImage();
    ASSERT_EQ(createWithDescriptor(copy, image, t), 0);
    EXPECT_EQ(descriptorSize(t), 256);
    const auto values = descriptorOf(t);
    // Cell i holds 3 * i, and the descriptor is expected to be those grey levels times 0.01.
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(values[i], static_cast<float>(3 * i) * 0.01f) << i;
    std::int32_t size = 0;
    ASSERT_EQ(support::bindName<SizeFn>(copy.module, "SolmirraGetTemplateSize")(t.data(), &size), 0);
    // With a descriptor present, the reported size grows from 6282 to the full 6538.
    EXPECT_EQ(size, 6538);

    const std::string dir = utf8(copy.directory);
    // The log must show one instance, then one model load of the two files beside the library
    // joined by '|', then one prediction.
    EXPECT_THAT(copy.logLines(),
                ElementsAre("new", "load " + dir + "tarsendo-init.aux1|" + dir + "tarsendo-predict.aux2 0",
                            "predict 400x200 0"));
    EXPECT_TRUE(runtimeLoadedFrom(copy));
}

TEST_F(RuntimeBinding, UnloadDeletesTheInstanceBeforeTheRuntimeIsFreed) {
    LibraryCopy copy(L"teardown", Runtime::full);
    ASSERT_NE(copy.load(), nullptr);
    Template t{};
    ASSERT_EQ(createWithDescriptor(copy, finger, t), 0);
    // Two requests, so the log can show that they share one instance.
    ASSERT_EQ(createWithDescriptor(copy, finger, t), 0);
    ASSERT_TRUE(copy.unload());
    EXPECT_FALSE(runtimeLoadedFrom(copy));
    auto lines = copy.logLines();
    ASSERT_GE(lines.size(), 2u);
    // On unload the instance is deleted first, and the runtime's own unload line, the last one,
    // reports live=0.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()), ElementsAre("delete", "unload live=0"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "new"), 1) << "one instance for all requests";
}

TEST_F(RuntimeBinding, EachFailedLoadGivesNoDescriptorAndTheNextRequestTriesAgain) {
    struct Case {
        const wchar_t* name;
        Runtime runtime;
        const wchar_t* failure;             // stand-in setting for the first request
        void (*spoil)(const LibraryCopy&);  // or a change to the directory
    };
    // Six ways the first load can fail: no runtime file; a runtime lacking an entry point;
    // instance creation made to fail; model loading made to fail; a model file removed; or the
    // init file overwritten with a predict model's text.
    const Case cases[] = {
        {L"no_runtime", Runtime::none, nullptr, nullptr},
        {L"entry_point_missing", Runtime::withoutErrorText, nullptr, nullptr},
        {L"no_instance", Runtime::full, L"new", nullptr},
        {L"model_load_fails", Runtime::full, L"load", nullptr},
        {L"model_file_missing", Runtime::full, nullptr,
         [](const LibraryCopy& c) { DeleteFileW((c.directory + L"tarsendo-predict.aux2").c_str()); }},
        {L"model_of_another_kind", Runtime::full, nullptr,
         [](const LibraryCopy& c) { c.writeFile(L"tarsendo-init.aux1", "TARSENDO PREDICT MODEL 1\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        LibraryCopy copy(c.name, c.runtime);
        // The directory is spoiled before the load, and the failure is set for the first request
        // only.
        if (c.spoil) c.spoil(copy);
        setFailure(c.failure);
        ASSERT_NE(copy.load(), nullptr);

        Template t;
        // The 0xEE fill means that the descriptor's zeros and its size field must actually be
        // written.
        t.fill(0xEE);
        // A failure gives 50, yet the template must still be complete, with a 256-byte descriptor
        // size and an all-zero descriptor.
        EXPECT_EQ(createWithDescriptor(copy, finger, t), 50);
        EXPECT_EQ(descriptorSize(t), 256);
        EXPECT_TRUE(descriptorIsZero(t)) << "no stale bytes in the descriptor";
        EXPECT_TRUE(payloadHoldsAFinger(t)) << "the template itself is complete";
        EXPECT_FALSE(runtimeLoadedFrom(copy)) << "a failed load frees the runtime";
        // Whichever step failed, the log must show as many deletes as news.
        const auto lines = copy.logLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "new"), std::count(lines.begin(), lines.end(), "delete"))
            << "every instance made was deleted";

        setFailure(nullptr);
        // With the failure cleared and a full runtime put in place while the same copy stays
        // loaded, the next request must try the load again and succeed.
        copy.installRuntime(Runtime::full);
        EXPECT_EQ(createWithDescriptor(copy, finger, t), 0);
        EXPECT_FALSE(descriptorIsZero(t));
        EXPECT_TRUE(copy.unload());
    }
}

TEST_F(RuntimeBinding, PredictionErrorWritesNoDescriptorAndKeepsTheRuntime) {
    LibraryCopy copy(L"prediction_error", Runtime::full);
    ASSERT_NE(copy.load(), nullptr);
    Template t{};
    ASSERT_EQ(createWithDescriptor(copy, finger, t), 0);
    ASSERT_FALSE(descriptorIsZero(t));

    setFailure(L"predict");
    // A prediction failure after a good request gives 50 and zeroes the descriptor the template
    // held before.
    EXPECT_EQ(createWithDescriptor(copy, finger, t), 50);
    EXPECT_EQ(descriptorSize(t), 256);
    EXPECT_TRUE(descriptorIsZero(t)) << "the earlier descriptor must not survive";

    setFailure(nullptr);
    EXPECT_EQ(createWithDescriptor(copy, finger, t), 0);
    const auto lines = copy.logLines();
    // One instance across all three requests: a prediction failure must not tear the runtime down.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "new"), 1);
    EXPECT_THAT(lines, Contains("predict 400x200 2"));
}

TEST_F(RuntimeBinding, RuntimeDescriptorsDecideTheMatchPrefilter) {
    LibraryCopy copy(L"prefilter", Runtime::full);
    ASSERT_NE(copy.load(), nullptr);
    // The same finger 40 grey levels brighter: the stand-in's cell means move by 0.4 each, a
    // squared distance of about 10, beyond the prefilter's 8.
    std::vector<std::uint8_t> brighter(finger);
    // Clamped before the cast so that bright pixels saturate: 230 + 40 gives 255, not 14.
    for (auto& v : brighter) v = static_cast<std::uint8_t>(std::min(255, v + 40));
    Template a{}, again{}, bright{};
    ASSERT_EQ(createWithDescriptor(copy, finger, a), 0);
    ASSERT_EQ(createWithDescriptor(copy, finger, again), 0);
    ASSERT_EQ(createWithDescriptor(copy, brighter, bright), 0);

    using MatchFn = std::int32_t(WINAPI*)(const void*, const void*, float*);
    auto match = support::bindOrdinal<MatchFn>(copy.module, 102);
    auto matchEx = support::bindOrdinal<MatchFn>(copy.module, 105);
    float plain = -1, nearby = -1, distant = -1;
    ASSERT_EQ(match(a.data(), again.data(), &plain), 0);
    ASSERT_EQ(matchEx(a.data(), again.data(), &nearby), 0);
    // With close descriptors ordinal 105 scores exactly as ordinal 102. With far ones it gives 0,
    // even though ordinal 102 still finds a match.
    EXPECT_EQ(nearby, plain) << "close descriptors: the full match";
    ASSERT_EQ(matchEx(a.data(), bright.data(), &distant), 0);
    EXPECT_EQ(distant, 0.0f) << "far descriptors: no match";
    ASSERT_EQ(match(a.data(), bright.data(), &plain), 0);
    EXPECT_GT(plain, 0.0f) << "the templates alone would have matched";
}

TEST_F(RuntimeBinding, LibraryInADirectoryWithANonAsciiName) {
    // The directory name holds non-ASCII characters, and the logged model paths must still equal
    // the directory in UTF-8.
    LibraryCopy copy(L"v\u00e8ine_\u6307\u9759\u8109", Runtime::full);
    ASSERT_NE(copy.load(), nullptr) << GetLastError();
    Template t{};
    EXPECT_EQ(createWithDescriptor(copy, finger, t), 0);
    const std::string dir = utf8(copy.directory);
    EXPECT_THAT(copy.logLines(), Contains("load " + dir + "tarsendo-init.aux1|" + dir + "tarsendo-predict.aux2 0"));
}

TEST_F(RuntimeBinding, ConcurrentRequestsNeverOverlapInsideThePrediction) {
    LibraryCopy copy(L"concurrent", Runtime::full);
    ASSERT_NE(copy.load(), nullptr);
    // Eight threads making four calls each, 32 predictions in all.
    constexpr int kThreads = 8, kCalls = 4;
    // callsBegun rises before each call and callsDone after it, so the main thread can tell a call
    // that has begun from one that has finished.
    std::atomic<int> failures{0}, callsBegun{0}, callsDone{0};
    bool firstInside = false, allCalling = false, secondInside = false;
    int doneWhileHeld = -1;
    {
        PredictionGate gate;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                Template t{};
                for (int k = 0; k < kCalls; ++k) {
                    ++callsBegun;
                    if (createWithDescriptor(copy, finger, t) != 0) ++failures;
                    ++callsDone;
                }
            });
        }
        // One prediction held inside; every thread has begun a call, so the other seven are
        // held by the library's lock: none of them may reach the prediction meanwhile.
        firstInside = gate.waitInside(10000);
        // Polls for about 10 s at most until every thread has begun a call; from then on, the held
        // prediction keeps all the others waiting.
        for (int waited = 0; waited < 10000 && callsBegun.load() < kThreads; ++waited) Sleep(1);
        allCalling = callsBegun.load() >= kThreads;
        // A second prediction reaching the runtime within 500 ms would mean the library let two in
        // together.
        secondInside = gate.waitInside(500);
        // Read while the first prediction is still held: any finished call here would mean a
        // request got through without waiting.
        doneWhileHeld = callsDone.load();
        // Released only after the checks; the threads are joined inside the block, before the gate
        // goes away.
        gate.release();
        for (auto& th : threads) th.join();
    }
    EXPECT_TRUE(firstInside) << "no prediction reached the runtime";
    EXPECT_TRUE(allCalling) << callsBegun.load() << " calls begun";
    EXPECT_FALSE(secondInside) << "a second prediction got in while the first was inside";
    EXPECT_EQ(doneWhileHeld, 0);
    EXPECT_EQ(failures.load(), 0);
    const auto lines = copy.logLines();
    EXPECT_THAT(lines, Not(Contains("overlap")));
    EXPECT_THAT(lines, Not(Contains("gate timeout")));
    // Every one of the 32 predictions is logged, all through a single instance.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "predict 400x200 0"), kThreads * kCalls);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "new"), 1);
}

// The loader as the library sees it through its imports: AddDllDirectory hidden from its
// GetProcAddress, the LOAD_LIBRARY_SEARCH_* flags refused by its LoadLibraryExW, as on Windows
// Vista and 7 without the update that brings them; every load it asks for is logged.
struct LoaderScript {
    // Makes a lookup of AddDllDirectory by name fail with ERROR_PROC_NOT_FOUND.
    bool hideAddDllDirectory = false;
    // Makes any LoadLibraryExW call that carries one of the search flags fail with
    // ERROR_INVALID_PARAMETER.
    bool refuseSearchFlags = false;
    // Every load request, refused or not, with its path and flags.
    std::vector<std::pair<std::wstring, DWORD>> loads;
};
// Global because the replacement functions are plain WINAPI functions with no context of their
// own; each case overwrites it.
LoaderScript g_loader;
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using LoadLibraryExWFn = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);
// The real entry points handed back by the import patch, called for everything the script does not
// refuse.
GetProcAddressFn g_realGetProcAddress = nullptr;
LoadLibraryExWFn g_realLoadLibraryExW = nullptr;

// A request counts as the flag form if it carries any of these bits.
constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

FARPROC WINAPI scriptedGetProcAddress(HMODULE module, LPCSTR name) {
    // IS_INTRESOURCE is checked first because a lookup by ordinal passes a small integer, not a
    // string, and strcmp on it would read an invalid address.
    if (g_loader.hideAddDllDirectory && !IS_INTRESOURCE(name) && std::strcmp(name, "AddDllDirectory") == 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return g_realGetProcAddress(module, name);
}

HMODULE WINAPI scriptedLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
    g_loader.loads.emplace_back(path ? path : L"", flags);
    if (g_loader.refuseSearchFlags && (flags & kSearchFlags)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return g_realLoadLibraryExW(path, file, flags);
}

TEST_F(RuntimeBinding, RuntimeLoadsByItsFullPathWhereTheLoaderLacksTheSearchFlags) {
    using Load = std::pair<std::wstring, DWORD>;
    // The form expected when the loader accepts it: the runtime's full path with DLL_LOAD_DIR and
    // SYSTEM32.
    constexpr DWORD kFlagForm = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    struct Case {
        const wchar_t* name;
        bool hideAddDllDirectory, refuseSearchFlags;
        Runtime runtime;
        std::int32_t result;           // of ordinal 104
        std::vector<DWORD> loadFlags;  // of each load asked for, all of the runtime's full path
    };
    const Case cases[] = {
        {L"search_flags", false, false, Runtime::full, 0, {kFlagForm}},
        {L"without_search_flags", true, true, Runtime::full, 0, {LOAD_WITH_ALTERED_SEARCH_PATH}},
        // The export alone is not trusted: a refused flag form is tried again by full path.
        {L"search_flags_refused", false, true, Runtime::full, 0, {kFlagForm, LOAD_WITH_ALTERED_SEARCH_PATH}},
        // Nothing beside the library: no search by bare name either.
        {L"without_search_flags_no_runtime", true, true, Runtime::none, 50, {LOAD_WITH_ALTERED_SEARCH_PATH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        LibraryCopy copy(c.name, c.runtime);
        ASSERT_NE(copy.load(), nullptr) << GetLastError();
        // Set after the library is loaded and before its imports are patched, so only the runtime
        // loads that the first request asks for are recorded.
        g_loader = LoaderScript{c.hideAddDllDirectory, c.refuseSearchFlags, {}};
        {
            // Patches the GetProcAddress and LoadLibraryExW imports of this copy only; each
            // Replace call returns the original, so the scripts can forward to it.
            wbfhost::ImportReplacements imports;
            g_realGetProcAddress = reinterpret_cast<GetProcAddressFn>(imports.Replace(
                copy.module, "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&scriptedGetProcAddress)));
            g_realLoadLibraryExW = reinterpret_cast<LoadLibraryExWFn>(imports.Replace(
                copy.module, "kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(&scriptedLoadLibraryExW)));
            ASSERT_NE(g_realGetProcAddress, nullptr);
            ASSERT_NE(g_realLoadLibraryExW, nullptr);

            Template t{};
            const auto image = cellImage();
            EXPECT_EQ(createWithDescriptor(copy, image, t), c.result);
            if (c.result == 0) {
                const auto values = descriptorOf(t);
                for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(values[i], static_cast<float>(3 * i) * 0.01f) << i;
                EXPECT_TRUE(runtimeLoadedFrom(copy));
            } else {
                EXPECT_TRUE(descriptorIsZero(t));
            }
        }
        std::vector<Load> expected;
        // Every expected load is the runtime's full path in this copy's directory, never a bare
        // name.
        for (DWORD flags : c.loadFlags) expected.emplace_back(copy.directory + L"Tarsendo.dll", flags);
        EXPECT_EQ(g_loader.loads, expected);
        EXPECT_TRUE(copy.unload());
    }
}

// At process exit the runtime may be detached before the library's static objects go: the
// library must then neither delete the instance nor free the runtime.
TEST_F(RuntimeBinding, ProcessExitLeavesTheRuntimeAlone) {
    LibraryCopy copy(L"process_exit", Runtime::full);
    // The quoted probe path, then this copy's directory without its trailing backslash, which the
    // probe adds back before the library name.
    std::wstring commandLine = L"\"" + programDirectory() + L"solmirra_exit_probe.exe\" \"" +
                               copy.directory.substr(0, copy.directory.size() - 1) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << GetLastError();
    // Allows up to 60 s for the probe to run and to exit with the library still loaded.
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeProcess cannot pass as success; the probe returns 0
    // only when the load, the lookup and the request all succeed.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(exitCode, 0u);
    const auto lines = copy.logLines();
    // The request reached the runtime, yet nothing was deleted while the process ended.
    EXPECT_THAT(lines, Contains("predict 400x200 0"));
    EXPECT_THAT(lines, Not(Contains("delete")));
}

// The concurrency check is only as good as the stand-in's detector: called unguarded from two
// threads held inside together, it must report the overlap.
TEST_F(RuntimeBinding, StandInReportsOverlappingPredictions) {
    LibraryCopy copy(L"overlap_detector", Runtime::full);
    // The runtime is loaded directly, without the library, so nothing serialises the two
    // predictions.
    HMODULE runtime = LoadLibraryW((copy.directory + L"Tarsendo.dll").c_str());
    ASSERT_NE(runtime, nullptr);
    // A single instance, shared by both threads through the runtime's exported names.
    auto create = support::bindName<void* (*)()>(runtime, "tarsendo_new");
    auto remove = support::bindName<void (*)(void*)>(runtime, "tarsendo_delete");
    auto predict = support::bindName<TarsendoDescriptor (*)(void*, const std::uint8_t*, std::int32_t, std::int32_t)>(
        runtime, "tarsendo_predict_id_grayscale_img");
    void* instance = create();
    bool bothInside = false;
    {
        PredictionGate gate;
        std::thread first([&] { predict(instance, finger.data(), 400, 200); });
        std::thread second([&] { predict(instance, finger.data(), 400, 200); });
        // Neither leaves before the release: two inside means they overlapped.
        bothInside = gate.waitInside(10000) && gate.waitInside(10000);
        gate.release();
        first.join();
        second.join();
    }
    // The instance is deleted and the runtime freed only after both threads are joined.
    remove(instance);
    FreeLibrary(runtime);
    EXPECT_TRUE(bothInside) << "the two predictions were never inside together";
    EXPECT_THAT(copy.logLines(), Not(Contains("gate timeout")));
    // With both predictions inside together, the runtime's log must record the overlap.
    EXPECT_THAT(copy.logLines(), Contains("overlap"));
}

}  // namespace
}  // namespace solmirra
