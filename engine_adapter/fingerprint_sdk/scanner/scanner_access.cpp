/*
 * Implements the built-in scanner-access table as a heap device object that keeps the frame size,
 * option bits, detection level and post-processing settings, and reaches the scan library only
 * through the swappable ScannerCalls table. Open, capture and frame check each open the library
 * device and close it again before returning, so the handle never outlives one call. ScannerOpen
 * has to succeed first: it learns the frame size and makes the work buffer that capture depends
 * on. Properties only change fields; they reach the device when a capture or frame check writes
 * them. Library failures are read from the thread's last error and mapped to the SDK's 202 to 209
 * codes.
 */
#include "engine_adapter/fingerprint_sdk/scanner/scanner_access.h"

#include <new>

#include "engine_adapter/fingerprint_sdk/scanner/frame_postprocess.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {
namespace {

// Scan library last errors the SDK tells apart.
constexpr std::uint32_t kErrorEmpty = 4306;
constexpr std::uint32_t kErrorNotSupported = 50;
constexpr std::uint32_t kScanErrorNoFinger = 0x20000001;
constexpr std::uint32_t kScanErrorFakeFinger = 0x20000002;
constexpr std::uint32_t kScanErrorUnsupported = 0x20000004;
constexpr std::uint32_t kScanErrorCode5 = 0x20000005;
constexpr std::uint32_t kScanErrorCode12 = 0x20000012;

// Without registered calls there is no scanner: opens fail and nothing else is reached.
ScannerHandle NoDevice() { return nullptr; }
ScannerHandle NoDeviceEx(void*) { return nullptr; }
std::int32_t NoCall(ScannerHandle) { return 0; }
std::int32_t NoSize(ScannerHandle, std::uint32_t*) { return 0; }
std::int32_t NoBuffer(ScannerHandle, void*, void*) { return 0; }
std::int32_t NoReserved(ScannerHandle, void*) { return 0; }
std::int32_t NoOptions(ScannerHandle, std::uint32_t, std::uint32_t) { return 0; }
std::int32_t NoGet(ScannerHandle, std::uint32_t, std::uint32_t*) { return 0; }
std::int32_t NoSet(ScannerHandle, std::uint32_t, const std::uint32_t*) { return 0; }
void NoSetLastError(std::uint32_t) {}
std::uint32_t NoLastError() { return 0; }

const ScannerCalls kNoScanner = {NoDevice,  NoDeviceEx, NoCall, NoSize,         NoBuffer,   NoReserved,
                                 NoOptions, NoGet,      NoSet,  NoSetLastError, NoLastError};
// Process-wide, not per device; it starts at the empty table so CurrentScannerCalls never
// dereferences null.
const ScannerCalls* g_calls = &kNoScanner;

// Goes through uintptr_t so the 64-bit parameter also converts where pointers are 32 bits; there
// the high bits are dropped.
void* AsPointer(std::uint64_t context) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(context)); }

// Opens with the context when there is one; false (and the handle null) on failure.
bool OpenScanner(ScannerDevice& device, void* openContext) {
    const ScannerCalls& scan = CurrentScannerCalls();
    // A null context picks openDevice, so a context of 0 and no context behave the same.
    device.handle = openContext ? scan.openDeviceEx(openContext) : scan.openDevice();
    return device.handle != nullptr;
}

void CloseScanner(ScannerDevice& device) {
    // The handle is nulled after closing so no stale handle stays in the device between
    // operations.
    CurrentScannerCalls().closeDevice(device.handle);
    device.handle = nullptr;
}

// A new work buffer for the stored size; false when it is too large or not to be had.
bool MakeWorkBuffer(ScannerDevice& device) {
    // The size is compared in 64 bits before it is narrowed into workSize, so a value above
    // kLargestWorkBuffer fails instead of being cut.
    const std::uint64_t size = BufferSize(device.width, device.height);
    if (size > kLargestWorkBuffer) return false;
    device.workSize = static_cast<std::uint32_t>(size);
    device.workBuffer = static_cast<std::uint8_t*>(SdkAlloc(device.workSize));
    return device.workBuffer != nullptr;
}

void FreeWorkBuffer(ScannerDevice& device) {
    SdkFree(device.workBuffer);
    device.workBuffer = nullptr;
    device.workSize = 0;
}

// Resets the device to `size` (width, height, bytes) with a fresh work buffer; the device is
// initialised only when the buffer was made.
bool AdoptFrameSize(ScannerDevice& device, const std::uint32_t size[3]) {
    // Freeing must come first, since the reset overwrites workBuffer with null. The reset also
    // returns options, detection level, post-processing settings and openContext to their
    // defaults, so a size change discards earlier property settings.
    FreeWorkBuffer(device);
    ResetScannerDevice(device);
    device.width = size[0];
    device.height = size[1];
    device.imageBytes = size[2];
    // On failure the new width, height and imageBytes are already stored but initialised stays 0,
    // so ScannerCapture refuses until a later open succeeds.
    if (!MakeWorkBuffer(device)) return false;
    device.initialised = 1;
    return true;
}

// The capture's two option writes: bit 0 on its own, then the other bits of the mask.
SdkResult WriteCaptureOptions(ScannerDevice& d) {
    const ScannerCalls& scan = CurrentScannerCalls();
    // Detection is wanted when bit 0 is both set and selected in the mask, or whenever mqrv is on.
    // Example: detectionLevel 5 with mqrv on gives 5 + 8 = 13; level 0 with mqrv on gives 8.
    const bool wanted = ((d.optionValues & d.optionMask & kOptionLiveFinger) != 0) || d.mqrvOn;
    std::uint32_t value = wanted ? d.detectionLevel + (d.mqrvOn ? kMqrvDetectionFlag : 0) : 0;
    // The level goes to device parameter 2 before bit 0 is switched on; with no level, bit 0 is
    // written cleared explicitly instead of being left as the device has it.
    if (value != 0) {
        if (!scan.setDeviceParameter(d.handle, kDetectionParameter, &value)) return ErrorFromLastError(&d);
        if (!scan.setOptions(d.handle, kOptionLiveFinger, kOptionLiveFinger)) return ErrorFromLastError(&d);
    } else if (!scan.setOptions(d.handle, kOptionLiveFinger, 0)) {
        return ErrorFromLastError(&d);
    }
    // Bit 0 is left out of the second write so it keeps the value just set; the write is skipped
    // when the mask selects nothing else. With the default mask only bit 21 goes out.
    const std::uint32_t otherBits = d.optionMask & ~kOptionLiveFinger;
    if (otherBits != 0 && !scan.setOptions(d.handle, otherBits, d.optionValues & ~kOptionLiveFinger)) {
        return ErrorFromLastError(&d);
    }
    return kSdkOk;
}

SdkResult CaptureOpened(ScannerDevice& d, std::uint8_t* image) {
    const ScannerCalls& scan = CurrentScannerCalls();
    SdkResult result = WriteCaptureOptions(d);
    if (result != kSdkOk) return result;
    // Cleared so property 4 reads 0 after a successful capture; ErrorFromLastError stores it again
    // on a failure.
    d.lastError = 0;
    if (!scan.getImage(d.handle, image, nullptr)) return ErrorFromLastError(&d);
    // Post-processing works in place on the captured frame and uses the width x height work
    // buffer, which is why ScannerCapture demands width x height bytes of capacity when it is on.
    if (d.postProcessingOn &&
        !PostProcessFrame(image, d.width, d.height, image, static_cast<std::int32_t>(d.postProcessingLevel),
                          d.workBuffer, d.workSize)) {
        // A post-processing failure with no library error pending is reported as an empty scanner
        // (204).
        return scan.lastError() != 0 ? ErrorFromLastError(&d) : kSdkScannerEmpty;
    }
    // Only at internal level 5 (external 3) with bit 0 set is device parameter 6 read. A count
    // above parameter6Limit (3 by default) turns a good capture into a fake-finger result; a
    // failed read is ignored and the capture stands.
    if (d.detectionLevel == 5 && (d.optionValues & kOptionLiveFinger)) {
        std::uint32_t count = 0;
        if (scan.getDeviceParameter(d.handle, kFakeCountParameter, &count) && count > d.parameter6Limit) {
            return kSdkScannerFakeFinger;
        }
    }
    return kSdkOk;
}

SdkResult CheckFrameOpened(ScannerDevice& d) {
    const ScannerCalls& scan = CurrentScannerCalls();
    // A device whose open never succeeded skips these writes and checks the frame with whatever
    // options the library already has.
    if (d.initialised && (d.optionValues || d.optionMask)) {
        // Unlike the capture, this is a single write with bit 0 always in the mask, and bit 0 is
        // set only when a level or the mqrv flag went to parameter 2. Example: bit 0 clear and
        // mqrv off give level 0, so bit 0 is written cleared.
        const std::uint32_t mask = d.optionMask | kOptionLiveFinger;
        std::uint32_t level = (d.optionValues & kOptionLiveFinger) ? d.detectionLevel : 0;
        if (d.mqrvOn) level += kMqrvDetectionFlag;
        std::uint32_t values = d.optionValues & ~kOptionLiveFinger;
        if (level != 0) {
            if (!scan.setDeviceParameter(d.handle, kDetectionParameter, &level)) return ErrorFromLastError(&d);
            values |= kOptionLiveFinger;
        }
        if (!scan.setOptions(d.handle, mask, values)) return ErrorFromLastError(&d);
    }
    d.lastError = 0;
    return scan.checkFrame(d.handle, nullptr) ? kSdkOk : ErrorFromLastError(&d);
}

}  // namespace

// Null restores the empty table; only the pointer is stored, so the table must outlive its use.
void SetScannerCalls(const ScannerCalls* calls) { g_calls = calls ? calls : &kNoScanner; }
const ScannerCalls& CurrentScannerCalls() { return *g_calls; }

// By value: the fields' own sizes decide, whatever the pointer width.
void ResetScannerDevice(ScannerDevice& device) { device = ScannerDevice{}; }

// External 1 maps to 1 and 3 to 5, anything else to 0; ExternalDetectionLevel inverts this, so an
// internal level other than 1 or 5 reads back as 0.
std::uint32_t InternalDetectionLevel(std::uint32_t external) { return external == 1 ? 1 : external == 3 ? 5 : 0; }

std::uint32_t ExternalDetectionLevel(std::uint32_t internal) { return internal == 1 ? 1 : internal == 5 ? 3 : 0; }

SdkResult ErrorFromLastError(ScannerDevice* device) {
    // Read first, before any other call can overwrite the thread's last error; a null device maps
    // the code without storing it.
    const std::uint32_t code = CurrentScannerCalls().lastError();
    if (device) device->lastError = code;
    switch (code) {
    case kErrorEmpty:
    case kScanErrorNoFinger:
        return kSdkScannerEmpty;
    case kScanErrorFakeFinger:
        return kSdkScannerFakeFinger;
    case kErrorNotSupported:
    case kScanErrorUnsupported:
        return kSdkScannerNotSupported;
    case kScanErrorCode5:
        return kSdkScannerError5;
    case kScanErrorCode12:
        return kSdkScannerError12;
    // Any other code, 0 included, becomes the generic call failure 203.
    default:
        return kSdkScannerCallFailed;
    }
}

// With nothrow new an allocation failure yields null, which InstallScannerAccess turns into
// out-of-memory.
ScannerDevice* ScannerCreate() { return new (std::nothrow) ScannerDevice{}; }

SdkResult ScannerOpen(ScannerDevice* device, std::uint32_t mode, std::uint64_t openContext) {
    if (!device) return kSdkBadArgument;
    ScannerDevice& d = *device;
    void* context = AsPointer(openContext);
    if (!OpenScanner(d, context)) return kSdkScannerOpenFailed;
    // getImageSize fills width, height and image bytes in that order, matching size[0], size[1]
    // and size[2] in AdoptFrameSize.
    std::uint32_t size[3] = {};
    const bool sized = CurrentScannerCalls().getImageSize(d.handle, size) != 0;
    // The last error is the size query's; the close must not come first.
    const SdkResult sizeError = sized ? kSdkOk : ErrorFromLastError(&d);
    // The handle is closed straight after the size query; this open only learns the frame size.
    CloseScanner(d);
    if (!sized) return sizeError;

    SdkResult result = kSdkOk;
    // On the first open the device takes the size whatever the mode. If that fails, width and
    // height already match, so the check below sees no change and out-of-memory stands.
    if (!d.initialised && !AdoptFrameSize(d, size)) result = kSdkOutOfMemory;
    // Only width and height are compared. Example: device at 400x500, scanner now 416x500: mode 1
    // resets the device to the new size, while mode 0 keeps the old one and returns 208.
    const bool changed = size[0] != d.width || size[1] != d.height;
    if (changed && mode != 0) {
        if (!AdoptFrameSize(d, size)) result = kSdkOutOfMemory;
    } else if (changed) {
        result = kSdkScannerFrameSizeChanged;
    }
    // Stored after any reset, which would clear it, so later captures and frame checks reopen with
    // the same context.
    d.openContext = context;
    return result;
}

SdkResult ScannerRelease(ScannerDevice* device) {
    if (!device) return kSdkBadArgument;
    // Only the context is dropped; size, buffer and properties stay, and a later capture reopens
    // without a context.
    device->openContext = nullptr;
    return kSdkOk;
}

SdkResult ScannerGetProperty(ScannerDevice* device, std::uint32_t id, std::uint32_t* value) {
    if (!device || !value) return kSdkBadArgument;
    const ScannerDevice& d = *device;
    switch (id) {
    case 1:
        *value = d.width;
        return kSdkOk;
    case 2:
        *value = d.height;
        return kSdkOk;
    case 3:
        *value = d.imageBytes;
        return kSdkOk;
    case 4:
        *value = d.lastError;
        return kSdkOk;
    case 5:
        *value = 1;
        return kSdkOk;
    case 6:
        *value = d.optionValues & kOptionLiveFinger;
        return kSdkOk;
    case 7:
        *value = ExternalDetectionLevel(d.detectionLevel);
        return kSdkOk;
    case 8:
        *value = d.postProcessingOn;
        return kSdkOk;
    case 9:
        *value = d.postProcessingLevel;
        return kSdkOk;
    case 10:
        *value = d.property10;
        return kSdkOk;
    case 11:
        *value = d.mqrvOn;
        return kSdkOk;
    case 12:
        *value = (d.optionValues & kOptionBit21) ? 0 : 1;
        return kSdkOk;
    default:
        return kSdkBadArgument;
    }
}

SdkResult ScannerSetProperty(ScannerDevice* device, std::uint32_t id, std::uint32_t value) {
    if (!device) return kSdkBadArgument;
    ScannerDevice& d = *device;
    switch (id) {
    // Switching on keeps an existing level and otherwise picks level 1; switching off also drops
    // the level and takes bit 0 out of the mask, so captures stop asking for detection unless mqrv
    // is on.
    case 6:
        if (value != 0) {
            d.optionMask |= kOptionLiveFinger;
            d.optionValues |= kOptionLiveFinger;
            if (d.detectionLevel == 0) d.detectionLevel = 1;
        } else {
            d.optionMask &= ~kOptionLiveFinger;
            d.optionValues &= ~kOptionLiveFinger;
            d.detectionLevel = 0;
        }
        return kSdkOk;
    case 7:
        // Only external levels 1 and 3 are accepted, and setting either switches detection on.
        // Example: value 3 stores internal 5, which enables the fake-count check after a capture.
        if (value != 1 && value != 3) return kSdkBadArgument;
        d.optionMask |= kOptionLiveFinger;
        d.optionValues |= kOptionLiveFinger;
        d.detectionLevel = InternalDetectionLevel(value);
        return kSdkOk;
    case 8:
        d.postProcessingOn = value != 0;
        return kSdkOk;
    case 9:
        // Levels 0 to 9; the level reaches PostProcessFrame as a signed int.
        if (value > 9) return kSdkBadArgument;
        d.postProcessingLevel = value;
        return kSdkOk;
    case 10:
        if (value > 2) return kSdkBadArgument;
        d.property10 = value;
        return kSdkOk;
    case 11:
        d.mqrvOn = value != 0;
        return kSdkOk;
    case 12:
        // Inverse of the getter: 1 clears bit 21 and 0 sets it; either way bit 21 enters the mask,
        // so the next capture writes it.
        if (value != 0) {
            d.optionValues &= ~kOptionBit21;
        } else {
            d.optionValues |= kOptionBit21;
        }
        d.optionMask |= kOptionBit21;
        return kSdkOk;
    default:
        return kSdkBadArgument;  // 1..5 are read-only
    }
}

SdkResult ScannerCapture(ScannerDevice* device, std::uint8_t* image, std::uint32_t capacity) {
    if (!device || !image) return kSdkBadArgument;
    ScannerDevice& d = *device;
    // The size the scanner writes is only known once the device was opened.
    if (!d.initialised) return kSdkBadArgument;
    // A 64-bit product, so width x height cannot wrap before it is compared with capacity.
    const std::uint64_t frame = static_cast<std::uint64_t>(d.width) * d.height;
    if (capacity < d.imageBytes || (d.postProcessingOn && capacity < frame)) return kSdkBadArgument;
    // Reuses the context ScannerOpen saved; the handle is closed whatever the capture returned.
    if (!OpenScanner(d, d.openContext)) return kSdkScannerOpenFailed;
    const SdkResult result = CaptureOpened(d, image);
    CloseScanner(d);
    return result;
}

SdkResult ScannerCheckFrame(ScannerDevice* device) {
    if (!device) return kSdkBadArgument;
    ScannerDevice& d = *device;
    if (!OpenScanner(d, d.openContext)) return kSdkScannerOpenFailed;
    const SdkResult result = CheckFrameOpened(d);
    CloseScanner(d);
    return result;
}

void ScannerDestroy(ScannerDevice** device) {
    // Takes the caller's pointer by address and nulls it, so a second destroy does nothing.
    if (!device || !*device) return;
    // The work buffer came from SdkAlloc and goes back through SdkFree before the device is
    // deleted.
    FreeWorkBuffer(**device);
    delete *device;
    *device = nullptr;
}

// The table the parameter code calls: create, open, release, property get and set, and destroy are
// reached through it from sdk_parameters.cpp.
const ScannerAccessTable kBuiltInScannerAccessTable = {
    ScannerCreate,      ScannerOpen,    ScannerRelease,    ScannerGetProperty,
    ScannerSetProperty, ScannerCapture, ScannerCheckFrame, ScannerDestroy,
};

void InstallScannerAccessComponent(const ScannerCalls* calls) {
    SetScannerCalls(calls);
    // Null calls withdraw the built-in table as well, so parameter 4 cannot install access to an
    // empty scanner.
    SetBuiltInScannerAccess(calls ? &kBuiltInScannerAccessTable : nullptr);
}

}  // namespace fpsdk
