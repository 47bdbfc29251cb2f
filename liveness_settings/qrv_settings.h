// The two live-finger-detection values the utility edits, and their store under the shared
// settings key. Portable: the registry is reached through `QrvRegistry`, so the rules of what
// is accepted are tested natively.
#pragma once

#include <cstdint>

namespace ondralt {

// What the registry seam needs of the Windows registry, shaped like the Win32 calls it stands
// for. Results are Windows error codes (0 success); keys are opaque.
class QrvRegistry {
public:
    using Key = void*;
    virtual ~QrvRegistry() = default;
    // RegOpenKeyExW under HKLM.
    virtual long OpenKey(const wchar_t* subKey, std::uint32_t access, Key* key) = 0;
    // RegCreateKeyExW under HKLM: no class, default security.
    virtual long CreateKey(const wchar_t* subKey, std::uint32_t options, std::uint32_t access, Key* key) = 0;
    // RegQueryValueExW: size in is the buffer's, size out the value's.
    virtual long QueryValue(Key key, const wchar_t* name, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* size) = 0;
    virtual long SetValue(Key key, const wchar_t* name, std::uint32_t type, const std::uint8_t* data,
                          std::uint32_t size) = 0;
    virtual void CloseKey(Key key) = 0;
};

inline constexpr const wchar_t* kSettingsKey = L"SOFTWARE\\Kestrova\\WinBio";
inline constexpr const wchar_t* kQrvModeValue = L"QrvMode";
inline constexpr const wchar_t* kMqrvThresholdValue = L"MQRVThreshold";

// The Win32 values, spelled out so the core needs no <windows.h> (checked against it in the
// Win32 seam).
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegOptionNonVolatile = 0;
inline constexpr std::uint32_t kAccessRead64 = 0x20119;       // KEY_READ | KEY_WOW64_64KEY
inline constexpr std::uint32_t kAccessReadWrite64 = 0x2011F;  // KEY_READ | KEY_WRITE | KEY_WOW64_64KEY

// Stored threshold: the MQRV threshold x 10000.
inline constexpr std::uint32_t kMaxStoredThreshold = 10000;

struct QrvSettings {
    std::uint32_t mode = 0;       // QrvMode bits: 1 PQRV, 8 MQRV
    std::uint32_t threshold = 0;  // MQRVThreshold

    // Overrides each member whose stored value is usable; FALSE only for a stored threshold
    // above 10000.
    static bool Load(QrvRegistry& registry, QrvSettings& settings);
    // QrvMode, then MQRVThreshold; stops at the first failure, leaving what was written.
    static bool Save(QrvRegistry& registry, const QrvSettings& settings);

    friend bool operator==(const QrvSettings&, const QrvSettings&) = default;
};

// A threshold in 0.0..1.0 as stored: x 10000, truncated toward zero.
std::uint32_t StoredThreshold(double threshold);

// The scan library's default threshold as stored. The library's answer is used only when it
// succeeded with a finite value in 0.0..1.0: anything else would make the conversion undefined
// or store a value that Load refuses.
std::uint32_t DefaultStoredThreshold(bool libraryOk, double libraryValue);

}  // namespace ondralt
