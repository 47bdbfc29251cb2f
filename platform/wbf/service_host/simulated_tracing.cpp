/*
 * Stands in for the tracing functions a module imports from ADVAPI32.dll and records every call in
 * one process-wide State behind one mutex. The replacements write into that State as the module
 * calls them. SimulatedTracing installs them, drives a registered provider's callback through
 * Request, Enable and Disable, and reads the records back. Enable and Disable store and remove a
 * logger's level and flags, which the callback then reads through the fake GetTraceEnableLevel and
 * GetTraceEnableFlags.
 */
#include "platform/wbf/service_host/simulated_tracing.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>

namespace wbfhost {
namespace {

// Level and flags that Enable stores for one logger handle; the enable-level and enable-flags
// replacements read them back.
struct LoggerSettings {
    UCHAR level;
    ULONG flags;
};

struct State {
    std::mutex lock;
    ULONG failRegistrations = 0;
    // Handed out in order, one per successful registration. Reset leaves it alone, so handles keep
    // rising across SimulatedTracing instances.
    TRACEHANDLE nextHandle = 0x7E570001;
    std::vector<TraceRegistration> registrations;
    std::vector<TRACEHANDLE> unregistrations;
    std::vector<TraceMessageCall> messages;
    std::map<TRACEHANDLE, LoggerSettings> loggers;
    // Empty first character: unregistrations are not written to a file.
    wchar_t logPath[MAX_PATH] = {};

    void Reset() {
        failRegistrations = 0;
        registrations.clear();
        unregistrations.clear();
        messages.clear();
        loggers.clear();
        logPath[0] = 0;
    }
};

// Never destroyed: a module may unregister from its detach at process exit, after the
// program's static destructors have run.
State& S() {
    static State* state = new State;
    return *state;
}

constexpr GUID kNoGuid{};

ULONG WINAPI FakeRegisterTraceGuidsW(WMIDPREQUEST callback, PVOID context, LPCGUID control, ULONG guidCount,
                                     PTRACE_GUID_REGISTRATION classes, LPCWSTR mofImagePath, LPCWSTR mofResourceName,
                                     PTRACEHANDLE handle) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Every call is recorded, refused ones included; handle stays 0 unless the registration
    // succeeds.
    TraceRegistration r{callback,
                        context,
                        control ? *control : kNoGuid,
                        {},
                        mofImagePath == nullptr,
                        mofResourceName == nullptr,
                        handle == nullptr,
                        ERROR_SUCCESS,
                        0};
    // A null classes array records no class GUIDs whatever guidCount says; a null Guid pointer is
    // recorded as the zero GUID.
    for (ULONG i = 0; classes && i < guidCount; ++i) r.classes.push_back(classes[i].Guid ? *classes[i].Guid : kNoGuid);
    // Missing arguments win over a scripted failure, and neither case advances nextHandle.
    if (!callback || !control || !handle) {
        r.result = ERROR_INVALID_PARAMETER;
    } else if (s.failRegistrations) {
        r.result = s.failRegistrations;
    } else {
        r.handle = s.nextHandle++;
        *handle = r.handle;
        // Each class entry gets the same handle as the registration, widened to a pointer.
        for (ULONG i = 0; classes && i < guidCount; ++i)
            classes[i].RegHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(r.handle));
    }
    s.registrations.push_back(r);
    return r.result;
}

ULONG WINAPI FakeUnregisterTraceGuids(TRACEHANDLE handle) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Recorded before any check, so unknown or repeated handles appear here too.
    s.unregistrations.push_back(handle);
    if (s.logPath[0]) {
        HANDLE file = CreateFileW(s.logPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // Hexadecimal by hand: nothing of the C runtime at process exit.
            char line[20];
            int n = 0;
            // Walks the 64-bit handle from its top nibble and skips leading zeros; shift 0 always
            // writes a digit, so handle 0 gives "0". For example, 0x7E570001 writes "7e570001\n":
            // at most 16 digits plus the newline, within the 20-byte line.
            for (int shift = 60; shift >= 0; shift -= 4) {
                const unsigned digit = static_cast<unsigned>(handle >> shift) & 0xF;
                if (digit || n || shift == 0) line[n++] = "0123456789abcdef"[digit];
            }
            line[n++] = '\n';
            DWORD written = 0;
            WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
            CloseHandle(file);
        }
    }
    // Refused registrations hold handle 0, so unregistering 0 always fails. A successful
    // unregistration removes nothing, so the same handle succeeds again.
    for (const TraceRegistration& r : s.registrations)
        if (r.handle != 0 && r.handle == handle) return ERROR_SUCCESS;
    return ERROR_INVALID_PARAMETER;
}

// The logger of an enable request sits in its buffer's header, as the system puts it there.
TRACEHANDLE WINAPI FakeGetTraceLoggerHandle(PVOID buffer) {
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<TRACEHANDLE>(-1);
    }
    // Reads back the logger that Request placed in HistoricalContext.
    return static_cast<const WNODE_HEADER*>(buffer)->HistoricalContext;
}

// One setting of the logger behind an enable request; an unknown logger gives 0, as the
// system's calls do, with ERROR_INVALID_HANDLE.
template <typename T>
T LoggerSetting(TRACEHANDLE logger, T LoggerSettings::*setting) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.loggers.find(logger);
    if (it == s.loggers.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.*setting;
}

UCHAR WINAPI FakeGetTraceEnableLevel(TRACEHANDLE logger) { return LoggerSetting(logger, &LoggerSettings::level); }

ULONG WINAPI FakeGetTraceEnableFlags(TRACEHANDLE logger) { return LoggerSetting(logger, &LoggerSettings::flags); }

// The arguments come in pairs of address and length, ended by a null address.
ULONG __cdecl FakeTraceMessage(TRACEHANDLE logger, ULONG flags, LPCGUID guid, USHORT number, ...) {
    TraceMessageCall m{logger, flags, guid ? *guid : kNoGuid, number, {}};
    va_list args;
    va_start(args, number);
    // Reads address and length pairs until a null address. Each length is read as a size_t, so
    // callers must pass it at that width.
    for (;;) {
        const auto* data = va_arg(args, const std::uint8_t*);
        if (!data) break;
        const std::size_t length = va_arg(args, std::size_t);
        m.arguments.emplace_back(data, data + length);
    }
    va_end(args);
    State& s = S();
    // The arguments were copied before taking the lock; the message is recorded even for an
    // unknown logger, which only changes the returned code.
    std::lock_guard<std::mutex> guard(s.lock);
    const bool known = s.loggers.count(logger) != 0;
    s.messages.push_back(std::move(m));
    return known ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace

SimulatedTracing::SimulatedTracing() {
    std::lock_guard<std::mutex> guard(S().lock);
    // Clears the records and the scripted failure and log path of any earlier instance; handle
    // numbering continues.
    S().Reset();
}

SimulatedTracing::~SimulatedTracing() { replacements_.Restore(); }

// Only functions the module actually imports are replaced. A slot that cannot be written returns
// false at once, without undoing the replacements already made.
bool SimulatedTracing::Install(HMODULE module) {
    const std::string dll = "ADVAPI32.dll";
    const std::pair<const char*, void*> functions[] = {
        {"RegisterTraceGuidsW", reinterpret_cast<void*>(&FakeRegisterTraceGuidsW)},
        {"UnregisterTraceGuids", reinterpret_cast<void*>(&FakeUnregisterTraceGuids)},
        {"GetTraceLoggerHandle", reinterpret_cast<void*>(&FakeGetTraceLoggerHandle)},
        {"GetTraceEnableLevel", reinterpret_cast<void*>(&FakeGetTraceEnableLevel)},
        {"GetTraceEnableFlags", reinterpret_cast<void*>(&FakeGetTraceEnableFlags)},
        {"TraceMessage", reinterpret_cast<void*>(&FakeTraceMessage)},
    };
    bool any = false;
    for (const auto& [name, replacement] : functions) {
        if (!FindImportSlot(module, dll, name)) continue;
        if (!replacements_.Replace(module, dll, name, replacement)) return false;
        any = true;
    }
    return any;
}

void SimulatedTracing::ModuleUnloaded() { replacements_.Forget(); }

void SimulatedTracing::FailRegistrations(ULONG error) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().failRegistrations = error;
}

void SimulatedTracing::LogUnregistrationsTo(const std::wstring& path) {
    std::lock_guard<std::mutex> guard(S().lock);
    // lstrcpynW keeps at most MAX_PATH - 1 characters and always terminates; an empty path turns
    // logging off.
    lstrcpynW(S().logPath, path.c_str(), MAX_PATH);
}

ULONG SimulatedTracing::Request(std::size_t index, WMIDPREQUESTCODE code, TRACEHANDLE logger) {
    // A copy of the registration taken under the lock, so the callback can be called after the
    // lock is released.
    TraceRegistration r{};
    {
        std::lock_guard<std::mutex> guard(S().lock);
        if (index >= S().registrations.size() || S().registrations[index].handle == 0) return ERROR_INVALID_HANDLE;
        r = S().registrations[index];
    }
    // A minimal WNODE_HEADER: HistoricalContext carries the logger that the fake
    // GetTraceLoggerHandle returns to the callback.
    WNODE_HEADER header{};
    header.BufferSize = sizeof header;
    header.HistoricalContext = logger;
    header.Guid = r.control;
    header.Flags = WNODE_FLAG_TRACED_GUID;
    ULONG size = sizeof header;
    // Called without the lock: the callback asks for the logger's level and flags.
    return r.callback(code, r.context, &size, &header);
}

ULONG SimulatedTracing::Enable(std::size_t index, TRACEHANDLE logger, UCHAR level, ULONG flags) {
    {
        std::lock_guard<std::mutex> guard(S().lock);
        // Stored before the callback runs so its level and flags queries find this logger; an
        // existing entry for the same logger is overwritten.
        S().loggers[logger] = {level, flags};
    }
    return Request(index, WMI_ENABLE_EVENTS, logger);
}

ULONG SimulatedTracing::Disable(std::size_t index, TRACEHANDLE logger) {
    const ULONG result = Request(index, WMI_DISABLE_EVENTS, logger);
    std::lock_guard<std::mutex> guard(S().lock);
    // Removed only after the callback, so it can still read the logger's settings while handling
    // the disable.
    S().loggers.erase(logger);
    return result;
}

std::vector<TraceRegistration> SimulatedTracing::Registrations() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().registrations;
}

std::vector<TRACEHANDLE> SimulatedTracing::Unregistrations() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().unregistrations;
}

std::vector<TraceMessageCall> SimulatedTracing::Messages() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().messages;
}

std::vector<std::string> SimulatedTracing::MessageTexts() const {
    std::vector<std::string> out;
    for (const TraceMessageCall& m : Messages()) {
        if (m.arguments.empty()) {
            out.emplace_back();
            continue;
        }
        const auto& a = m.arguments[0];
        // Text stops at the first NUL or the argument's length, whichever comes first; a message
        // with no arguments gives an empty string.
        out.emplace_back(reinterpret_cast<const char*>(a.data()),
                         strnlen(reinterpret_cast<const char*>(a.data()), a.size()));
    }
    return out;
}

void SimulatedTracing::ClearMessages() {
    std::lock_guard<std::mutex> guard(S().lock);
    S().messages.clear();
}

}  // namespace wbfhost
