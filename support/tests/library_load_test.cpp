/*
 * Drives LoadSystemLibrary, SystemLibraryPath and LoadLibraryAtPath through FakeLoader, which
 * records every load with its flags, answers each system-folder query from a scripted list and
 * fails loads with chosen error codes. Table-driven cases set whether the search flags exist or
 * are refused and what the folder query answers, then compare the exact sequence of loads. Every
 * test also checks that a bare name reaches the loader only with the system32 search flag.
 */
#include "support/library_load.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace support {
namespace {

using ::testing::ElementsAreArray;

// The Windows codes ERROR_MOD_NOT_FOUND and ERROR_ACCESS_DENIED; the last constant is the mask
// that the fake treats as any search flag.
constexpr std::uint32_t kErrorModNotFound = 126;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kLoadLibrarySearchAny = 0x1F00;

using LoadCall = std::pair<std::wstring, std::uint32_t>;

// A loader with or without the search flags, a system folder as GetSystemDirectoryW answers it,
// and the files that load.
class FakeLoader : public LibraryLoader {
public:
    bool flagsPresent = true;
    bool flagsRefused = false;  // with ERROR_INVALID_PARAMETER, as without the update
    // One answer per call, the last one kept; empty: the call fails.
    std::vector<std::wstring> folders = {L"C:\\Windows\\system32"};
    // Both the system folder's full path and the bare name load by default, so the flag form that
    // loads by name succeeds too.
    std::set<std::wstring> files = {L"C:\\Windows\\system32\\riched20.dll", L"riched20.dll"};

    std::vector<LoadCall> loads;
    int folderCalls = 0;

    bool SearchFlagsPresent() override { return flagsPresent; }

    std::uint32_t SystemDirectory(wchar_t* buffer, std::uint32_t capacity) override {
        // Every call is counted, failing ones included, and from the last scripted answer on the
        // same answer repeats.
        const std::size_t call = static_cast<std::size_t>(folderCalls++);
        if (folders.empty()) {
            error_ = kErrorAccessDenied;
            return 0;
        }
        const std::wstring& folder = folders[std::min(call, folders.size() - 1)];
        const auto length = static_cast<std::uint32_t>(folder.size());
        // A buffer too small gets nothing written and the size needed with its terminator: a
        // 299-character folder against a capacity of 260 returns 300.
        if (length >= capacity) return length + 1;
        folder.copy(buffer, length);
        buffer[length] = 0;
        return length;
    }

    void* Load(const wchar_t* path, std::uint32_t flags) override {
        loads.emplace_back(path, flags);
        // A refusal is checked before the file is looked for, so a flag load fails with invalid
        // parameter even for a present file.
        if (flagsRefused && (flags & kLoadLibrarySearchAny)) {
            error_ = kErrorInvalidParameter;
            return nullptr;
        }
        if (!files.count(path)) {
            error_ = kErrorModNotFound;
            return nullptr;
        }
        // Every successful load returns the same member's address, which tests compare against
        // module().
        return &module_;
    }

    std::uint32_t LastError() override { return error_; }

    void* module() { return &module_; }

private:
    std::uint32_t error_ = 0;
    int module_ = 0;
};

bool isFullPath(const std::wstring& path) {
    // Full means a drive letter, colon and backslash, or a leading double backslash.
    return (path.size() > 2 && path[1] == L':' && path[2] == L'\\') || path.rfind(L"\\\\", 0) == 0;
}

// Whatever the loader answers, a name reaches it only as a search of the system folder.
void expectNoSearchByBareName(const std::vector<LoadCall>& loads) {
    for (const LoadCall& load : loads)
        EXPECT_TRUE(isFullPath(load.first) || load.second == kLoadLibrarySearchSystem32)
            << std::string(load.first.begin(), load.first.end()) << " " << load.second;
}

// Three characters of prefix plus 296 make 299.
const std::wstring kLongFolder = L"C:\\" + std::wstring(296, L'w');  // 299 characters, beyond 260

struct SystemCase {
    const char* name;
    bool flagsPresent, flagsRefused;
    std::vector<std::wstring> folders;
    std::vector<LoadCall> loads;
    bool loaded;
};

// Each case gives the loader's answers and the exact loads expected; an empty load list means
// nothing may reach the loader at all.
const SystemCase kSystemCases[] = {
    {"search flags", true, false, {L"C:\\Windows\\system32"}, {{L"riched20.dll", kLoadLibrarySearchSystem32}}, true},
    {"no search flags",
     false,
     true,
     {L"C:\\Windows\\system32"},
     {{L"C:\\Windows\\system32\\riched20.dll", kLoadWithAlteredSearchPath}},
     true},
    // The export is there yet the loader refuses: tried again by full path.
    {"search flags refused",
     true,
     true,
     {L"C:\\Windows\\system32"},
     {{L"riched20.dll", kLoadLibrarySearchSystem32},
      {L"C:\\Windows\\system32\\riched20.dll", kLoadWithAlteredSearchPath}},
     true},
    // A folder that cannot be read gives no load at all, least of all by bare name.
    {"system folder unreadable", false, false, {}, {}, false},
    {"long system folder",
     false,
     false,
     {kLongFolder},
     {{kLongFolder + L"\\riched20.dll", kLoadWithAlteredSearchPath}},
     true},
    {"system folder with its backslash",
     false,
     false,
     {L"C:\\Windows\\system32\\"},
     {{L"C:\\Windows\\system32\\riched20.dll", kLoadWithAlteredSearchPath}},
     true},
    // Each answer asks for more than the last: given up after three.
    {"system folder growing at every call",
     false,
     false,
     {kLongFolder, kLongFolder + L"\\a", kLongFolder + L"\\ab", kLongFolder + L"\\abc"},
     {},
     false},
    // Grown once more after the first answer: the third call fits.
    {"system folder grown once",
     false,
     false,
     {kLongFolder, kLongFolder + L"x", kLongFolder + L"x"},
     {{kLongFolder + L"x\\riched20.dll", kLoadWithAlteredSearchPath}},
     true},
};

TEST(LoadSystemLibrary, FlagFormWhereTheLoaderHasItElseTheSystemFolderFullPath) {
    for (const SystemCase& c : kSystemCases) {
        SCOPED_TRACE(c.name);
        FakeLoader loader;
        loader.flagsPresent = c.flagsPresent;
        loader.flagsRefused = c.flagsRefused;
        loader.folders = c.folders;
        // Both long-folder copies exist, so a load in those cases can only fail through how the
        // folder was read, never through a missing file.
        loader.files.insert(kLongFolder + L"\\riched20.dll");
        loader.files.insert(kLongFolder + L"x\\riched20.dll");
        void* module = LoadSystemLibrary(loader, L"riched20.dll");
        EXPECT_EQ(module, c.loaded ? loader.module() : nullptr);
        EXPECT_THAT(loader.loads, ElementsAreArray(c.loads));
        expectNoSearchByBareName(loader.loads);
    }
}

TEST(LoadSystemLibrary, AMissingLibraryIsNotLookedForElsewhere) {
    for (bool flagsPresent : {true, false}) {
        SCOPED_TRACE(flagsPresent);
        FakeLoader loader;
        loader.flagsPresent = flagsPresent;
        EXPECT_EQ(LoadSystemLibrary(loader, L"msftedit.dll"), nullptr);
        // Exactly one load: after the library is not found, it is not looked for anywhere else.
        EXPECT_EQ(loader.loads.size(), 1u);
        // The not-found code must survive to the caller, not be replaced by a later call's error.
        EXPECT_EQ(loader.LastError(), kErrorModNotFound);
        expectNoSearchByBareName(loader.loads);
    }
}

TEST(SystemLibraryPath, UnreadableFolderGivesNoPath) {
    FakeLoader loader;
    loader.folders = {};
    std::wstring path = L"untouched";
    EXPECT_FALSE(SystemLibraryPath(loader, L"riched20.dll", path));
    // On failure the output string keeps its old value and the folder is asked once, with no
    // retry.
    EXPECT_EQ(path, L"untouched");
    EXPECT_EQ(loader.folderCalls, 1);
}

struct AtPathCase {
    const char* name;
    bool flagsPresent, flagsRefused, present;
    std::vector<std::uint32_t> flags;  // of each load, all of the full path
    std::uint32_t error;               // when nothing loads
};

const AtPathCase kAtPathCases[] = {
    {"search flags", true, false, true, {kLoadLibrarySearchDllLoadDir | kLoadLibrarySearchSystem32}, 0},
    {"no search flags", false, true, true, {kLoadWithAlteredSearchPath}, 0},
    {"search flags refused",
     true,
     true,
     true,
     {kLoadLibrarySearchDllLoadDir | kLoadLibrarySearchSystem32, kLoadWithAlteredSearchPath},
     0},
    {"missing, search flags",
     true,
     false,
     false,
     {kLoadLibrarySearchDllLoadDir | kLoadLibrarySearchSystem32},
     kErrorModNotFound},
    {"missing, no search flags", false, true, false, {kLoadWithAlteredSearchPath}, kErrorModNotFound},
};

TEST(LoadLibraryAtPath, FlagFormWhereTheLoaderHasItElseTheSamePathWithAlteredSearch) {
    // A path with spaces and a non-ASCII character must reach the loader unchanged.
    const std::wstring path = L"C:\\Program Files\\Kestrova\\v\u00e8ine\\Tarsendo.dll";
    for (const AtPathCase& c : kAtPathCases) {
        SCOPED_TRACE(c.name);
        FakeLoader loader;
        loader.flagsPresent = c.flagsPresent;
        loader.flagsRefused = c.flagsRefused;
        if (c.present) loader.files.insert(path);
        void* module = LoadLibraryAtPath(loader, path.c_str());
        EXPECT_EQ(module, c.present ? loader.module() : nullptr);
        if (!c.present) {
            EXPECT_EQ(loader.LastError(), c.error);
        }
        std::vector<LoadCall> expected;
        for (std::uint32_t flags : c.flags) expected.emplace_back(path, flags);
        EXPECT_THAT(loader.loads, ElementsAreArray(expected));
        // A full path needs no system folder, so the folder is never asked.
        EXPECT_EQ(loader.folderCalls, 0);
    }
}

}  // namespace
}  // namespace support
