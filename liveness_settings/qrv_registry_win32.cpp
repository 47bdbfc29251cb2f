/*
 * Maps each QrvRegistry call onto the matching Win32 registry function under HKEY_LOCAL_MACHINE,
 * with HKEY handles passed through as the opaque Key. The static_asserts check that the constants
 * spelled out in qrv_settings.h equal the <windows.h> values. The portable store therefore passes
 * the right type, option and access masks.
 */
#include "liveness_settings/qrv_registry_win32.h"

#include <windows.h>

namespace ondralt {

static_assert(kRegDword == REG_DWORD);
static_assert(kRegOptionNonVolatile == REG_OPTION_NON_VOLATILE);
static_assert(kAccessRead64 == (KEY_READ | KEY_WOW64_64KEY));
static_assert(kAccessReadWrite64 == (KEY_READ | KEY_WRITE | KEY_WOW64_64KEY));

long Win32QrvRegistry::OpenKey(const wchar_t* subKey, std::uint32_t access, Key* key) {
    HKEY opened = nullptr;
    // The Win32 result code is returned as it is. Callers check it before they use *key.
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, access, &opened);
    *key = opened;
    return rc;
}

long Win32QrvRegistry::CreateKey(const wchar_t* subKey, std::uint32_t options, std::uint32_t access, Key* key) {
    HKEY created = nullptr;
    const LONG rc =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, options, access, nullptr, &created, nullptr);
    *key = created;
    return rc;
}

long Win32QrvRegistry::QueryValue(Key key, const wchar_t* name, std::uint32_t* type, std::uint8_t* data,
                                  std::uint32_t* size) {
    // n enters as the buffer's room and leaves as the value's length. With a 4-byte buffer, an
    // 8-byte value gives ERROR_MORE_DATA and a size of 8.
    DWORD t = 0, n = *size;
    const LONG rc = RegQueryValueExW(static_cast<HKEY>(key), name, nullptr, &t, data, &n);
    *type = t;
    *size = n;
    return rc;
}

long Win32QrvRegistry::SetValue(Key key, const wchar_t* name, std::uint32_t type, const std::uint8_t* data,
                                std::uint32_t size) {
    return RegSetValueExW(static_cast<HKEY>(key), name, 0, type, data, size);
}

void Win32QrvRegistry::CloseKey(Key key) { RegCloseKey(static_cast<HKEY>(key)); }

}  // namespace ondralt
