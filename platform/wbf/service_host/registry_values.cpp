/*
 * Keeps the adapter's settings key open in the 64-bit registry view and undoes every change made
 * through it. Set and Delete record, on the first touch of each name, what the value held before;
 * Restore writes those back or deletes values that did not exist. The destructor restores, then
 * removes the key when this object created it and it has been left empty.
 */
#include "platform/wbf/service_host/registry_values.h"

namespace wbfhost {

// If the key cannot be opened or created, key_ stays null, every method then does nothing or
// answers ERROR_INVALID_HANDLE, and disposition stays 0 so created_ is false.
SettingsValues::SettingsValues() {
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key_,
                        &disposition) != ERROR_SUCCESS)
        key_ = nullptr;
    created_ = disposition == REG_CREATED_NEW_KEY;
}

// Restore runs first so the emptiness check sees the key as it was before; a key that already
// existed, or that still holds values or subkeys, is left in place.
SettingsValues::~SettingsValues() {
    Restore();
    if (!key_) return;
    DWORD values = 0, subkeys = 0;
    const bool empty = RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       values == 0 && subkeys == 0;
    RegCloseKey(key_);
    if (created_ && empty) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_WOW64_64KEY, 0);
}

// Two calls: the first learns the type and size, the second fills the buffer. A value shrinking in
// between is handled by the resize; one growing makes the second call fail, which reads as absent.
std::optional<SettingsValues::Value> SettingsValues::Read(const std::wstring& name) const {
    if (!key_) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    Value v{type, std::vector<std::uint8_t>(size)};
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, v.data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    v.data.resize(size);
    return v;
}

void SettingsValues::Remember(const std::wstring& name) {
    // Only the first touch is recorded, so repeated sets still restore the original: absent,
    // SetDword 1, SetDword 2 leaves nullopt here, and Restore deletes the value.
    if (!before_.count(name)) before_[name] = Read(name);
}

LONG SettingsValues::Set(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    if (!key_) return ERROR_INVALID_HANDLE;
    Remember(name);
    return RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

LONG SettingsValues::SetDword(const std::wstring& name, std::uint32_t value) {
    return Set(name, REG_DWORD, &value, sizeof value);
}

LONG SettingsValues::SetString(const std::wstring& name, const std::wstring& value) {
    // The size counts the terminating null, e.g. "ab" is written as 3 wide characters, 6 bytes.
    return Set(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG SettingsValues::SetQword(const std::wstring& name, std::uint64_t value) {
    return Set(name, REG_QWORD, &value, sizeof value);
}

LONG SettingsValues::SetBinary2(const std::wstring& name, std::uint8_t b0, std::uint8_t b1) {
    const std::uint8_t bytes[2] = {b0, b1};
    return Set(name, REG_BINARY, bytes, sizeof bytes);
}

LONG SettingsValues::Delete(const std::wstring& name) {
    if (!key_) return ERROR_INVALID_HANDLE;
    Remember(name);
    const LONG rc = RegDeleteValueW(key_, name.c_str());
    // Deleting a value that is not there counts as success, so callers need not check first.
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

void SettingsValues::Restore() {
    if (!key_) return;
    // Values go back in the map's name order, and failures are ignored so one bad value does not
    // stop the rest.
    for (const auto& [name, value] : before_) {
        if (value)
            RegSetValueExW(key_, name.c_str(), 0, value->type, value->data.data(),
                           static_cast<DWORD>(value->data.size()));
        else
            RegDeleteValueW(key_, name.c_str());
    }
    before_.clear();
}

}  // namespace wbfhost
