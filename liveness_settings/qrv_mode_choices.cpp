#include "liveness_settings/qrv_mode_choices.h"

#include <cwchar>

namespace ondralt {

QrvModeList BuildQrvModeList(std::uint32_t mode) {
    QrvModeList list;
    for (const QrvModeChoice& choice : kQrvModeChoices) {
        if (choice.mode == mode) list.selected = static_cast<int>(list.entries.size());
        list.entries.push_back({choice.text, choice.mode});
    }
    if (list.selected < 0) {
        wchar_t text[32];
        // unsigned long: 32 bits on Windows, wider elsewhere; the value is the same.
        std::swprintf(text, sizeof text / sizeof text[0], L"Mode: %lX", static_cast<unsigned long>(mode));
        list.selected = static_cast<int>(list.entries.size());
        list.entries.push_back({text, mode});
    }
    return list;
}

}  // namespace ondralt
