#include "liveness_settings/settings_session.h"

namespace ondralt {

void RunSettingsSession(QrvRegistry& registry, SettingsSessionSeams& seams) {
    QrvSettings settings;
    double value = 0.0;
    const bool ok = seams.DefaultThreshold(&value);
    settings.threshold = DefaultStoredThreshold(ok, value);
    // A stored threshold out of range keeps the library default; nothing tells the user.
    (void)QrvSettings::Load(registry, settings);
    if (const std::optional<QrvSettings> edited = seams.RunDialog(settings)) {
        seams.ReportSave(QrvSettings::Save(registry, *edited));
    }
}

}  // namespace ondralt
