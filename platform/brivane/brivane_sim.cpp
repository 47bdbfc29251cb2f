// A simulated scanner behind the scanner access library's ordinals: frames come from PGM files,
// failures are injected per call, and every call is logged so tests can check order and
// arguments. A test double: small and plain on purpose.

#include "platform/brivane/brivane_api.h"
#include "platform/brivane/brivane_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/pgm_image.h"

namespace {

// An injected failure for one ordinal, consumed by enter().
struct Failure {
    int ordinal;
    int remaining;  // calls to let through before failing; -1 = fail every call
    // The last error set when the failure fires; 0 is allowed, so a call can fail while the last
    // error reads 0.
    std::uint32_t code;
};

// The state behind a device handle: openDevice creates it and returns it as the opaque handle, and
// BrivaneCloseDevice deletes it.
struct Device {
    std::uint32_t options = 0;
};

// Simulator state shared by every export and by BrivaneSimCommand. Each of them takes lock first.
// Helpers such as enter, applyCommand and readSettingsFile expect it held already, so they must
// not lock it again.
struct Simulator {
    std::mutex lock;
    std::vector<support::GreyFrame> frames;
    // Count of frames served so far; GetImage serves frames[nextFrame % frames.size()], so serving
    // cycles through the frames.
    size_t nextFrame = 0;
    std::uint32_t width = 0, height = 0, bytes = 0;  // 0: from the first frame
    std::uint32_t deviceCode = 0;
    std::uint32_t initialOptions = 0;
    double mqrv = 0.5;
    // Values for ordinals 141 and 146 by id; an id never set reads as 0.
    std::map<std::uint32_t, std::uint32_t> deviceParams;
    // Written by ordinal 144; ordinal 145 answers from mqrv, not from this map.
    std::map<std::uint32_t, std::uint64_t> globalParams;
    std::vector<Failure> failures;
    // One line per call, appended by appendLog and answered by the log command.
    std::string log;
    // The device whose options get_options reports; openDevice sets it, and closing that device
    // clears it.
    Device* lastOpened = nullptr;

    // Returns the settings, frames, failures and log to their defaults; lastOpened and the open
    // devices are left as they are, so handles stay usable across a reset.
    void reset() {
        frames.clear();
        nextFrame = 0;
        width = height = bytes = 0;
        deviceCode = 0;
        initialOptions = 0;
        mqrv = 0.5;
        deviceParams.clear();
        globalParams.clear();
        failures.clear();
        log.clear();
    }

    // A nonzero set value wins, else the first frame's size, else the default: with frames of 3 x
    // 2 the sizes are 3, 2 and 6; with no frames and no settings they are 200, 400 and 80000.
    std::uint32_t reportedWidth() const { return width ? width : (frames.empty() ? 200 : frames[0].width); }
    std::uint32_t reportedHeight() const { return height ? height : (frames.empty() ? 400 : frames[0].height); }
    std::uint32_t reportedBytes() const { return bytes ? bytes : reportedWidth() * reportedHeight(); }
};

// A function-local static, so the state exists before DllMain first needs it.
Simulator& sim() {
    static Simulator s;
    return s;
}

// Per thread, like the system last error: a new thread reads 0 until a call on it sets a value.
thread_local std::uint32_t t_lastError = 0;

// Sets both this thread's value, answered by ordinal 20, and the Win32 last error, so callers see
// the code either way.
void setError(std::uint32_t code) {
    t_lastError = code;
    SetLastError(code);
}

// Accepts the whole string only. strtoull with base 0 takes decimal, 0x hexadecimal and leading-0
// octal. An empty text is refused first, because strtoull would read it as 0 with nothing left
// over.
bool parseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return end && *end == '\0';
}

// Formats "ORD Name args" with no trailing space when args is empty, e.g. "7 GetOptions ptr".
void appendLog(Simulator& s, int ordinal, const char* name, const std::string& args) {
    s.log += std::to_string(ordinal);
    s.log += ' ';
    s.log += name;
    if (!args.empty()) {
        s.log += ' ';
        s.log += args;
    }
    s.log += '\n';
}

// Logs the call, then answers whether an injected failure applies (with the last error set).
bool enter(int ordinal, const char* name, const std::string& args) {
    Simulator& s = sim();
    appendLog(s, ordinal, name, args);
    // Each entry for this ordinal is visited in order. A counted entry still waiting is
    // decremented and the scan goes on, so several entries for one ordinal advance together; the
    // first that is due fires.
    for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
        if (it->ordinal != ordinal) continue;
        // For fail=3@2 the entry holds 1: the first call of ordinal 3 decrements it to 0 and
        // passes, and the second call fires and removes it.
        if (it->remaining > 0) {
            --it->remaining;
            continue;
        }
        // Copied before erase, which invalidates the iterator. A counted entry fires once and is
        // removed; a -1 entry stays and fires on every call.
        const std::uint32_t code = it->code;
        if (it->remaining == 0) s.failures.erase(it);
        setError(code);
        return true;
    }
    return false;
}

std::string hex(std::uint64_t v) {
    char buf[32];
    // Lower-case digits with a 0x prefix: 0 becomes 0x0 and 8388608 becomes 0x800000, as the call
    // log shows.
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// Logs only whether a pointer is set, so the log reads the same from run to run.
std::string pointerArg(const void* p) { return p ? "ptr" : "null"; }

// Declared ahead because readSettingsFile and applyCommand call each other through reload.
bool applyCommand(Simulator& s, const std::string& line, std::string& answer);

// Runs each nonblank line not starting with # as a command and ignores whether it is understood. A
// missing or empty variable, or a file that cannot be opened, leaves the settings as they are.
// Lines longer than the 4096-byte buffer arrive in pieces.
void readSettingsFile(Simulator& s) {
    const char* path = std::getenv("BRIVANE_SIM_CONFIG");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return;
    char buf[4096];
    std::string ignored;
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        applyCommand(s, line, ignored);
    }
    std::fclose(f);
}

// The one-word commands are matched whole, before any split. Other lines split at the first =, so
// device_param.7=3 gives key device_param.7 and value 3. The answer is cleared first, so commands
// that answer nothing give an empty string.
bool applyCommand(Simulator& s, const std::string& line, std::string& answer) {
    answer.clear();
    if (line == "reset") {
        s.reset();
        return true;
    }
    if (line == "reload") {
        s.reset();
        readSettingsFile(s);
        return true;
    }
    if (line == "log") {
        answer = s.log;
        return true;
    }
    if (line == "clear_log") {
        s.log.clear();
        return true;
    }
    if (line == "get_options") {
        answer = s.lastOpened ? std::to_string(s.lastOpened->options) : "";
        // Not understood when no opened device remains.
        return s.lastOpened != nullptr;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    std::uint64_t n = 0;
    if (key == "frame") {
        support::GreyFrame frame;
        if (!support::readPgm(value, frame)) return false;
        s.frames.push_back(std::move(frame));
        return true;
    }
    if (key == "mqrv") {
        char* end = nullptr;
        const double x = std::strtod(value.c_str(), &end);
        if (!end || *end) return false;
        s.mqrv = x;
        return true;
    }
    if (key == "fail") {
        // ORD[@N]:CODE
        const size_t colon = value.find(':');
        if (colon == std::string::npos) return false;
        std::string ord = value.substr(0, colon);
        int remaining = -1;
        const size_t at = ord.find('@');
        std::uint64_t nth = 0, o = 0, code = 0;
        if (at != std::string::npos) {
            // @0 is refused; @N lets N - 1 calls through, so @1 fails the very next call.
            if (!parseNumber(ord.substr(at + 1), nth) || nth == 0) return false;
            remaining = static_cast<int>(nth - 1);
            ord = ord.substr(0, at);
        }
        if (!parseNumber(ord, o) || !parseNumber(value.substr(colon + 1), code)) return false;
        s.failures.push_back({static_cast<int>(o), remaining, static_cast<std::uint32_t>(code)});
        return true;
    }
    // 13 is the length of the prefix, so the rest of the key is the id.
    if (key.rfind("device_param.", 0) == 0) {
        std::uint64_t id = 0;
        if (!parseNumber(key.substr(13), id) || !parseNumber(value, n)) return false;
        s.deviceParams[static_cast<std::uint32_t>(id)] = static_cast<std::uint32_t>(n);
        return true;
    }
    // The remaining keys take a number cut to 32 bits.
    if (!parseNumber(value, n)) return false;
    const auto v = static_cast<std::uint32_t>(n);
    if (key == "width")
        s.width = v;
    else if (key == "height")
        s.height = v;
    else if (key == "bytes")
        s.bytes = v;
    else if (key == "device_code")
        s.deviceCode = v;
    else if (key == "options")
        s.initialOptions = v;
    else
        return false;
    return true;
}

// Shared by ordinals 1 and 500. An injected failure returns null with its code set. Otherwise a
// new device takes the current default options, becomes the get_options device, and the last error
// is cleared to 0.
BrivaneDeviceHandle openDevice(int ordinal, const char* name, const std::string& args) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(ordinal, name, args)) return nullptr;
    auto* d = new Device;
    d->options = s.initialOptions;
    s.lastOpened = d;
    setError(0);
    return d;
}

}  // namespace

extern "C" {

BrivaneDeviceHandle WINAPI BrivaneOpenDevice(void) { return openDevice(1, "OpenDevice", ""); }

BrivaneDeviceHandle WINAPI BrivaneOpenDeviceEx(void* openContext) {
    return openDevice(500, "OpenDeviceEx", pointerArg(openContext));
}

BOOL WINAPI BrivaneCloseDevice(BrivaneDeviceHandle handle) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(2, "CloseDevice", pointerArg(handle))) return FALSE;
    if (!handle) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* d = static_cast<Device*>(handle);
    // Keeps get_options from reading a deleted device.
    if (s.lastOpened == d) s.lastOpened = nullptr;
    delete d;
    return TRUE;
}

BOOL WINAPI BrivaneGetImageSize(BrivaneDeviceHandle handle, std::uint32_t out[3]) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(3, "GetImageSize", pointerArg(handle))) return FALSE;
    if (!handle || !out) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    out[0] = s.reportedWidth();
    out[1] = s.reportedHeight();
    out[2] = s.reportedBytes();
    return TRUE;
}

BOOL WINAPI BrivaneGetImage(BrivaneDeviceHandle handle, void* buffer, void* reserved) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(4, "GetImage", pointerArg(handle) + " " + pointerArg(reserved))) return FALSE;
    if (!handle || !buffer) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's buffer must hold reportedBytes. It is zeroed first, so a frame smaller than the
    // reported size leaves the rest 0 and a larger one is cut; with no frames the image is all
    // zero.
    const std::uint32_t n = s.reportedBytes();
    auto* dst = static_cast<std::uint8_t*>(buffer);
    std::memset(dst, 0, n);
    if (!s.frames.empty()) {
        // Two frames served three times give frame 0, then 1, then 0 again.
        const support::GreyFrame& f = s.frames[s.nextFrame % s.frames.size()];
        ++s.nextFrame;
        std::memcpy(dst, f.pixels.data(), f.pixels.size() < n ? f.pixels.size() : n);
    }
    return TRUE;
}

BOOL WINAPI BrivaneCheckFrame(BrivaneDeviceHandle handle, void* reserved) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(5, "CheckFrame", pointerArg(handle) + " " + pointerArg(reserved))) return FALSE;
    if (!handle) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI BrivaneSetOptions(BrivaneDeviceHandle handle, std::uint32_t mask, std::uint32_t values) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(6, "SetOptions", pointerArg(handle) + " mask=" + hex(mask) + " values=" + hex(values))) return FALSE;
    if (!handle) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* d = static_cast<Device*>(handle);
    d->options = (d->options & ~mask) | (values & mask);
    return TRUE;
}

BOOL WINAPI BrivaneGetOptions(BrivaneDeviceHandle handle, std::uint32_t* options) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(7, "GetOptions", pointerArg(handle))) return FALSE;
    if (!handle || !options) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *options = static_cast<Device*>(handle)->options;
    return TRUE;
}

BOOL WINAPI BrivaneGetDeviceInfo(BrivaneDeviceHandle handle, std::uint8_t record[16]) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(19, "GetDeviceInfo", pointerArg(handle))) return FALSE;
    if (!handle || !record) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(record, 0, 16);
    // Only the low byte of deviceCode is kept; every other byte is 0.
    record[4] = static_cast<std::uint8_t>(s.deviceCode);
    return TRUE;
}

// Logged but not routed through enter, so ordinals 20 and 21 cannot be made to fail, and reading
// the error never changes it.
std::uint32_t WINAPI BrivaneGetLastError(void) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    appendLog(s, 20, "GetLastError", "");
    return t_lastError;
}

BOOL WINAPI BrivaneSetLastError(std::uint32_t code) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    appendLog(s, 21, "SetLastError", hex(code));
    setError(code);
    return TRUE;
}

BOOL WINAPI BrivaneGetDeviceParameter(BrivaneDeviceHandle handle, std::uint32_t id, std::uint32_t* value) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(141, "GetDeviceParameter", pointerArg(handle) + " id=" + std::to_string(id))) return FALSE;
    if (!handle || !value) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto it = s.deviceParams.find(id);
    *value = it == s.deviceParams.end() ? 0 : it->second;
    return TRUE;
}

BOOL WINAPI BrivaneSetDeviceParameter(BrivaneDeviceHandle handle, std::uint32_t id, const std::uint32_t* value) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    // The log shows the value, or null, before the arguments are checked.
    if (enter(146, "SetDeviceParameter",
              pointerArg(handle) + " id=" + std::to_string(id) + " value=" + (value ? std::to_string(*value) : "null")))
        return FALSE;
    if (!handle || !value) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.deviceParams[id] = *value;
    return TRUE;
}

BOOL WINAPI BrivaneSetGlobalParameter(std::uint32_t id, const char* name, std::uint64_t value) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(144, "SetGlobalParameter",
              "id=" + std::to_string(id) + " name=" + (name ? name : "null") + " value=" + hex(value)))
        return FALSE;
    s.globalParams[id] = value;
    return TRUE;
}

BOOL WINAPI BrivaneGetGlobalParameter(std::uint32_t id, double* value) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    if (enter(145, "GetGlobalParameter", "id=" + std::to_string(id))) return FALSE;
    // Only parameter 14 answers.
    if (id != 14 || !value) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *value = s.mqrv;
    return TRUE;
}

// The one export bound by name. A null command returns 0 with an empty answer. out gets at most
// outSize - 1 characters plus the NUL, so an 8-byte buffer keeps the first 7 characters; outSize 0
// writes nothing.
int __stdcall BrivaneSimCommand(const char* command, char* out, std::size_t outSize) {
    Simulator& s = sim();
    std::lock_guard<std::mutex> g(s.lock);
    std::string answer;
    const bool ok = command && applyCommand(s, command, answer);
    if (out && outSize) {
        const size_t n = answer.size() < outSize - 1 ? answer.size() : outSize - 1;
        std::memcpy(out, answer.data(), n);
        out[n] = '\0';
    }
    return ok ? 1 : 0;
}

// Reads the settings under the lock when the DLL attaches, so commands from BRIVANE_SIM_CONFIG
// apply before any export runs.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Simulator& s = sim();
        std::lock_guard<std::mutex> g(s.lock);
        readSettingsFile(s);
    }
    return TRUE;
}

}  // extern "C"
