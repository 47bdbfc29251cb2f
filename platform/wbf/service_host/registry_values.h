// The adapter's settings key in the real registry of the Wine prefix (HKLM
// SOFTWARE\Kestrova\WinBio, 64-bit view). Every value a test sets or deletes is put back as it
// was when the object goes; a key it had to create is removed again when left empty.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wbfhost {

inline constexpr const wchar_t* kSettingsKey = L"SOFTWARE\\Kestrova\\WinBio";

class SettingsValues {
public:
    SettingsValues();
    ~SettingsValues();
    SettingsValues(const SettingsValues&) = delete;
    SettingsValues& operator=(const SettingsValues&) = delete;

    // Each answers the registry's own result code (ERROR_SUCCESS on success).
    LONG SetDword(const std::wstring& name, std::uint32_t value);
    LONG SetString(const std::wstring& name, const std::wstring& value);
    LONG SetQword(const std::wstring& name, std::uint64_t value);
    LONG SetBinary2(const std::wstring& name, std::uint8_t b0, std::uint8_t b1);
    LONG Delete(const std::wstring& name);

    struct Value {
        DWORD type;
        std::vector<std::uint8_t> data;
    };
    // What the registry holds now; none when the value is absent.
    std::optional<Value> Read(const std::wstring& name) const;

    // Puts every touched value back now (also done by the destructor).
    void Restore();

private:
    LONG Set(const std::wstring& name, DWORD type, const void* data, DWORD size);
    void Remember(const std::wstring& name);

    HKEY key_ = nullptr;
    bool created_ = false;
    std::map<std::wstring, std::optional<Value>> before_;
};

}  // namespace wbfhost
