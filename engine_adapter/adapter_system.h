// What the engine members need of the operating system, as one seam: local memory that crosses
// to the service, the sensor driver, the OS version, the registry, the vein SDK and the trace
// writer. The DLL's shell answers over Win32; native tests answer with fakes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/engine_settings.h"
#include "engine_adapter/trace_gate.h"
#include "engine_adapter/vein_sdk_calls.h"

namespace haskeld {

class AdapterSystem : public TraceWriter {
public:
    // LocalAlloc(LMEM_FIXED) or, zeroed, LocalAlloc(LPTR); null on failure.
    virtual void* AllocLocal(std::size_t bytes, bool zeroed) = 0;
    // LocalFree; null is allowed.
    virtual void FreeLocal(void* block) = 0;

    // One synchronous DeviceIoControl on the sensor handle. On failure *lastError receives
    // GetLastError and *bytesReturned is left alone.
    virtual bool SensorIoControl(void* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                                 std::uint32_t outSize, std::uint32_t* bytesReturned, std::uint32_t* lastError) = 0;

    // GetVersionExW with the 276-byte record; false when it fails.
    virtual bool QueryOsVersion(std::uint32_t* major, std::uint32_t* minor) = 0;

    virtual SettingsStore& Settings() = 0;
    virtual VeinSdkCalls& VeinSdk() = 0;

    // WriteTrace (from TraceWriter) writes one message to the attached logger; called only
    // through the trace gate.

protected:
    ~AdapterSystem() = default;
};

// The process's one system. Defined by whoever links the members: the DLL's shell, or a test
// program with its fake.
AdapterSystem& CurrentSystem();

#if defined(_WIN32)
// The shell's Win32 parts that the system hands out.
SettingsStore& RegistrySettings();
VeinSdkCalls& SolmirraVeinSdk();

// The event-trace provider: registered at process attach, unregistered at process detach.
void RegisterTraceProvider();
void UnregisterTraceProvider();
void WriteTraceMessage(std::uint64_t logger, std::uint8_t level, const char* text);
#endif

}  // namespace haskeld
