// Binding a loaded DLL's exports by ordinal or by name, as the system's callers do.
// Windows-only; for tests and tools.
#pragma once

#include <windows.h>

namespace support {

template <typename Fn>
Fn bindOrdinal(HMODULE module, int ordinal) {
    // Through a plain function pointer type: FARPROC's signature says nothing of the target's.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
}

template <typename Fn>
Fn bindName(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace support
