// Stand-in for the vein feature runtime: opens and checks its two model files and predicts a
// deterministic descriptor (an 8 x 8 grid of cell means times the prediction model's scale).
// It does not separate fingers; tests choose close or far descriptors through their images.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tarsendo/tarsendo_standin.h"

namespace {

using namespace tarsendo_standin;

// State per handle. scale defaults to the same 0.01 as a prediction model without a scale line;
// lastError holds the outcome of the latest prediction.
struct Instance {
    bool loaded = false;
    float scale = 0.01f;
    std::int32_t lastError = kErrNone;
};

// Instances made and not yet deleted, reported at unload.
std::atomic<long> g_liveInstances{0};
// Predictions now running, used to detect two at once.
std::atomic<int> g_predictionsRunning{0};
// Serializes appends from threads of this process; it is set up on attach and removed on detach.
CRITICAL_SECTION g_logLock;

// Empty when unset, empty or 1024 characters or longer, because a return of 1024 or more is the
// buffer size needed, not a length.
std::wstring environmentValue(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    if (n == 0 || n >= 1024) return {};
    return std::wstring(buffer, n);
}

// Opens, appends and closes the file for each line, so a test can read the log while the DLL is
// loaded; without the variable nothing is logged.
void logLine(const std::string& line) {
    std::wstring path = environmentValue(kLogVariable);
    if (path.empty()) return;
    EnterCriticalSection(&g_logLock);
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        std::string text = line + "\n";
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    LeaveCriticalSection(&g_logLock);
}

// True only when the variable equals the step exactly.
bool failureRequested(const wchar_t* step) { return environmentValue(kFailVariable) == step; }

// Reads a small model file named in UTF-8; false when it is missing, too large or unreadable.
bool readModelFile(const char* utf8Path, std::string& content) {
    if (!utf8Path) return false;
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the conversion; the length counts the
    // terminating NUL.
    int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
    if (wideLength <= 0) return false;
    std::wstring widePath(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, widePath.data(), wideLength);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD read = 0;
    BOOL ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    // One read that fills the buffer counts as a file too large, so a model may hold at most 4095
    // bytes.
    if (!ok || read == sizeof buffer) return false;
    content.assign(buffer, read);
    return true;
}

// True when the first line of `content` is exactly `signature`.
bool hasSignature(const std::string& content, const char* signature) {
    // Without a newline the whole content is the first line; a trailing carriage return is dropped
    // so CRLF files match.
    size_t end = content.find('\n');
    std::string first = content.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return first == signature;
}

bool readScale(const std::string& content, float& scale) {
    // The scale line cannot be the first line, which holds the signature. Without one the result
    // is true and scale is unchanged. Otherwise the text after the 7 characters of the key must be
    // a number in (0, 1000]; the negated test also refuses NaN.
    size_t at = content.find("\nscale ");
    if (at == std::string::npos) return true;
    const char* start = content.c_str() + at + 7;
    char* stop = nullptr;
    double value = std::strtod(start, &stop);
    if (stop == start || !(value > 0.0) || value > 1000.0) return false;
    scale = static_cast<float>(value);
    return true;
}

// With a gate named by the test: says "inside", then waits (bounded) until the test releases.
void passGate() {
    const std::wstring name = environmentValue(kGateVariable);
    if (name.empty()) return;
    // The semaphore is released first, so the test learns that a prediction is inside; then the
    // prediction waits on the event.
    HANDLE inside = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (name + kGateInsideSuffix).c_str());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, (name + kGateReleaseSuffix).c_str());
    if (!inside || !release) {
        logLine("gate missing");
    } else {
        ReleaseSemaphore(inside, 1, nullptr);
        if (WaitForSingleObject(release, kGateTimeoutMs) != WAIT_OBJECT_0) logLine("gate timeout");
    }
    if (inside) CloseHandle(inside);
    if (release) CloseHandle(release);
}

}  // namespace

extern "C" {

__declspec(dllexport) void* tarsendo_new() {
    if (failureRequested(L"new")) {
        logLine("new failed");
        return nullptr;
    }
    // If allocation fails, null is returned and nothing is counted or logged.
    auto* instance = new (std::nothrow) Instance;
    if (instance) {
        g_liveInstances.fetch_add(1);
        logLine("new");
    }
    return instance;
}

__declspec(dllexport) std::int32_t
    tarsendo_load_runtime(void* handle, const char* initModelPath, const char* predictModelPath) {
    auto* instance = static_cast<Instance*>(handle);
    // 1 on any failure. The checks stop at the first that fails, and only success changes the
    // instance.
    std::int32_t result = 1;
    std::string initModel, predictModel;
    float scale = 0.01f;
    if (instance && !failureRequested(L"load") && readModelFile(initModelPath, initModel) &&
        hasSignature(initModel, kInitSignature) && readModelFile(predictModelPath, predictModel) &&
        hasSignature(predictModel, kPredictSignature) && readScale(predictModel, scale)) {
        instance->scale = scale;
        instance->loaded = true;
        result = 0;
    }
    logLine(std::string("load ") + (initModelPath ? initModelPath : "(null)") + "|" +
            (predictModelPath ? predictModelPath : "(null)") + " " + std::to_string(result));
    return result;
}

// Null is ignored; the count drops only for a real instance.
__declspec(dllexport) void tarsendo_delete(void* handle) {
    if (!handle) return;
    delete static_cast<Instance*>(handle);
    g_liveInstances.fetch_sub(1);
    logLine("delete");
}

__declspec(dllexport) TarsendoDescriptor tarsendo_predict_id_grayscale_img(void* handle, const std::uint8_t* image,
                                                                           std::int32_t height, std::int32_t width) {
    TarsendoDescriptor out{};
    auto* instance = static_cast<Instance*>(handle);
    // A null handle returns zeros without counting or logging.
    if (!instance) return out;
    // fetch_add returns the count before the add, so nonzero means another prediction is running.
    // The gate is passed inside the counted span, so a held prediction counts as running.
    if (g_predictionsRunning.fetch_add(1) != 0) logLine("overlap");
    passGate();

    // Errors are checked in this order; on any error the descriptor stays all zero.
    if (!instance->loaded) {
        instance->lastError = kErrNotLoaded;
    } else if (failureRequested(L"predict")) {
        instance->lastError = kErrInjected;
    } else if (!image || height < 8 || width < 8) {
        instance->lastError = kErrBadImage;
    } else {
        instance->lastError = kErrNone;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                // Cell bounds split each side into eight parts: a height of 20 gives rows 0, 2, 5,
                // 7, 10, 12, 15, 17 and 20. Both sides are at least 8, so every cell has at least
                // one row and one column.
                int y0 = gy * height / 8, y1 = (gy + 1) * height / 8;
                int x0 = gx * width / 8, x1 = (gx + 1) * width / 8;
                double sum = 0.0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) sum += image[static_cast<size_t>(y) * width + x];
                double mean = sum / (static_cast<double>(y1 - y0) * (x1 - x0));
                // A cell of all 100 with scale 0.01 gives 1.0.
                out.values[gy * 8 + gx] = static_cast<float>(mean) * instance->scale;
            }
        }
    }
    logLine("predict " + std::to_string(height) + "x" + std::to_string(width) + " " +
            std::to_string(instance->lastError));
    g_predictionsRunning.fetch_sub(1);
    return out;
}

__declspec(dllexport) std::int32_t tarsendo_get_last_err(void* handle) {
    auto* instance = static_cast<Instance*>(handle);
    // A null handle reads as not loaded.
    return instance ? instance->lastError : kErrNotLoaded;
}

#ifndef TARSENDO_WITHOUT_LAST_ERR_STR
__declspec(dllexport) const char* tarsendo_get_last_err_str(void* handle) {
    auto* instance = static_cast<Instance*>(handle);
    // Unknown codes share the not-loaded text.
    switch (instance ? instance->lastError : kErrNotLoaded) {
    case kErrNone:
        return "no error";
    case kErrBadImage:
        return "image too small";
    case kErrInjected:
        return "prediction failure requested";
    default:
        return "runtime not loaded";
    }
}
#endif

// Logging on detach comes before the critical section is deleted, because logLine enters it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&g_logLock);
    } else if (reason == DLL_PROCESS_DETACH) {
        logLine("unload live=" + std::to_string(g_liveInstances.load()));
        DeleteCriticalSection(&g_logLock);
    }
    return TRUE;
}

}  // extern "C"
