// The system's loader behind support/library_load.h. Windows-only.
#pragma once

#include <windows.h>

#include "support/library_load.h"

namespace support {

// Holds no state, so the helpers below construct one per call.
class SystemLibraryLoader : public LibraryLoader {
public:
    bool SearchFlagsPresent() override;
    std::uint32_t SystemDirectory(wchar_t* buffer, std::uint32_t capacity) override;
    void* Load(const wchar_t* path, std::uint32_t flags) override;
    std::uint32_t LastError() override;
};

// Calls the two-argument LoadSystemLibrary of library_load.h and casts its void* result back to
// HMODULE; a null result stays null.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
    SystemLibraryLoader loader;
    return static_cast<HMODULE>(LoadSystemLibrary(loader, name));
}

inline HMODULE LoadLibraryAtPath(const wchar_t* path) {
    SystemLibraryLoader loader;
    return static_cast<HMODULE>(LoadLibraryAtPath(loader, path));
}

}  // namespace support
