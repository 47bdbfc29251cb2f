// Interface of our stand-in for the vein feature runtime `Tarsendo.dll`, for the tests and
// tools that drive it. The vein SDK itself does not include this header: it binds the runtime
// by name at run time, as it would bind the real one.
#pragma once

#include <cstdint>

extern "C" {

// The 64-value descriptor, returned by value.
struct TarsendoDescriptor {
    float values[64];
};

}  // extern "C"

namespace tarsendo_standin {

// Settings, read from the process environment at each call so that a test can change them
// between calls without reloading the DLL.
//   TARSENDO_STANDIN_FAIL     "new": tarsendo_new returns null; "load": tarsendo_load_runtime
//                             fails; "predict": each prediction sets a last error.
//   TARSENDO_STANDIN_LOG      file to which every call appends one line (see below).
//   TARSENDO_STANDIN_GATE     a name N: each prediction, once inside, releases the semaphore
//                             N + kGateInsideSuffix and then waits for the event
//                             N + kGateReleaseSuffix (both made by the test), so that a test
//                             knows when predictions are inside and holds them there. The wait
//                             is bounded by kGateTimeoutMs; a prediction that gives up logs
//                             "gate timeout", one that finds no semaphore or event "gate missing".
inline constexpr const wchar_t* kFailVariable = L"TARSENDO_STANDIN_FAIL";
inline constexpr const wchar_t* kLogVariable = L"TARSENDO_STANDIN_LOG";
inline constexpr const wchar_t* kGateVariable = L"TARSENDO_STANDIN_GATE";
inline constexpr const wchar_t* kGateInsideSuffix = L".inside";
inline constexpr const wchar_t* kGateReleaseSuffix = L".release";
inline constexpr unsigned long kGateTimeoutMs = 30000;

// Log lines:
//   "new"                               an instance was created
//   "load <init path>|<predict path> <result>"   paths as received (UTF-8)
//   "predict <height>x<width> <last error>"
//   "overlap"                           a prediction started while another was running
//   "gate timeout", "gate missing"      see TARSENDO_STANDIN_GATE
//   "delete"                            an instance was deleted
//   "unload live=<instances not deleted>"  the DLL is being unloaded

// Model files: text whose first line must be exactly the signature below; the prediction
// model may carry a line "scale <value>" (default 0.01) multiplying each 8 x 8 cell mean.
inline constexpr const char* kInitSignature = "TARSENDO INIT MODEL 1";
inline constexpr const char* kPredictSignature = "TARSENDO PREDICT MODEL 1";

// Last errors of an instance.
inline constexpr std::int32_t kErrNone = 0;
inline constexpr std::int32_t kErrBadImage = 1;
inline constexpr std::int32_t kErrInjected = 2;
inline constexpr std::int32_t kErrNotLoaded = 3;

}  // namespace tarsendo_standin
