// The SDK's own scanner access: a device object over the scan library, behind the table that
// SDK parameter 4 installs. Each operation opens the scanner and closes it again.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/scanner/scanner_calls.h"
#include "engine_adapter/fingerprint_sdk/sdk_result.h"

namespace fpsdk {

inline constexpr std::uint32_t kOptionLiveFinger = 0x1;  // option bit 0
inline constexpr std::uint32_t kOptionBit21 = 0x200000;  // property 12
inline constexpr std::uint32_t kMqrvDetectionFlag = 8;   // added to the detection value
inline constexpr std::uint32_t kDetectionParameter = 2;  // device parameter of that value
inline constexpr std::uint32_t kFakeCountParameter = 6;  // read after a level-5 capture
inline constexpr std::uint32_t kLargestWorkBuffer = 0x80000000u;

struct ScannerDevice {
    std::uint32_t initialised = 0;   // the frame size is known and the work buffer made
    ScannerHandle handle = nullptr;  // only during one operation
    std::uint32_t optionValues = kOptionBit21;
    std::uint32_t optionMask = kOptionBit21;
    std::uint32_t lastError = 0;  // Windows last error of the latest failed scan call
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t imageBytes = 0;
    void* openContext = nullptr;
    std::uint32_t detectionLevel = 0;  // internal form: 0, 1 or 5
    std::uint32_t parameter6Limit = 3;
    std::uint32_t property10 = 1;
    std::uint8_t* workBuffer = nullptr;  // SdkAlloc, BufferSize(width, height) bytes
    std::uint32_t workSize = 0;
    std::uint32_t postProcessingOn = 0;     // property 8
    std::uint32_t postProcessingLevel = 7;  // property 9
    std::uint32_t mqrvOn = 0;               // property 11
};

// Every field to its default. The work buffer is not freed: callers free it first.
void ResetScannerDevice(ScannerDevice& device);

// The two-row map between the detection level the properties show and the one the device uses.
std::uint32_t InternalDetectionLevel(std::uint32_t external);
std::uint32_t ExternalDetectionLevel(std::uint32_t internal);

// Stores the thread's Windows last error in the device and maps it to an SDK result.
SdkResult ErrorFromLastError(ScannerDevice* device);

ScannerDevice* ScannerCreate();
// Mode 1 adopts a changed frame size (resetting the device), mode 0 refuses it with 208.
SdkResult ScannerOpen(ScannerDevice* device, std::uint32_t mode, std::uint64_t openContext);
SdkResult ScannerRelease(ScannerDevice* device);
SdkResult ScannerGetProperty(ScannerDevice* device, std::uint32_t id, std::uint32_t* value);
SdkResult ScannerSetProperty(ScannerDevice* device, std::uint32_t id, std::uint32_t value);
// `capacity` bytes at `image`: at least the device's image bytes, and its width x height when
// post-processing is on.
SdkResult ScannerCapture(ScannerDevice* device, std::uint8_t* image, std::uint32_t capacity);
SdkResult ScannerCheckFrame(ScannerDevice* device);
void ScannerDestroy(ScannerDevice** device);

extern const ScannerAccessTable kBuiltInScannerAccessTable;

// The scanner calls and the table SDK parameter 4 installs; a null `calls` takes both away.
void InstallScannerAccessComponent(const ScannerCalls* calls);

}  // namespace fpsdk
