// The SDK's numbered parameters and the mode switch that installs a tuning profile.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/sdk_result.h"

namespace fpsdk {

// Writes a u32 to value, except for code 5, which writes a u64.
SdkResult GetSdkParameter(MatcherContext* context, std::uint32_t code, void* value);
// Most codes use the low 32 bits. A refused value changes nothing.
SdkResult SetSdkParameter(MatcherContext* context, std::uint32_t code, std::uint64_t value);

// Stores the mode; mode 1 installs set 0 and modes 2, 3 install set 1 (profile number,
// extraction tuning, matcher tuning, active FAR table, derived level).
void SelectTuningProfile(MatcherContext* context, std::uint32_t mode);

// The matcher part of a switch alone: matcher tuning, active FAR table and the derived level,
// for the pair branch of identification.
void SwitchMatcherSet(MatcherContext* context, std::uint32_t set);

// Seams to the scanner side. The built-in scanner access table is registered by its
// component (InstallScannerAccessComponent, scanner/scanner_access.h) once the scan library's
// calls are known; until then setting parameter 4 to 1 gives 2.
void SetBuiltInScannerAccess(const ScannerAccessTable* table);
const ScannerAccessTable* BuiltInScannerAccess();

// The scan library's global-parameter call that parameter 29 makes first; its result is not
// used. Null (the default) skips the call.
using ScanLibrarySetGlobalParameter = std::int32_t (*)(std::uint32_t id, const char* name, std::uint64_t value);
void SetScanLibraryGlobalParameter(ScanLibrarySetGlobalParameter call);

}  // namespace fpsdk
