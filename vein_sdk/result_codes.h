// Result codes of the vein SDK: Windows system error codes, plus one code of the library's own
// with the customer-code bit (bit 29) set.
#pragma once

#include <cstdint>

namespace solmirra {

inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kNotEnoughMemory = 8;    // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::int32_t kGenFailure = 31;        // ERROR_GEN_FAILURE
inline constexpr std::int32_t kNoDescriptor = 50;      // ERROR_NOT_SUPPORTED
inline constexpr std::int32_t kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr std::int32_t kNotImplemented = 120;   // ERROR_CALL_NOT_IMPLEMENTED
inline constexpr std::int32_t kBadMagic = 0x20000015;

}  // namespace solmirra
