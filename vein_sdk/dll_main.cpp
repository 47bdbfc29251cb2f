// Entry point of Solmirra.dll.
#include <windows.h>

#include "vein_sdk/library_frame.h"

namespace solmirra {
namespace {
HMODULE g_module = nullptr;
bool g_terminating = false;
}  // namespace

void* libraryModule() { return g_module; }
bool processIsTerminating() { return g_terminating; }

}  // namespace solmirra

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        solmirra::g_module = instance;
        break;
    case DLL_PROCESS_DETACH:
        // With MinGW's runtime this runs before the library's static destructors; a non-null
        // `reserved` means the process is ending rather than FreeLibrary unloading us.
        solmirra::g_terminating = reserved != nullptr;
        break;
    default:
        break;
    }
    return TRUE;
}
