// The adapter's registry key, read as the engines ask: the 64-bit view, the caller's buffer.
#include <windows.h>

#include "engine_adapter/adapter_system.h"

namespace haskeld {
namespace {

// Each query opens the key anew and closes it before returning, so no handle outlives a call.
class RegistrySettingsStore final : public SettingsStore {
public:
    long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        HKEY key = nullptr;
        LONG rc =
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kestrova\\WinBio", 0, KEY_READ | KEY_WOW64_64KEY, &key);
        if (rc != ERROR_SUCCESS) return rc;
        DWORD valueType = 0;
        // On entry *size is the caller's buffer capacity in bytes; on success it becomes the bytes
        // written.
        DWORD bytes = *size;
        rc = ::RegQueryValueExW(key, name, nullptr, &valueType, data, &bytes);
        ::RegCloseKey(key);
        // On ERROR_MORE_DATA the registry reports the size it needs, so a caller can retry with a
        // larger buffer; on any other failure type and size stay as given.
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            *type = valueType;
            *size = bytes;
        }
        return rc;
    }
};

// These equalities let QueryValue return raw registry codes as setting codes without translating
// them.
static_assert(ERROR_SUCCESS == kSettingOk && ERROR_FILE_NOT_FOUND == kSettingMissing &&
              ERROR_MORE_DATA == kSettingMoreData);

constinit RegistrySettingsStore g_settings;

}  // namespace

// Every caller shares this one process-wide instance.
SettingsStore& RegistrySettings() { return g_settings; }

}  // namespace haskeld
