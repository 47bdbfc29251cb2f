/*
 * Binds the feature runtime found beside this library. The runtime DLL is loaded by full path, its
 * six entry points are resolved, and one instance is created and given the two model files. The
 * shared binding is filled in only when every step succeeds. Each failing step releases what it
 * had taken and leaves loaded false, so the next descriptor request retries. Loading and each
 * prediction run under the binding's lock.
 */
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "support/library_load_win32.h"
#include "vein_sdk/library_frame.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/tarsendo_runtime.h"

namespace solmirra {
namespace {

constexpr DWORD kWidePathCapacity = 512;
constexpr int kUtf8PathCapacity = 2049;

// Appends `tail` to the first `keep` characters of `head` in a buffer of `capacity` characters;
// false when the result (with its terminator) does not fit.
template <typename Char>
bool joinPath(Char* out, std::size_t capacity, const Char* head, std::size_t keep, const Char* tail,
              std::size_t tailLength) {
    // The +1 leaves room for the terminator: keeping 10 characters and adding a 12-character tail
    // needs 23.
    if (keep + tailLength + 1 > capacity) return false;
    std::memcpy(out, head, keep * sizeof(Char));
    std::memcpy(out + keep, tail, tailLength * sizeof(Char));
    out[keep + tailLength] = 0;
    return true;
}

// Through a plain function pointer type: FARPROC's signature says nothing of the target's.
template <typename Fn>
Fn entryPoint(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

void freeRuntimeModule(TarsendoRuntime& runtime) {
    // The module is set to null afterwards, so a second call frees nothing.
    if (runtime.module) FreeLibrary(static_cast<HMODULE>(runtime.module));
    runtime.module = nullptr;
}

}  // namespace

TarsendoRuntime::TarsendoRuntime()
    : loaded(false),
      module(nullptr),
      tarsendo_new(nullptr),
      tarsendo_load_runtime(nullptr),
      tarsendo_delete(nullptr),
      tarsendo_predict_id_grayscale_img(nullptr),
      tarsendo_get_last_err(nullptr),
      tarsendo_get_last_err_str(nullptr),
      instance(nullptr) {}

TarsendoRuntime::~TarsendoRuntime() {
    // At process exit the runtime may have been torn down before us: leave it alone.
    if (processIsTerminating()) return;
    // Delete runs only when a module, an instance and the stored delete function are all present;
    // the stored pointer is set only by a complete load.
    if (module && instance && tarsendo_delete) {
        tarsendo_delete(instance);
        instance = nullptr;
    }
    freeRuntimeModule(*this);
    loaded = false;
}

std::int32_t loadTarsendoRuntime() {
    TarsendoRuntime& runtime = tarsendoRuntime();
    // The lock is held across the whole load, so concurrent first requests load the runtime once
    // and later ones stop at the loaded check.
    ctLockedResource::Holder hold(runtime.lock);
    if (runtime.loaded) return kRuntimeLoaded;

    wchar_t modulePath[kWidePathCapacity];
    SetLastError(0);
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(libraryModule()), modulePath, kWidePathCapacity);
    // A result of the full capacity is a truncated path whatever the last error says.
    if (length == 0 || length >= kWidePathCapacity) return kRuntimePathFailed;

    const wchar_t* wideSlash = std::wcsrchr(modulePath, L'\\');
    if (!wideSlash) return kRuntimePathFailed;
    // The directory length includes the trailing backslash, so file names are joined straight
    // after it.
    const std::size_t wideDirLength = static_cast<std::size_t>(wideSlash - modulePath) + 1;
    static constexpr wchar_t kRuntimeName[] = L"Tarsendo.dll";
    wchar_t runtimePath[kWidePathCapacity];
    if (!joinPath(runtimePath, kWidePathCapacity, modulePath, wideDirLength, kRuntimeName, std::wcslen(kRuntimeName)))
        return kRuntimePathFailed;

    char utf8Path[kUtf8PathCapacity];
    // The module path is converted again and its slash looked up anew, because the UTF-8 directory
    // length in bytes differs from the UTF-16 one in characters. The model paths go to the runtime
    // as char strings.
    if (WideCharToMultiByte(CP_UTF8, 0, modulePath, -1, utf8Path, kUtf8PathCapacity, nullptr, nullptr) == 0)
        return kRuntimePathFailed;
    const char* utf8Slash = std::strrchr(utf8Path, '\\');
    if (!utf8Slash) return kRuntimePathFailed;
    const std::size_t utf8DirLength = static_cast<std::size_t>(utf8Slash - utf8Path) + 1;
    static constexpr char kInitModel[] = "tarsendo-init.aux1";
    static constexpr char kPredictModel[] = "tarsendo-predict.aux2";
    char initModelPath[kUtf8PathCapacity];
    char predictModelPath[kUtf8PathCapacity];
    if (!joinPath(initModelPath, kUtf8PathCapacity, utf8Path, utf8DirLength, kInitModel, std::strlen(kInitModel)) ||
        !joinPath(predictModelPath, kUtf8PathCapacity, utf8Path, utf8DirLength, kPredictModel,
                  std::strlen(kPredictModel)))
        return kRuntimePathFailed;

    freeRuntimeModule(runtime);

    // Only the copy beside the library: a search by bare name would run whatever DLL of that name
    // the service's search path happens to reach first.
    HMODULE module = support::LoadLibraryAtPath(runtimePath);
    if (!module) return kRuntimeMissing;
    runtime.module = module;

    auto newFn = entryPoint<TarsendoNewFn>(module, "tarsendo_new");
    auto deleteFn = entryPoint<TarsendoDeleteFn>(module, "tarsendo_delete");
    auto loadFn = entryPoint<TarsendoLoadRuntimeFn>(module, "tarsendo_load_runtime");
    auto predictFn = entryPoint<TarsendoPredictFn>(module, "tarsendo_predict_id_grayscale_img");
    auto lastErrFn = entryPoint<TarsendoGetLastErrFn>(module, "tarsendo_get_last_err");
    auto lastErrStrFn = entryPoint<TarsendoGetLastErrStrFn>(module, "tarsendo_get_last_err_str");
    // All six entry points must resolve. Otherwise the module is released and loaded stays false.
    if (!newFn || !deleteFn || !loadFn || !predictFn || !lastErrFn || !lastErrStrFn) {
        freeRuntimeModule(runtime);
        return kRuntimeMissing;
    }

    void* instance = newFn();
    if (!instance) {
        freeRuntimeModule(runtime);
        return kRuntimeInitFailed;
    }
    runtime.instance = instance;
    // A non-zero result is failure. The instance is deleted and cleared before the module is
    // freed, since the delete function comes from that module.
    if (loadFn(instance, initModelPath, predictModelPath) != 0) {
        deleteFn(instance);
        runtime.instance = nullptr;
        freeRuntimeModule(runtime);
        return kRuntimeInitFailed;
    }

    // The function pointers and loaded are set only after every step has succeeded.
    runtime.tarsendo_new = newFn;
    runtime.tarsendo_load_runtime = loadFn;
    runtime.tarsendo_delete = deleteFn;
    runtime.tarsendo_predict_id_grayscale_img = predictFn;
    runtime.tarsendo_get_last_err = lastErrFn;
    runtime.tarsendo_get_last_err_str = lastErrStrFn;
    runtime.loaded = true;
    return kRuntimeLoaded;
}

std::int32_t computeVeinDescriptor(const std::uint8_t* image, std::int32_t height, std::int32_t width, void* out) {
    if (loadTarsendoRuntime() != kRuntimeLoaded) return kNoDescriptor;
    TarsendoRuntime& runtime = tarsendoRuntime();
    TarsendoPrediction record;
    {
        ctLockedResource::Holder hold(runtime.lock);
        record = runtime.tarsendo_predict_id_grayscale_img(runtime.instance, image, height, width);
        // The Holder releases the lock on this early return too, and out is left untouched.
        if (runtime.tarsendo_get_last_err(runtime.instance) != 0) return kNoDescriptor;
    }
    // The prediction is copied out after the lock is released: 256 bytes into the caller's buffer.
    std::memcpy(out, &record, sizeof record);
    return kSuccess;
}

}  // namespace solmirra
