// The scanner access library's operations the adapter imports, bound once in one static table
// for the fingerprint SDK's scanner side. Each entry is the imported function itself, so every
// call goes through the DLL's import table.
#pragma once

#include "platform/brivane/brivane_api.h"

namespace haskeld {

struct BrivaneBinding {
    BrivaneDeviceHandle(WINAPI* openDevice)();                                                                   // 1
    BOOL(WINAPI* closeDevice)(BrivaneDeviceHandle handle);                                                       // 2
    BOOL(WINAPI* getImageSize)(BrivaneDeviceHandle handle, std::uint32_t out[3]);                                // 3
    BOOL(WINAPI* getImage)(BrivaneDeviceHandle handle, void* buffer, void* reserved);                            // 4
    BOOL(WINAPI* checkFrame)(BrivaneDeviceHandle handle, void* reserved);                                        // 5
    BOOL(WINAPI* setOptions)(BrivaneDeviceHandle handle, std::uint32_t mask, std::uint32_t values);              // 6
    BOOL(WINAPI* setLastError)(std::uint32_t code);                                                              // 21
    BOOL(WINAPI* getDeviceParameter)(BrivaneDeviceHandle handle, std::uint32_t id, std::uint32_t* value);        // 141
    BOOL(WINAPI* setGlobalParameter)(std::uint32_t id, const char* name, std::uint64_t value);                   // 144
    BOOL(WINAPI* setDeviceParameter)(BrivaneDeviceHandle handle, std::uint32_t id, const std::uint32_t* value);  // 146
    BrivaneDeviceHandle(WINAPI* openDeviceEx)(void* openContext);                                                // 500
};

const BrivaneBinding& Brivane();

// At process attach: the SDK's scan-library global parameter goes to ordinal 144, its busy
// event to ResetEvent/SetEvent.
void InstallSdkPlatformHooks();

}  // namespace haskeld
