// The registry seam on the Windows registry: HKLM, the access masks as the store passes them.
#pragma once

#include "liveness_settings/qrv_settings.h"

namespace ondralt {

class Win32QrvRegistry : public QrvRegistry {
public:
    long OpenKey(const wchar_t* subKey, std::uint32_t access, Key* key) override;
    long CreateKey(const wchar_t* subKey, std::uint32_t options, std::uint32_t access, Key* key) override;
    long QueryValue(Key key, const wchar_t* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override;
    long SetValue(Key key, const wchar_t* name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override;
    void CloseKey(Key key) override;
};

}  // namespace ondralt
