// The event-trace service as a module under test sees it through its imports from
// advapi32.dll: provider registration and unregistration, the logger's handle, level and flags
// behind an enable request, and the messages written. Wine registers a provider but never
// calls its enable callback, so the host keeps the callback the module registered and calls it
// itself, as a trace session would when it enables or disables the provider.
//
// The replacements go into one module's import table, before its entry point runs when the
// module is loaded through AdapterLibrary::LoadPrivateCopy with Install as its hook. One at a
// time: they share one record. The record outlives the process's static destructors, so that
// a module unregistering at process exit still finds it.
#pragma once

#include <windows.h>
#include <wmistr.h>
#include <evntrace.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wbf/service_host/import_patch.h"

namespace wbfhost {

struct TraceRegistration {
    WMIDPREQUEST callback;
    void* context;
    GUID control;
    std::vector<GUID> classes;  // the trace class GUIDs of the registration array
    bool mofImagePathNull;
    bool mofResourceNull;
    bool handleNull;  // no place for the handle
    ULONG result;
    TRACEHANDLE handle;  // the handle handed out, 0 when refused
};

struct TraceMessageCall {
    TRACEHANDLE logger;
    ULONG flags;
    GUID guid;  // zero when none was given
    USHORT number;
    std::vector<std::vector<std::uint8_t>> arguments;
};

class SimulatedTracing {
public:
    SimulatedTracing();
    // Puts the slots back unless the module was unloaded (ModuleUnloaded).
    ~SimulatedTracing();
    SimulatedTracing(const SimulatedTracing&) = delete;
    SimulatedTracing& operator=(const SimulatedTracing&) = delete;

    // Replaces the tracing functions `module` imports from advapi32.dll; false when it imports
    // none of them or a slot cannot be written.
    bool Install(HMODULE module);
    // The module is gone, and its slots with it.
    void ModuleUnloaded();
    std::vector<std::string> Replaced() const { return replacements_.Replaced(); }

    // The next registrations fail with this code (0: they succeed).
    void FailRegistrations(ULONG error);
    // Each UnregisterTraceGuids also appends its handle as a line to this file, written
    // through the system at once: a child process reports its exit this way.
    void LogUnregistrationsTo(const std::wstring& path);

    // Calls the callback of registration `index` as a trace session does: an enable request
    // for `logger` at `level` with `flags`, or a disable request. Returns what the callback
    // answered; ERROR_INVALID_HANDLE when there is no such registration.
    ULONG Enable(std::size_t index, TRACEHANDLE logger, UCHAR level, ULONG flags);
    ULONG Disable(std::size_t index, TRACEHANDLE logger);
    // Any other request code.
    ULONG Request(std::size_t index, WMIDPREQUESTCODE code, TRACEHANDLE logger);

    std::vector<TraceRegistration> Registrations() const;
    std::vector<TRACEHANDLE> Unregistrations() const;
    std::vector<TraceMessageCall> Messages() const;
    // The first argument of every message, as text.
    std::vector<std::string> MessageTexts() const;
    void ClearMessages();

private:
    ImportReplacements replacements_;
};

}  // namespace wbfhost
