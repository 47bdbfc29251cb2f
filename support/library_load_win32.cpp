/*
 * Implements LibraryLoader with the Windows calls it is modelled on, each method passing its
 * arguments straight through.
 */
#include "support/library_load_win32.h"

namespace support {

// Each portable constant must equal its windows.h value or the build fails, so the flags the
// portable code passes mean what it assumes.
static_assert(kLoadWithAlteredSearchPath == LOAD_WITH_ALTERED_SEARCH_PATH);
static_assert(kLoadLibrarySearchDllLoadDir == LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
static_assert(kLoadLibrarySearchSystem32 == LOAD_LIBRARY_SEARCH_SYSTEM32);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);

// kernel32 is mapped into every process, so nothing is loaded here; the flags count as present
// only when AddDllDirectory is exported.
bool SystemLibraryLoader::SearchFlagsPresent() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel && GetProcAddress(kernel, "AddDllDirectory");
}

std::uint32_t SystemLibraryLoader::SystemDirectory(wchar_t* buffer, std::uint32_t capacity) {
    return GetSystemDirectoryW(buffer, capacity);
}

void* SystemLibraryLoader::Load(const wchar_t* path, std::uint32_t flags) {
    return LoadLibraryExW(path, nullptr, flags);
}

std::uint32_t SystemLibraryLoader::LastError() { return GetLastError(); }

}  // namespace support
