// The adapter's registry settings: HKLM SOFTWARE\Kestrova\WinBio in the 64-bit view, read
// with KEY_READ at every Attach. The DLL reads the real registry; tests give their own store.
#pragma once

#include <cstdint>
#include <optional>

namespace haskeld {

// Registry codes the store answers with.
inline constexpr long kSettingOk = 0;          // ERROR_SUCCESS
inline constexpr long kSettingMissing = 2;     // ERROR_FILE_NOT_FOUND: key or value
inline constexpr long kSettingMoreData = 234;  // ERROR_MORE_DATA: buffer too small

// Registry value types the rules tell apart.
inline constexpr std::uint32_t kRegDword = 4;  // REG_DWORD

class SettingsStore {
public:
    // Reads value `name` of the adapter's key as the registry does into a buffer of *size
    // bytes: kSettingOk with *type, the bytes and *size set; kSettingMoreData with *size set
    // to the value's length when the buffer is too small; kSettingMissing when the key or
    // the value is absent; any other code for another failure.
    virtual long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) = 0;

protected:
    ~SettingsStore() = default;
};

// The value only when it reads back as exactly 4 bytes of REG_DWORD; otherwise none, and the
// caller keeps its default.
std::optional<std::uint32_t> ReadDwordSetting(SettingsStore& store, const wchar_t* name);

}  // namespace haskeld
