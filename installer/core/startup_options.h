// The installer's command line: pack mode with its five values, or one of the silent runs.
#pragma once

#include <string>
#include <vector>

namespace perivox {

// The application's command line: the process's line without the program's own name, as the
// program's entry receives it (a quoted name ends at its closing quote, else at a blank).
std::wstring ApplicationCommandLine(const std::wstring& processLine);

class CStartupOptions {
public:
    // Splits the application's command line (without the program's own name) as the system
    // does and scans it; a line the splitter refuses leaves the defaults. Win32 only.
    void Parse(const wchar_t* commandLine);
    // The scan over the split arguments: names compared exactly, every name tested on every
    // argument, a value option takes the next argument (or nothing when it is the last).
    void ParseArguments(const std::vector<std::wstring>& arguments);

    std::wstring GetOut() const { return m_strOut; }
    std::wstring GetMsi() const { return m_strMsi; }
    std::wstring GetProductName() const { return m_strProductName; }
    std::wstring GetFileDescription() const { return m_strFileDescription; }
    std::wstring GetVersion() const { return m_strVersion; }

    std::wstring m_strOut;
    std::wstring m_strMsi;
    bool m_bPackComplete = false;
    bool m_bPack = false;
    bool m_bSilent = false;
    bool m_bSilentInstall = false;
    bool m_bSilentRemove = false;
    bool m_bSilentRepair = false;
    std::wstring m_strProductName;
    std::wstring m_strFileDescription;
    std::wstring m_strVersion;
};

}  // namespace perivox
