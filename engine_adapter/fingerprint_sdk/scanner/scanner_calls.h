// The scan library's operations as the SDK's scanner component calls them. The Win32 shell
// fills this table with the DLL's imports; tests fill it with a fake. Results are the library's
// BOOLs (non-zero = success).
#pragma once

#include <cstdint>

namespace fpsdk {

using ScannerHandle = void*;

struct ScannerCalls {
    ScannerHandle (*openDevice)();
    ScannerHandle (*openDeviceEx)(void* openContext);
    std::int32_t (*closeDevice)(ScannerHandle handle);
    std::int32_t (*getImageSize)(ScannerHandle handle, std::uint32_t out[3]);
    std::int32_t (*getImage)(ScannerHandle handle, void* buffer, void* reserved);
    std::int32_t (*checkFrame)(ScannerHandle handle, void* reserved);
    std::int32_t (*setOptions)(ScannerHandle handle, std::uint32_t mask, std::uint32_t values);
    std::int32_t (*getDeviceParameter)(ScannerHandle handle, std::uint32_t id, std::uint32_t* value);
    std::int32_t (*setDeviceParameter)(ScannerHandle handle, std::uint32_t id, const std::uint32_t* value);
    // The library's own setter; the thread's Windows last error then reports the code.
    void (*setLastError)(std::uint32_t code);
    // The thread's Windows last error, which is where the library reports its failures.
    std::uint32_t (*lastError)();
};

// Null (the default) stands for a missing scanner: every open fails, the last error reads 0.
void SetScannerCalls(const ScannerCalls* calls);
const ScannerCalls& CurrentScannerCalls();

}  // namespace fpsdk
