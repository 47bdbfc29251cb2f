// A DLL that registers an event-trace provider at process attach and unregisters it at
// detach, as a provider does, so that the simulated tracing is shown on a module whose calls
// the tests control.
#include <windows.h>
#include <wmistr.h>
#include <evntrace.h>

#include <cstring>

namespace {

// {6B0E5C1D-2F3A-4B5C-8D9E-0F1A2B3C4D5E}
constexpr GUID kProbeGuid = {0x6B0E5C1D, 0x2F3A, 0x4B5C, {0x8D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};

TRACEHANDLE g_registration = 0;
TRACEHANDLE g_logger = 0;
UCHAR g_level = 0;
ULONG g_flags = 0;

ULONG WINAPI Callback(WMIDPREQUESTCODE request, PVOID, ULONG*, PVOID buffer) {
    if (request == WMI_ENABLE_EVENTS) {
        g_logger = GetTraceLoggerHandle(buffer);
        g_level = GetTraceEnableLevel(g_logger);
        g_flags = GetTraceEnableFlags(g_logger);
        return ERROR_SUCCESS;
    }
    if (request == WMI_DISABLE_EVENTS) {
        g_logger = 0;
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace

extern "C" {

// The handle the registration gave, 0 when it was refused.
TRACEHANDLE WINAPI ProbeRegistration() { return g_registration; }

// What the last enable request said: the logger (0 when disabled), its level and flags.
void WINAPI ProbeEnabled(TRACEHANDLE* logger, UCHAR* level, ULONG* flags) {
    *logger = g_logger;
    *level = g_level;
    *flags = g_flags;
}

// One message with the text and a 4-byte number as its arguments, when a logger is attached.
ULONG WINAPI ProbeTrace(const char* text, ULONG number) {
    if (g_logger == 0) return ERROR_INVALID_HANDLE;
    return TraceMessage(g_logger, TRACE_MESSAGE_GUID, &kProbeGuid, 7, text, std::strlen(text) + 1, &number,
                        sizeof number, nullptr);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        TRACE_GUID_REGISTRATION classes = {&kProbeGuid, nullptr};
        TRACEHANDLE handle = 0;
        if (RegisterTraceGuidsW(Callback, nullptr, &kProbeGuid, 1, &classes, nullptr, nullptr, &handle) ==
            ERROR_SUCCESS)
            g_registration = handle;
    } else if (reason == DLL_PROCESS_DETACH && g_registration != 0) {
        UnregisterTraceGuids(g_registration);
        g_registration = 0;
    }
    return TRUE;
}

}  // extern "C"
