// The entries of the detection-method list: the fixed table, plus one entry for a stored mode
// that the table does not name, so that such a mode is shown and kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ondralt {

struct QrvModeChoice {
    const wchar_t* text;
    std::uint32_t mode;
};

inline constexpr QrvModeChoice kQrvModeChoices[] = {
    {L"Off", 0},
    {L"PQRV", 1},
    {L"MQRV", 8},
    {L"PQRV + MQRV", 9},
};

struct QrvModeList {
    struct Entry {
        std::wstring text;
        std::uint32_t mode;
    };
    std::vector<Entry> entries;
    int selected = -1;
};

// The list for a dialog showing `mode`: the table in order, then "Mode: %lX" when no entry
// matched; `selected` is the entry of `mode`.
QrvModeList BuildQrvModeList(std::uint32_t mode);

}  // namespace ondralt
