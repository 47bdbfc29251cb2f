// The SDK's headers before <windows.h>, whose `far` macro would rename one of their fields.
#include "engine_adapter/fingerprint_sdk/scanner/scanner_access.h"

#include "engine_adapter/brivane_binding_win32.h"
#include "engine_adapter/scanner_calls_win32.h"

namespace haskeld {
namespace {

fpsdk::ScannerHandle OpenDevice() { return Brivane().openDevice(); }
fpsdk::ScannerHandle OpenDeviceEx(void* context) { return Brivane().openDeviceEx(context); }
std::int32_t CloseDevice(fpsdk::ScannerHandle h) { return Brivane().closeDevice(h); }
std::int32_t GetImageSize(fpsdk::ScannerHandle h, std::uint32_t out[3]) { return Brivane().getImageSize(h, out); }
std::int32_t GetImage(fpsdk::ScannerHandle h, void* buffer, void* reserved) {
    return Brivane().getImage(h, buffer, reserved);
}
std::int32_t CheckFrame(fpsdk::ScannerHandle h, void* reserved) { return Brivane().checkFrame(h, reserved); }
std::int32_t SetOptions(fpsdk::ScannerHandle h, std::uint32_t mask, std::uint32_t values) {
    return Brivane().setOptions(h, mask, values);
}
std::int32_t GetDeviceParameter(fpsdk::ScannerHandle h, std::uint32_t id, std::uint32_t* value) {
    return Brivane().getDeviceParameter(h, id, value);
}
std::int32_t SetDeviceParameter(fpsdk::ScannerHandle h, std::uint32_t id, const std::uint32_t* value) {
    return Brivane().setDeviceParameter(h, id, value);
}
void SetScanLastError(std::uint32_t code) { Brivane().setLastError(code); }
// The library reports through the thread's Windows last error.
std::uint32_t WindowsLastError() { return ::GetLastError(); }

const fpsdk::ScannerCalls kScannerCalls = {
    OpenDevice, OpenDeviceEx,       CloseDevice,        GetImageSize,     GetImage,         CheckFrame,
    SetOptions, GetDeviceParameter, SetDeviceParameter, SetScanLastError, WindowsLastError,
};

}  // namespace

void InstallSdkScannerCalls() { fpsdk::InstallScannerAccessComponent(&kScannerCalls); }

}  // namespace haskeld
