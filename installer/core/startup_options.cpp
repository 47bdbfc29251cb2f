/*
 * Splits the program's own name off a raw process command line and scans already-split arguments
 * into the option fields.
 */
#include "installer/core/startup_options.h"

#include <cstddef>

namespace perivox {

std::wstring ApplicationCommandLine(const std::wstring& line) {
    std::size_t i = 0;
    bool quoted = false;
    // Quotes toggle a flag, so a blank between quotes does not end the name; in `"C:\a b\x.exe"
    // -pack` the scan stops at the blank after the closing quote.
    for (; i < line.size(); ++i) {
        if (line[i] == L'"')
            quoted = !quoted;
        else if (!quoted && (line[i] == L' ' || line[i] == L'\t'))
            break;
    }
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    // The rest follows all separating blanks; a line made only of the name gives an empty string.
    return line.substr(i);
}

void CStartupOptions::ParseArguments(const std::vector<std::wstring>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        // The value is scanned again as an argument of its own on the next turn.
        const std::wstring value = i + 1 < arguments.size() ? arguments[i + 1] : std::wstring();
        if (a == L"-pack") m_bPack = true;
        if (a == L"-msi") m_strMsi = value;
        if (a == L"-out") m_strOut = value;
        if (a == L"-prname") m_strProductName = value;
        if (a == L"-filedsc") m_strFileDescription = value;
        if (a == L"-ver") m_strVersion = value;
        // Each silent option also sets m_bSilent, and several silent flags can be set together.
        if (a == L"-silentinstall") m_bSilent = m_bSilentInstall = true;
        if (a == L"-silentremove") m_bSilent = m_bSilentRemove = true;
        if (a == L"-silentrepair") m_bSilent = m_bSilentRepair = true;
    }
    // Pack is complete only with -pack and all five values non-empty; a value option given as the
    // last argument gets an empty value and so leaves it false.
    m_bPackComplete = m_bPack && !m_strMsi.empty() && !m_strOut.empty() && !m_strProductName.empty() &&
                      !m_strFileDescription.empty() && !m_strVersion.empty();
}

}  // namespace perivox
