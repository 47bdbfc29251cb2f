// The members' system over Win32. Every call is a plain call to the imported function, so it
// goes through the DLL's import table, where a test host may stand in for the OS.
#include <windows.h>

#include "engine_adapter/adapter_system.h"

namespace haskeld {
namespace {

class Win32System final : public AdapterSystem {
public:
    void* AllocLocal(std::size_t bytes, bool zeroed) override {
        return ::LocalAlloc(zeroed ? LPTR : LMEM_FIXED, bytes);
    }
    void FreeLocal(void* block) override {
        if (block != nullptr) ::LocalFree(block);
    }

    bool SensorIoControl(void* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* bytesReturned, std::uint32_t* lastError) override {
        DWORD returned = 0;
        if (!::DeviceIoControl(handle, code, in, inSize, out, outSize, &returned, nullptr)) {
            *lastError = ::GetLastError();
            return false;
        }
        *bytesReturned = returned;
        return true;
    }

    bool QueryOsVersion(std::uint32_t* major, std::uint32_t* minor) override {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof info;  // 276 bytes
        if (!::GetVersionExW(&info)) return false;
        *major = info.dwMajorVersion;
        *minor = info.dwMinorVersion;
        return true;
    }

    SettingsStore& Settings() override { return RegistrySettings(); }
    VeinSdkCalls& VeinSdk() override { return SolmirraVeinSdk(); }

    void WriteTrace(std::uint64_t logger, std::uint8_t level, const char* text) override {
        WriteTraceMessage(logger, level, text);
    }
};

static_assert(sizeof(OSVERSIONINFOW) == 276);

// Constant-initialised: usable from the first member call, nothing to destroy at unload.
constinit Win32System g_system;

}  // namespace

AdapterSystem& CurrentSystem() { return g_system; }

}  // namespace haskeld
