// The simulated operating system on a DLL of our own whose every call the test makes: which
// imports are replaced, what each replacement answers, and that every slot is put back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/wbf/service_host/import_patch.h"
#include "platform/wbf/service_host/pe_image.h"
#include "platform/wbf/service_host/simulated_os.h"

namespace wbfhost {
namespace {

using IoctlFn = BOOL(WINAPI*)(HANDLE, DWORD, void*, DWORD, void*, DWORD, DWORD*);
using VersionFn = DWORD(WINAPI*)(DWORD*, DWORD*);
using AllocFn = void*(WINAPI*)(SIZE_T);
using FreeFn = void*(WINAPI*)(void*);
using MallocFn = void*(WINAPI*)(std::size_t);
using CallocFn = void*(WINAPI*)(std::size_t, std::size_t);
using ReallocFn = void*(WINAPI*)(void*, std::size_t);
using CrtFreeFn = void(WINAPI*)(void*);
using LookupFn = FARPROC(WINAPI*)(HMODULE, DWORD);

// Goes through a plain function pointer type to turn the FARPROC into the probe's real signature.
template <typename Fn>
Fn Bind(HMODULE m, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

class ImportReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        probe_ = LoadLibraryW(L"import_probe.dll");
        ASSERT_NE(probe_, nullptr) << GetLastError();
        ioctl_ = Bind<IoctlFn>(probe_, "ProbeDeviceIoControl");
        ASSERT_NE(ioctl_, nullptr);
        // Created after the probe is loaded so it patches the probe's import table; every test
        // starts from a fresh script and fresh counts.
        os_ = std::make_unique<SimulatedOs>(probe_);
    }
    void TearDown() override {
        // The simulation is destroyed before FreeLibrary so the slots are put back while the
        // module is still mapped.
        os_.reset();
        if (probe_) FreeLibrary(probe_);
    }

    struct Reply {
        BOOL ok;
        DWORD error;
        DWORD returned;
        std::vector<std::uint8_t> bytes;
    };
    // The output is prefilled with 0xAA and returned with 0xFFFF so untouched values are visible.
    // Empty vectors go in as null pointers. On success the bytes are cut to what was returned; on
    // failure they are emptied.
    Reply Call(DWORD code, std::vector<std::uint8_t> in, DWORD outSize, HANDLE h = SimulatedSensorHandle()) {
        std::vector<std::uint8_t> out(outSize, 0xAA);
        DWORD returned = 0xFFFF;
        SetLastError(0);
        const BOOL ok = ioctl_(h, code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                               out.empty() ? nullptr : out.data(), outSize, &returned);
        const DWORD error = GetLastError();
        out.resize(ok ? returned : 0);
        return {ok, error, returned, out};
    }

    HMODULE probe_ = nullptr;
    IoctlFn ioctl_ = nullptr;
    std::unique_ptr<SimulatedOs> os_;
};

TEST_F(ImportReplacement, ReplacesTheKernelCallsAndTheRuntimeHeapItFinds) {
    const std::vector<std::string> replaced = os_->Replaced();
    // Kernel names are matched through SameDllName; the runtime entries below are matched exactly
    // against CrtDll() plus "!" plus the function name.
    for (const char* name : {"KERNEL32.dll!DeviceIoControl", "KERNEL32.dll!GetVersionExW", "KERNEL32.dll!LocalAlloc",
                             "KERNEL32.dll!LocalFree", "KERNEL32.dll!GetProcAddress"})
        EXPECT_NE(std::find_if(replaced.begin(), replaced.end(),
                               [&](const std::string& r) { return wbfhost::SameDllName(r, name); }),
                  replaced.end())
            << name;
    ASSERT_FALSE(os_->CrtDll().empty());
    for (const char* fn : {"malloc", "calloc", "realloc", "free"})
        EXPECT_NE(std::find(replaced.begin(), replaced.end(), os_->CrtDll() + "!" + fn), replaced.end()) << fn;
}

TEST_F(ImportReplacement, EverySlotIsPutBack) {
    // Drops the fixture's instance first so the slots recorded as before are the real imports.
    os_.reset();
    std::map<std::string, void*> before;
    const char* names[] = {"DeviceIoControl", "GetVersionExW", "LocalAlloc", "LocalFree", "GetProcAddress"};
    for (const char* n : names) before[n] = *wbfhost::FindImportSlot(probe_, "kernel32.dll", n);
    before["malloc"] = *wbfhost::FindImportSlot(probe_, "", "malloc");
    {
        SimulatedOs again(probe_);
        // While a second instance lives, at least DeviceIoControl's slot must differ; leaving the
        // scope must restore all six recorded slots.
        EXPECT_NE(*wbfhost::FindImportSlot(probe_, "kernel32.dll", "DeviceIoControl"), before["DeviceIoControl"]);
    }
    for (const char* n : names) EXPECT_EQ(*wbfhost::FindImportSlot(probe_, "kernel32.dll", n), before[n]) << n;
    EXPECT_EQ(*wbfhost::FindImportSlot(probe_, "", "malloc"), before["malloc"]);
    // A function the probe does not import has no slot.
    EXPECT_EQ(wbfhost::FindImportSlot(probe_, "kernel32.dll", "NoSuchFunction"), nullptr);
}

TEST_F(ImportReplacement, AlgorithmQueryAnswersAsScripted) {
    os_->Driver().algorithmKind = 2;
    // Defaults give status 0 and kind 2 here, so the 8 bytes are two little-endian 32-bit values:
    // 0,0,0,0 then 2,0,0,0.
    Reply r = Call(wbfhost::kIoctlQueryAlgorithm, {}, 8);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0, 0, 0}));

    os_->Driver().algorithmShortReply = true;
    os_->Driver().algorithmStatus = 1;
    // A short reply sends only the status, 1 as 1,0,0,0, even into an 8-byte buffer.
    r = Call(wbfhost::kIoctlQueryAlgorithm, {}, 8);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));

    os_->Driver().algorithmError = ERROR_NOT_READY;
    r = Call(wbfhost::kIoctlQueryAlgorithm, {}, 8);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_NOT_READY));
    // A scripted failure reports 0 bytes returned.
    EXPECT_EQ(r.returned, 0u);

    const auto calls = os_->DriverCallsOf(wbfhost::kIoctlQueryAlgorithm);
    // The failed call is logged as well, so three calls were seen.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].inputNull);
    EXPECT_EQ(calls[0].outputSize, 8u);
    EXPECT_FALSE(calls[0].overlapped);
    EXPECT_EQ(calls[0].handle, SimulatedSensorHandle());
}

TEST_F(ImportReplacement, DriverCodesTable) {
    const struct Case {
        const char* what;
        DWORD code;
        std::vector<std::uint8_t> in;
        DWORD outSize;
        DWORD error;  // 0: success expected
        std::vector<std::uint8_t> reply;
    } cases[] = {
        {"lights", wbfhost::kIoctlSetIndicators, {100, 0}, 4, 0, {0, 0, 0, 0}},
        {"lights without input", wbfhost::kIoctlSetIndicators, {}, 4, ERROR_INVALID_PARAMETER, {}},
        {"echo reversed", wbfhost::kIoctlPassthrough801, {1, 2, 3}, 8, 0, {3, 2, 1}},
        {"echo cut to the buffer", wbfhost::kIoctlPassthrough801, {1, 2, 3}, 2, 0, {3, 2}},
        {"fixed reply",
         wbfhost::kIoctlPassthrough802,
         {9},
         16,
         0,
         std::vector<std::uint8_t>(std::begin(wbfhost::kPassthrough802Reply), std::end(wbfhost::kPassthrough802Reply))},
        {"query into a short buffer", wbfhost::kIoctlQueryAlgorithm, {}, 4, ERROR_INSUFFICIENT_BUFFER, {}},
        {"unknown code", 0x442014, {}, 4, ERROR_INVALID_FUNCTION, {}},
    };
    for (const Case& c : cases) {
        const Reply r = Call(c.code, c.in, c.outSize);
        EXPECT_EQ(r.ok, c.error == 0) << c.what;
        if (c.error) {
            EXPECT_EQ(r.error, c.error) << c.what;
        }
        EXPECT_EQ(r.bytes, c.reply) << c.what;
    }
    const auto lights = os_->DriverCallsOf(wbfhost::kIoctlSetIndicators);
    // Both indicator calls are logged, including the one refused for lacking input.
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].input, (std::vector<std::uint8_t>{100, 0}));
}

TEST_F(ImportReplacement, DriverFailuresAndShortRepliesOnDemand) {
    os_->Driver().indicatorError = ERROR_GEN_FAILURE;
    os_->Driver().passthroughError = ERROR_BUSY;
    EXPECT_EQ(Call(wbfhost::kIoctlSetIndicators, {0, 100}, 4).error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(Call(wbfhost::kIoctlPassthrough802, {}, 8).error, static_cast<DWORD>(ERROR_BUSY));
    // Resets the whole script to its defaults before the next checks.
    os_->Driver() = {};
    os_->Driver().indicatorStatus = 5;
    os_->Driver().passthroughReplyLimit = 1;
    EXPECT_EQ(Call(wbfhost::kIoctlSetIndicators, {0, 100}, 4).bytes, (std::vector<std::uint8_t>{5, 0, 0, 0}));
    // A reply limit of 1 leaves only the first reversed byte, 3.
    EXPECT_EQ(Call(wbfhost::kIoctlPassthrough801, {1, 2, 3}, 8).bytes, (std::vector<std::uint8_t>{3}));
    os_->Driver().indicatorShortReply = true;
    EXPECT_EQ(Call(wbfhost::kIoctlSetIndicators, {0, 100}, 4).bytes, (std::vector<std::uint8_t>{5, 0}));
    // The query is sent to a handle other than the simulated sensor's, so it fails with
    // ERROR_INVALID_HANDLE.
    const Reply other = Call(wbfhost::kIoctlQueryAlgorithm, {}, 8, reinterpret_cast<HANDLE>(0x1234));
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ImportReplacement, VersionFakedOrFailing) {
    auto version = Bind<VersionFn>(probe_, "ProbeVersion");
    DWORD major = 0, minor = 0;
    ASSERT_EQ(version(&major, &minor), 1u);  // the real answer while nothing is faked

    os_->Version().major = 10;
    os_->Version().minor = 0;
    ASSERT_EQ(version(&major, &minor), 1u);
    EXPECT_EQ(major, 10u);
    EXPECT_EQ(minor, 0u);

    os_->Version().error = ERROR_INVALID_PARAMETER;
    SetLastError(0);
    EXPECT_EQ(version(&major, &minor), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // One entry per call, the failed one included; 276 is sizeof(OSVERSIONINFOW): five DWORDs plus
    // 128 wide characters, 20 + 256 bytes.
    EXPECT_EQ(os_->VersionCalls(), (std::vector<DWORD>{276, 276, 276}));
}

TEST_F(ImportReplacement, LocalAllocCountedAndFailingOnTheKthCall) {
    auto alloc = Bind<AllocFn>(probe_, "ProbeLocalAlloc");
    auto free = Bind<FreeFn>(probe_, "ProbeLocalFree");
    void* a = alloc(16);
    void* b = alloc(16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(os_->LocalBlocksHeld(), 2u);
    EXPECT_EQ(free(a), nullptr);
    EXPECT_EQ(os_->LocalBlocksHeld(), 1u);
    // Blocks the service frees count against the module's held blocks just like the module's own
    // frees.
    os_->ServiceLocalFree(b);  // a block handed to the service
    EXPECT_EQ(os_->LocalBlocksHeld(), 0u);

    // Counting restarts here: the second allocation from now fails, and the third succeeds again.
    os_->FailLocalAlloc(2);
    void* first = alloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(alloc(8), nullptr);
    void* third = alloc(8);
    EXPECT_NE(third, nullptr);
    free(first);
    free(third);
    EXPECT_EQ(os_->LocalBlocksHeld(), 0u);
    // Five LocalAlloc calls in all: a, b, first, the failed one and third.
    EXPECT_EQ(os_->LocalAllocCalls(), 5u);
}

TEST_F(ImportReplacement, RuntimeHeapCountedAndFailingOnTheKthCall) {
    auto mall = Bind<MallocFn>(probe_, "ProbeMalloc");
    auto call = Bind<CallocFn>(probe_, "ProbeCalloc");
    auto reall = Bind<ReallocFn>(probe_, "ProbeRealloc");
    auto fr = Bind<CrtFreeFn>(probe_, "ProbeFree");
    void* a = mall(10);
    void* b = call(2, 10);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(os_->CrtBlocksHeld(), 2u);

    os_->FailCrtAlloc(1);
    // A failed realloc leaves the old block held, so the count stays at 2.
    EXPECT_EQ(reall(a, 4000), nullptr);  // the old block stays held
    EXPECT_EQ(os_->CrtBlocksHeld(), 2u);
    a = reall(a, 4000);
    ASSERT_NE(a, nullptr);
    // A successful realloc replaces its block rather than adding one.
    EXPECT_EQ(os_->CrtBlocksHeld(), 2u);
    fr(a);
    fr(b);
    EXPECT_EQ(os_->CrtBlocksHeld(), 0u);
    // Four runtime allocation calls: malloc, calloc and both reallocs, the failed one included.
    EXPECT_EQ(os_->CrtAllocCalls(), 4u);
}

TEST_F(ImportReplacement, HidesOnlyOrdinal100OfTheVeinSdk) {
    HMODULE solmirra = LoadLibraryW(L"Solmirra.dll");
    ASSERT_NE(solmirra, nullptr);
    auto lookup = Bind<LookupFn>(probe_, "ProbeGetProcAddress");
    EXPECT_NE(lookup(solmirra, 100), nullptr);
    os_->HideSolmirraOrdinal100(true);
    SetLastError(0);
    EXPECT_EQ(lookup(solmirra, 100), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Only ordinal 100 of Solmirra.dll is hidden; ordinal 102 still resolves.
    EXPECT_NE(lookup(solmirra, 102), nullptr);
    HMODULE probe = probe_;
    EXPECT_EQ(lookup(probe, 20), GetProcAddress(probe_, MAKEINTRESOURCEA(20)));  // other lookups pass
    const auto lookups = os_->OrdinalLookups();
    // Four ordinal lookups: 100 before hiding, 100 hidden, 102 and the probe's 20; index 1 is the
    // hidden one.
    ASSERT_EQ(lookups.size(), 4u);
    EXPECT_EQ(lookups[1], std::make_pair(solmirra, 100u));
    FreeLibrary(solmirra);
}

TEST(PeImage, ExportsAndImportsOfTheProbe) {
    HMODULE probe = LoadLibraryW(L"import_probe.dll");
    ASSERT_NE(probe, nullptr);
    const auto exports = wbfhost::ModuleExports(probe);
    // Eleven probe exports; the ordinal-only export is listed last, at ordinal 20 with an empty
    // name.
    ASSERT_EQ(exports.size(), 11u);
    EXPECT_EQ(exports.front().ordinal, 1u);
    EXPECT_EQ(exports.front().name, "ProbeDeviceIoControl");
    EXPECT_EQ(exports.back().ordinal, 20u);
    EXPECT_EQ(exports.back().name, "");

    const auto imports = wbfhost::ModuleImports(probe);
    const wbfhost::ImportedModule* scanner = wbfhost::FindImports(imports, "brivane.dll");
    ASSERT_NE(scanner, nullptr);
    ASSERT_EQ(scanner->entries.size(), 1u);
    // The probe imports the scanner's last-error call by ordinal 20 and nothing else from
    // brivane.dll.
    EXPECT_TRUE(scanner->entries[0].byOrdinal);
    EXPECT_EQ(scanner->entries[0].ordinal, 20u);
    const wbfhost::ImportedModule* kernel = wbfhost::FindImports(imports, "kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(std::find_if(kernel->entries.begin(), kernel->entries.end(),
                           [](const wbfhost::ImportEntry& e) { return !e.byOrdinal && e.name == "DeviceIoControl"; }),
              kernel->entries.end());
    // The probe finds Solmirra.dll through GetProcAddress at run time, so it has no import entry
    // for it.
    EXPECT_EQ(wbfhost::FindImports(imports, "Solmirra.dll"), nullptr);
    FreeLibrary(probe);
}

}  // namespace
}  // namespace wbfhost
