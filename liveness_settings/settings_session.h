// One run of the utility after the platform start-up: defaults, stored values, the dialog,
// the save and its report. Portable: the library, the dialog and the message box are seams.
#pragma once

#include <optional>

#include "liveness_settings/qrv_settings.h"

namespace ondralt {

class SettingsSessionSeams {
public:
    virtual ~SettingsSessionSeams() = default;
    // The scan library's default MQRV threshold (global parameter 14); false when it failed.
    virtual bool DefaultThreshold(double* value) = 0;
    // Runs the dialog on `settings`; the edited pair after OK, nothing after Cancel.
    virtual std::optional<QrvSettings> RunDialog(const QrvSettings& settings) = 0;
    // Tells the user whether the save succeeded.
    virtual void ReportSave(bool saved) = 0;
};

// Library id of the default MQRV threshold.
inline constexpr std::uint32_t kDefaultThresholdParameter = 14;

void RunSettingsSession(QrvRegistry& registry, SettingsSessionSeams& seams);

}  // namespace ondralt
