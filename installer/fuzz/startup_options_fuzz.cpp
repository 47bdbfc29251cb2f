// The bootstrapper's command line. The input is the process's line as it reaches the program;
// its arguments are the same text cut at each NUL (the system's splitter is not here: Parse is
// that splitter and this scan). What must hold: the application's line is the process line
// without the program's name and the blanks after it; the options agree with themselves (the
// silent flag is any of the three, pack mode is complete with all five values); and options
// written back as arguments (the flags, then each value option with its value, an option whose
// name another value spells after that value) parse to the same options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/fuzz/installer_fuzz_input.h"
#include "installer/core/startup_options.h"

using namespace perivox;
using fuzz::Require;

namespace {

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

void CheckApplicationLine(const std::wstring& line) {
    const std::wstring rest = ApplicationCommandLine(line);
    Require(rest.size() <= line.size() && line.compare(line.size() - rest.size(), rest.size(), rest) == 0,
            "the application's line is not the end of the process line");
    Require(rest.empty() || !Blank(rest[0]), "the application's line starts with a blank");
    // What was cut: the name (no blank outside quotes) and the blanks behind it.
    std::wstring name = line.substr(0, line.size() - rest.size());
    while (!name.empty() && Blank(name.back())) name.pop_back();
    bool quoted = false;
    for (wchar_t c : name) {
        if (c == L'"')
            quoted = !quoted;
        else
            Require(quoted || !Blank(c), "the program's name was cut past a blank");
    }
    if (!rest.empty()) Require(name.size() < line.size() - rest.size(), "the name runs into the arguments");
}

struct Value {
    const wchar_t* name;
    std::wstring CStartupOptions::*field;
};
const Value kValues[] = {
    {L"-msi", &CStartupOptions::m_strMsi},
    {L"-out", &CStartupOptions::m_strOut},
    {L"-prname", &CStartupOptions::m_strProductName},
    {L"-filedsc", &CStartupOptions::m_strFileDescription},
    {L"-ver", &CStartupOptions::m_strVersion},
};

// The options as arguments. A value that spells a value option's name makes the scan take the
// argument after it as that option's value, so that option's own pair comes later.
std::vector<std::wstring> WriteBack(const CStartupOptions& o) {
    std::vector<std::wstring> args;
    if (o.m_bPack) args.push_back(L"-pack");
    if (o.m_bSilentInstall) args.push_back(L"-silentinstall");
    if (o.m_bSilentRemove) args.push_back(L"-silentremove");
    if (o.m_bSilentRepair) args.push_back(L"-silentrepair");
    bool written[5] = {};
    for (int round = 0; round < 5; ++round) {
        int pick = -1;
        for (int k = 0; k < 5 && pick < 0; ++k) {
            if (written[k]) continue;
            bool named = false;  // by a value not yet written
            for (int j = 0; j < 5; ++j) named |= !written[j] && j != k && o.*kValues[j].field == kValues[k].name;
            if (!named) pick = k;
        }
        Require(pick >= 0, "values that name each other in a circle");
        written[pick] = true;
        args.push_back(kValues[pick].name);
        args.push_back(o.*kValues[pick].field);
    }
    return args;
}

bool Same(const CStartupOptions& a, const CStartupOptions& b) {
    return a.m_strOut == b.m_strOut && a.m_strMsi == b.m_strMsi && a.m_bPackComplete == b.m_bPackComplete &&
           a.m_bPack == b.m_bPack && a.m_bSilent == b.m_bSilent && a.m_bSilentInstall == b.m_bSilentInstall &&
           a.m_bSilentRemove == b.m_bSilentRemove && a.m_bSilentRepair == b.m_bSilentRepair &&
           a.m_strProductName == b.m_strProductName && a.m_strFileDescription == b.m_strFileDescription &&
           a.m_strVersion == b.m_strVersion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::wstring line = fuzz::Reader::Decode(in.Rest());
    CheckApplicationLine(line);

    std::vector<std::wstring> arguments(1);
    for (wchar_t c : line) {
        if (c == L'\0')
            arguments.emplace_back();
        else
            arguments.back() += c;
    }
    CStartupOptions options;
    options.ParseArguments(arguments);
    Require(options.m_bSilent == (options.m_bSilentInstall || options.m_bSilentRemove || options.m_bSilentRepair),
            "the silent flag disagrees with the three silent options");
    bool allValues = true;
    for (const Value& v : kValues) allValues &= !(options.*v.field).empty();
    Require(options.m_bPackComplete == (options.m_bPack && allValues), "pack mode's completeness is wrong");
    Require(options.GetOut() == options.m_strOut && options.GetMsi() == options.m_strMsi &&
                options.GetProductName() == options.m_strProductName &&
                options.GetFileDescription() == options.m_strFileDescription &&
                options.GetVersion() == options.m_strVersion,
            "an accessor differs from its field");

    CStartupOptions again;
    again.ParseArguments(WriteBack(options));
    Require(Same(options, again), "the options written back parse to other options");
    return 0;
}
