#include "engine_adapter/engine_settings.h"

namespace haskeld {

std::optional<std::uint32_t> ReadDwordSetting(SettingsStore& store, const wchar_t* name) {
    std::uint8_t bytes[4] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof bytes;
    if (store.QueryValue(name, &type, bytes, &size) != kSettingOk) return std::nullopt;
    // A shorter value would leave part of the default in the buffer; another type means
    // something else was stored there.
    if (type != kRegDword || size != sizeof bytes) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace haskeld
