// The rich edit library as the installer loads it, on the system's own loader: as it stands,
// and without the search flags (AddDllDirectory hidden, the flags refused as Windows 7 refuses
// them without its update).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/library_load_win32.h"

namespace support {
namespace {

// Runs on the real loader but reports the search flags absent and refuses any load in the flag
// mask with ERROR_INVALID_PARAMETER before it reaches the system.
class LoaderWithoutSearchFlags : public SystemLibraryLoader {
public:
    std::vector<std::pair<std::wstring, std::uint32_t>> loads;

    bool SearchFlagsPresent() override { return false; }
    void* Load(const wchar_t* path, std::uint32_t flags) override {
        loads.emplace_back(path, flags);
        if (flags & 0x1F00) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return SystemLibraryLoader::Load(path, flags);
    }
};

// The string is built from the returned length, so a failing call gives an empty folder.
std::wstring systemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, n);
}

std::wstring moduleFileName(HMODULE module) {
    wchar_t path[1024];
    const DWORD n = GetModuleFileNameW(module, path, 1024);
    return std::wstring(path, n);
}

bool sameFile(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison ignoring case, since the loader may report the path in another case than
    // GetSystemDirectoryW.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(RichEditLoad, WithoutSearchFlagsTheSystemFoldersCopyLoadsByFullPath) {
    LoaderWithoutSearchFlags loader;
    const std::wstring expected = systemFolder() + L"\\riched20.dll";
    const HMODULE module = static_cast<HMODULE>(LoadSystemLibrary(loader, L"riched20.dll"));
    ASSERT_NE(module, nullptr) << GetLastError();
    // One load only: no flag form was tried, and the system folder's copy was named by its full
    // path with altered search.
    EXPECT_THAT(loader.loads, ::testing::ElementsAre(std::make_pair(expected, kLoadWithAlteredSearchPath)));
    EXPECT_TRUE(sameFile(moduleFileName(module), expected));
    // What the licence page needs of it.
    WNDCLASSEXW richEdit{};
    richEdit.cbSize = sizeof richEdit;
    // Once the library is loaded, both rich edit window classes must be found through the
    // process's own instance handle.
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"RichEdit20A", &richEdit));
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"RichEdit20W", &richEdit));
    FreeLibrary(module);
}

TEST(RichEditLoad, TheSystemsOwnLoaderLoadsTheSystemFoldersCopy) {
    // The overload without a loader argument, on the system's own loader with the flags as they
    // are.
    const HMODULE module = LoadSystemLibrary(L"riched20.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(sameFile(moduleFileName(module), systemFolder() + L"\\riched20.dll"));
    FreeLibrary(module);
}

}  // namespace
}  // namespace support
