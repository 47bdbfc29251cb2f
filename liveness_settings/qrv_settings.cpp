/*
 * Reads and writes the two REG_DWORD values through the QrvRegistry seam. Each readDword or
 * writeDword opens or creates the settings key itself and closes it before returning. Load and
 * Save apply their acceptance rules on top of these helpers. StoredThreshold and
 * DefaultStoredThreshold convert between the 0.0..1.0 threshold and its stored form.
 */
#include "liveness_settings/qrv_settings.h"

#include <cmath>
#include <cstring>

namespace ondralt {

namespace {

// One REG_DWORD value: accepted only when it is exactly 4 bytes, so that a shorter value
// never hands over bytes it did not set.
bool readDword(QrvRegistry& registry, const wchar_t* name, std::uint32_t& out) {
    QrvRegistry::Key key = nullptr;
    // A missing key returns false, so Load leaves the caller's member unchanged.
    if (registry.OpenKey(kSettingsKey, kAccessRead64, &key) != 0) return false;
    std::uint8_t data[4] = {};
    std::uint32_t type = 0, size = sizeof data;
    const long rc = registry.QueryValue(key, name, &type, data, &size);
    registry.CloseKey(key);
    // The result is checked only after CloseKey, so the key is closed on every path once it has
    // been opened.
    if (rc != 0 || type != kRegDword || size != sizeof data) return false;
    std::memcpy(&out, data, sizeof out);
    return true;
}

bool writeDword(QrvRegistry& registry, const wchar_t* name, std::uint32_t value) {
    QrvRegistry::Key key = nullptr;
    // CreateKey also makes the key when it does not exist yet, so a first save works.
    if (registry.CreateKey(kSettingsKey, kRegOptionNonVolatile, kAccessReadWrite64, &key) != 0) return false;
    std::uint8_t data[4];
    std::memcpy(data, &value, sizeof data);
    const long rc = registry.SetValue(key, name, kRegDword, data, sizeof data);
    registry.CloseKey(key);
    return rc == 0;
}

}  // namespace

bool QrvSettings::Load(QrvRegistry& registry, QrvSettings& settings) {
    std::uint32_t value = 0;
    // A missing or unusable QrvMode keeps the caller's mode and does not stop the threshold read.
    if (readDword(registry, kQrvModeValue, value)) settings.mode = value;
    if (!readDword(registry, kMqrvThresholdValue, value)) return true;
    // A stored 12000 returns false, and the threshold keeps its earlier value.
    if (value > kMaxStoredThreshold) return false;
    settings.threshold = value;
    return true;
}

bool QrvSettings::Save(QrvRegistry& registry, const QrvSettings& settings) {
    // && stops at the first failure: if QrvMode cannot be written, MQRVThreshold is not tried.
    return writeDword(registry, kQrvModeValue, settings.mode) &&
           writeDword(registry, kMqrvThresholdValue, settings.threshold);
}

// 0.5 gives 5000, and 0.99999 gives 9999.
std::uint32_t StoredThreshold(double threshold) { return static_cast<std::uint32_t>(threshold * 10000.0); }

std::uint32_t DefaultStoredThreshold(bool libraryOk, double libraryValue) {
    // A NaN fails both comparisons, so the negated test rejects it. 1.2 and -0.1 both give 0.
    if (!libraryOk || !std::isfinite(libraryValue) || !(libraryValue >= 0.0 && libraryValue <= 1.0)) return 0;
    return StoredThreshold(libraryValue);
}

}  // namespace ondralt
