// The adapter's event-trace provider. The enable callback feeds the portable gate; messages
// carry their text as one argument under the provider's GUID.
#include <windows.h>
#include <wmistr.h>
#include <evntrace.h>

#include <cstring>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/trace_gate.h"

namespace haskeld {
namespace {

// {DA80A311-D19A-11DB-AF7F-005056C00008}
constexpr GUID kControlGuid = {0xDA80A311, 0xD19A, 0x11DB, {0xAF, 0x7F, 0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}};

// The handle of a successful registration, 0 otherwise; unregistering skips the call at 0.
TRACEHANDLE g_registration = 0;

ULONG WINAPI ControlCallback(WMIDPREQUESTCODE request, PVOID /*context*/, ULONG* /*reserved*/, PVOID buffer) {
    switch (request) {
    case WMI_ENABLE_EVENTS: {
        // The session's handle comes from the callback's buffer, and its level and flags are asked
        // of that handle.
        const TRACEHANDLE logger = ::GetTraceLoggerHandle(buffer);
        ProcessTraceGate().Enable(logger, ::GetTraceEnableLevel(logger), ::GetTraceEnableFlags(logger));
        return ERROR_SUCCESS;
    }
    case WMI_DISABLE_EVENTS:
        ProcessTraceGate().Disable();
        return ERROR_SUCCESS;
    default:
        // Only enable and disable are answered; any other request is refused.
        return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace

void RegisterTraceProvider() {
    TRACE_GUID_REGISTRATION registration = {&kControlGuid, nullptr};
    TRACEHANDLE handle = 0;
    // On failure nothing is stored and the callback never runs, so the gate stays closed and no
    // message is written.
    if (::RegisterTraceGuidsW(ControlCallback, nullptr, &kControlGuid, 1, &registration, nullptr, nullptr, &handle) ==
        ERROR_SUCCESS) {
        g_registration = handle;
    }
}

void UnregisterTraceProvider() {
    // Closing the gate first means later writes find no logger once the registration is gone.
    ProcessTraceGate().Disable();
    if (g_registration != 0) {
        ::UnregisterTraceGuids(g_registration);
        g_registration = 0;
    }
}

// The text goes as a single argument of its length plus the terminator, and the null ends the
// argument list.
void WriteTraceMessage(std::uint64_t logger, std::uint8_t level, const char* text) {
    ::TraceMessage(logger, TRACE_MESSAGE_SEQUENCE | TRACE_MESSAGE_GUID, &kControlGuid, level, text,
                   std::strlen(text) + 1, nullptr);
}

}  // namespace haskeld
