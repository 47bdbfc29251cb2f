// A DLL that calls, through its own imports, everything the simulated operating system
// replaces, so that the replacement is shown on a module whose calls the tests control.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "platform/brivane/brivane_api.h"

extern "C" {

BOOL WINAPI ProbeDeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                                 DWORD* returned) {
    return DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr);
}

// The version as the module sees it, or 0 with the last error when the call fails.
DWORD WINAPI ProbeVersion(DWORD* major, DWORD* minor) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return 0;
    *major = info.dwMajorVersion;
    *minor = info.dwMinorVersion;
    return 1;
}

void* WINAPI ProbeLocalAlloc(SIZE_T bytes) { return LocalAlloc(LMEM_FIXED, bytes); }
void* WINAPI ProbeLocalFree(void* block) { return LocalFree(block); }

// volatile keeps the compiler from pairing the calls away.
void* WINAPI ProbeMalloc(std::size_t bytes) {
    void* volatile p = std::malloc(bytes);
    return p;
}
void* WINAPI ProbeCalloc(std::size_t count, std::size_t bytes) {
    void* volatile p = std::calloc(count, bytes);
    return p;
}
void* WINAPI ProbeRealloc(void* old, std::size_t bytes) {
    void* volatile p = std::realloc(old, bytes);
    return p;
}
void WINAPI ProbeFree(void* p) { std::free(p); }

FARPROC WINAPI ProbeGetProcAddress(HMODULE module, DWORD ordinal) {
    return GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

// An import by ordinal, for the import-table reader.
std::uint32_t WINAPI ProbeScannerLastError() { return BrivaneGetLastError(); }

// Exported by ordinal only.
int WINAPI ProbeUnnamed() { return 7; }

}  // extern "C"
