// The scanner access library's operations as its callers import them (by ordinal).
// Windows-only: the deliverables' shells include this; portable code reaches the scanner
// through seams of its own.
#pragma once

#include <windows.h>

#include <cstdint>

// Opaque handle returned by BrivaneOpenDevice and BrivaneOpenDeviceEx and taken by the per-device
// calls.
typedef void* BrivaneDeviceHandle;

extern "C" {
// The trailing number on each declaration is the ordinal that callers import it by.
BrivaneDeviceHandle WINAPI BrivaneOpenDevice(void);                                                               // 1
BOOL WINAPI BrivaneCloseDevice(BrivaneDeviceHandle handle);                                                       // 2
// Fills an array of three 32-bit values.
BOOL WINAPI BrivaneGetImageSize(BrivaneDeviceHandle handle, std::uint32_t out[3]);                                // 3
BOOL WINAPI BrivaneGetImage(BrivaneDeviceHandle handle, void* buffer, void* reserved);                            // 4
BOOL WINAPI BrivaneCheckFrame(BrivaneDeviceHandle handle, void* reserved);                                        // 5
BOOL WINAPI BrivaneSetOptions(BrivaneDeviceHandle handle, std::uint32_t mask, std::uint32_t values);              // 6
BOOL WINAPI BrivaneGetOptions(BrivaneDeviceHandle handle, std::uint32_t* options);                                // 7
// Fills a 16-byte record.
BOOL WINAPI BrivaneGetDeviceInfo(BrivaneDeviceHandle handle, std::uint8_t record[16]);                            // 19
// Takes no device handle, so the code it reads is not tied to one device; the same holds for
// BrivaneSetLastError.
std::uint32_t WINAPI BrivaneGetLastError(void);                                                                   // 20
BOOL WINAPI BrivaneSetLastError(std::uint32_t code);                                                              // 21
BOOL WINAPI BrivaneGetDeviceParameter(BrivaneDeviceHandle handle, std::uint32_t id, std::uint32_t* value);        // 141
// Global parameters take no device handle. Setting one passes a name and a 64-bit value, while
// BrivaneGetGlobalParameter reads back a double.
BOOL WINAPI BrivaneSetGlobalParameter(std::uint32_t id, const char* name, std::uint64_t value);                   // 144
BOOL WINAPI BrivaneGetGlobalParameter(std::uint32_t id, double* value);                                           // 145
// The value is passed through a pointer to const, unlike the getter's output pointer.
BOOL WINAPI BrivaneSetDeviceParameter(BrivaneDeviceHandle handle, std::uint32_t id, const std::uint32_t* value);  // 146
BrivaneDeviceHandle WINAPI BrivaneOpenDeviceEx(void* openContext);                                                // 500
}
