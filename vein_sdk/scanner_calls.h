// The scanner library operations a capture uses, as a table: the DLL fills it with the
// functions it imports from the scanner library; native tests fill it with a recording fake.
#pragma once

#include <cstdint>

namespace solmirra {

using BrivaneDeviceHandle = void*;

struct ScannerCalls {
    // Results are BOOL: non-zero means success.
    int (*getImageSize)(BrivaneDeviceHandle handle, std::uint32_t sizeRecord[3]);
    int (*getImage)(BrivaneDeviceHandle handle, std::uint8_t* buffer, void* reserved);
    int (*setOptions)(BrivaneDeviceHandle handle, std::uint32_t mask, std::uint32_t values);
    int (*getOptions)(BrivaneDeviceHandle handle, std::uint32_t* options);
    int (*getDeviceInfo)(BrivaneDeviceHandle handle, std::uint8_t record[16]);
    std::uint32_t (*getLastError)();
    void (*setLastError)(std::uint32_t code);
};

// The vein capture option.
inline constexpr std::uint32_t kVeinCaptureOption = 0x800000;

}  // namespace solmirra
