// Loading a DLL from a known folder only, never through the search by bare name, also where
// the loader lacks the LOAD_LIBRARY_SEARCH_* flags (Windows Vista and 7 without the update
// that adds AddDllDirectory refuse them with ERROR_INVALID_PARAMETER). Portable: the loader is
// reached through LibraryLoader; library_load_win32.h has the system's own.
#pragma once

#include <cstdint>
#include <string>

namespace support {

// LoadLibraryExW's flags and the loader's refusal, as the system defines them.
inline constexpr std::uint32_t kLoadWithAlteredSearchPath = 0x00000008;
inline constexpr std::uint32_t kLoadLibrarySearchDllLoadDir = 0x00000100;
inline constexpr std::uint32_t kLoadLibrarySearchSystem32 = 0x00000800;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;

// What the choice needs of the system.
class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Whether kernel32 exports AddDllDirectory, which comes with the LOAD_LIBRARY_SEARCH_* flags.
    virtual bool SearchFlagsPresent() = 0;
    // As GetSystemDirectoryW: the length written (without the terminator), the capacity needed
    // (with it) when `capacity` is short, 0 on failure.
    virtual std::uint32_t SystemDirectory(wchar_t* buffer, std::uint32_t capacity) = 0;
    // As LoadLibraryExW(path, nullptr, flags).
    virtual void* Load(const wchar_t* path, std::uint32_t flags) = 0;
    // The last error of the calls above.
    virtual std::uint32_t LastError() = 0;
};

// The full path of `name` in the system folder; false when the folder cannot be read.
bool SystemLibraryPath(LibraryLoader& loader, const wchar_t* name, std::wstring& path);

// A DLL of the system folder, by its file name: searched in that folder alone where the loader
// has the flags, else loaded from the folder's full path. Null when it cannot be loaded (or the
// folder not read).
void* LoadSystemLibrary(LibraryLoader& loader, const wchar_t* name);

// A DLL at a full path, its own dependencies looked for beside it and in the system folder
// (or, without the flags, from its folder first in the system's order).
void* LoadLibraryAtPath(LibraryLoader& loader, const wchar_t* path);

}  // namespace support
