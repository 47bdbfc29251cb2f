// Binding of the vein feature runtime `Tarsendo.dll`: loaded from the library's own directory
// on the first descriptor request, one instance shared by all threads under one lock, deleted
// and unloaded when the library unloads.
#pragma once

#include <cstdint>

#include "vein_sdk/ct_locked_resource.h"

namespace solmirra {

// What the runtime's prediction returns by value: 64 single-precision values.
struct TarsendoPrediction {
    float values[64];
};
static_assert(sizeof(TarsendoPrediction) == 256);

using TarsendoNewFn = void* (*)();
using TarsendoLoadRuntimeFn = std::int32_t (*)(void* instance, const char* initModelPath, const char* predictModelPath);
using TarsendoDeleteFn = void (*)(void* instance);
using TarsendoPredictFn = TarsendoPrediction (*)(void* instance, const std::uint8_t* image, std::int32_t height,
                                                 std::int32_t width);
using TarsendoGetLastErrFn = std::int32_t (*)(void* instance);
using TarsendoGetLastErrStrFn = const char* (*)(void* instance);

struct TarsendoRuntime {
    TarsendoRuntime();
    // Deletes the instance, then frees the runtime; neither when the process is terminating,
    // since the runtime may already be gone by then.
    ~TarsendoRuntime();
    TarsendoRuntime(const TarsendoRuntime&) = delete;
    TarsendoRuntime& operator=(const TarsendoRuntime&) = delete;

    bool loaded;
    void* module;  // the runtime's module handle
    ctLockedResource lock;
    TarsendoNewFn tarsendo_new;
    TarsendoLoadRuntimeFn tarsendo_load_runtime;
    TarsendoDeleteFn tarsendo_delete;
    TarsendoPredictFn tarsendo_predict_id_grayscale_img;
    TarsendoGetLastErrFn tarsendo_get_last_err;
    TarsendoGetLastErrStrFn tarsendo_get_last_err_str;
    void* instance;
};

// The process-wide binding (library_state.cpp).
TarsendoRuntime& tarsendoRuntime();

// Loader results; none of them leaves the library (the exports report 50).
inline constexpr std::int32_t kRuntimeLoaded = 0;
inline constexpr std::int32_t kRuntimePathFailed = 3;
inline constexpr std::int32_t kRuntimeMissing = 4;
inline constexpr std::int32_t kRuntimeInitFailed = 5;

// 0 when loaded (or already loaded), else 3, 4 or 5; a failed load is retried by the next call.
std::int32_t loadTarsendoRuntime();

// 0 with 256 bytes written to `out`, or 50 with nothing written.
std::int32_t computeVeinDescriptor(const std::uint8_t* image, std::int32_t height, std::int32_t width, void* out);

}  // namespace solmirra
