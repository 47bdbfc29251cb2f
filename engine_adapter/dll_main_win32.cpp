// Entry point of Haskeld.dll: the trace provider, the SDK's platform hooks and its scanner
// calls, nothing more.
#include <windows.h>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/brivane_binding_win32.h"
#include "engine_adapter/scanner_calls_win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        haskeld::InstallSdkPlatformHooks();
        haskeld::InstallSdkScannerCalls();
        haskeld::RegisterTraceProvider();
        break;
    case DLL_PROCESS_DETACH:
        haskeld::UnregisterTraceProvider();
        break;
    default:
        break;
    }
    return TRUE;
}
