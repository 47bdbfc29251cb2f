// Result codes of the fingerprint SDK. 0 is success; the scanner-access codes come from the
// scanner-access table and are passed on unchanged.
#pragma once

#include <cstdint>

namespace fpsdk {

using SdkResult = std::int32_t;

inline constexpr SdkResult kSdkOk = 0;
inline constexpr SdkResult kSdkOutOfMemory = 2;
inline constexpr SdkResult kSdkBadArgument = 3;  // null pointer, unknown code, out of range, malformed template
inline constexpr SdkResult kSdkWrongKind = 5;    // template of the wrong kind
inline constexpr SdkResult kSdkForeignScannerAccess = 6;
inline constexpr SdkResult kSdkViewsDisagree = 11;  // enrollment views do not show one finger
inline constexpr SdkResult kSdkNoView = 13;         // no view could be made, or a view is invalid
inline constexpr SdkResult kSdkNoScannerAccess = 201;

// Scanner failures reported by the scanner-access table.
inline constexpr SdkResult kSdkScannerOpenFailed = 202;
inline constexpr SdkResult kSdkScannerCallFailed = 203;
inline constexpr SdkResult kSdkScannerEmpty = 204;
inline constexpr SdkResult kSdkScannerFakeFinger = 205;
inline constexpr SdkResult kSdkScannerNotSupported = 206;
inline constexpr SdkResult kSdkScannerError5 = 207;
inline constexpr SdkResult kSdkScannerFrameSizeChanged = 208;
inline constexpr SdkResult kSdkScannerError12 = 209;

}  // namespace fpsdk
