// The SDK's headers before <windows.h>, whose `far` macro would rename one of their fields.
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

#include "engine_adapter/brivane_binding_win32.h"

namespace haskeld {

// External linkage keeps the table, and with it every import it names, in the DLL.
extern const BrivaneBinding g_brivane;
constinit const BrivaneBinding g_brivane = {
    BrivaneOpenDevice,         BrivaneCloseDevice,        BrivaneGetImageSize, BrivaneGetImage,
    BrivaneCheckFrame,         BrivaneSetOptions,         BrivaneSetLastError, BrivaneGetDeviceParameter,
    BrivaneSetGlobalParameter, BrivaneSetDeviceParameter, BrivaneOpenDeviceEx,
};

const BrivaneBinding& Brivane() { return g_brivane; }

namespace {

std::int32_t SetScanGlobalParameter(std::uint32_t id, const char* name, std::uint64_t value) {
    return Brivane().setGlobalParameter(id, name, value);
}

void ResetBusyEvent(void* event) { ::ResetEvent(event); }
void SetBusyEvent(void* event) { ::SetEvent(event); }

}  // namespace

void InstallSdkPlatformHooks() {
    fpsdk::SetScanLibraryGlobalParameter(SetScanGlobalParameter);
    fpsdk::SetBusyEventHooks({ResetBusyEvent, SetBusyEvent});
}

}  // namespace haskeld
