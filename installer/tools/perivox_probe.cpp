// Developer tool (not shipped): prints what the bootstrapper makes of a command line and, given
// a package, what the product object loads from it and which mode the run would take, as
// name=value lines. Exits with the installer code raised, 0 when none was.
//
//   perivox_probe [--package FILE] [--pages ANSWER,...] -- INSTALLER COMMAND LINE
//
// Everything after " -- " is the installer's command line, split as the program splits it.
// Page answers, one per page shown: ok, cancel, a number (any other dialog result), custom (the
// setup-type page with the custom setup), repair, modify, remove (the maintenance page's choice).
// Without answers every page says ok.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <deque>
#include <string>

#include "installer/core/install_operation.h"
#include "installer/core/msi_api_win32.h"
#include "installer/core/msi_exception.h"
#include "installer/core/msi_product.h"
#include "installer/core/msi_strings.h"
#include "installer/core/setup_flows.h"
#include "installer/core/startup_options.h"

using namespace perivox;

namespace {

// Drops carriage returns and shows line feeds as a literal "\n", so "a\r\nb" prints as "a\nb".
// Every value then stays on one name=value line that a script can split at the first '='.
void Line(const std::wstring& name, const std::wstring& value) {
    // Values on one line each: line breaks of the installer's texts are shown as \n.
    std::wstring v;
    for (wchar_t c : value) {
        if (c == L'\r') continue;
        if (c == L'\n')
            v += L"\\n";
        else
            v += c;
    }
    std::wprintf(L"%ls=%ls\n", name.c_str(), v.c_str());
}
// Numbers are printed in decimal, and flags as 1 or 0, through the same line writer.
void Line(const std::wstring& name, long long value) { Line(name, std::to_wstring(value)); }
void Flag(const std::wstring& name, bool value) { Line(name, value ? L"1" : L"0"); }

// The real installer, with every action it is asked to run noted.
class NotingMsiApi : public WindowsMsiApi {
public:
    // Forwards to the real installer, then prints "action.NAME=result" in the order the actions
    // are called.
    std::uint32_t DoAction(MsiHandle install, const wchar_t* action) override {
        const std::uint32_t rc = WindowsMsiApi::DoAction(install, action);
        Line(std::wstring(L"action.") + action, rc);
        return rc;
    }
};

class AnsweringPages : public WizardPages {
public:
    // Splits the list at commas. An empty list gives no answers, "ok,,cancel" gives an empty
    // middle answer, and a trailing comma gives an empty last answer. Empty answers act as ok.
    explicit AnsweringPages(const std::wstring& list) {
        std::size_t at = 0;
        while (at <= list.size() && !list.empty()) {
            const std::size_t comma = list.find(L',', at);
            answers_.push_back(list.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at));
            if (comma == std::wstring::npos) break;
            at = comma + 1;
        }
    }
    // Each page prints what it was shown, then takes the next answer in the list.
    int SimpleInstallWelcome(const std::wstring&, const std::wstring& name) override {
        Line(L"page.welcome.name", name);
        return Answer(L"welcome");
    }
    int LicenseAgreement(const std::wstring&, const char*, std::uint32_t size) override {
        Line(L"page.license.size", size);
        return Answer(L"license");
    }
    int SetupType(const std::wstring&, bool* customSelected) override {
        const int r = Answer(L"setuptype");
        *customSelected = last_ == L"custom";
        return r;
    }
    int CustomProduct(const std::wstring&, CMsiProduct&, bool modifyMode) override {
        Flag(L"page.custom.modify", modifyMode);
        return Answer(L"custom");
    }
    int UpdateProduct(const std::wstring&, const std::wstring& oldVersion, const std::wstring& newVersion) override {
        Line(L"page.update.old", oldVersion);
        Line(L"page.update.new", newVersion);
        return Answer(L"update");
    }
    int Maintenance(const std::wstring&, bool singleFeature, bool simpleMode, std::int32_t* choice) override {
        Flag(L"page.maintenance.single", singleFeature);
        Flag(L"page.maintenance.simple", simpleMode);
        const int r = Answer(L"maintenance");
        *choice = last_ == L"repair"   ? kOperationRepair
                  : last_ == L"modify" ? kOperationModify
                  : last_ == L"remove" ? kOperationRemove
                                       : 0;
        return r;
    }

private:
    // When the list runs out, every further page answers "ok". A leading digit or '-' is read with
    // _wtoi, so "-1" gives -1 and "7x" gives 7. Every other word, including repair or custom,
    // returns kPageOk, and the page uses `last_` for its choice.
    int Answer(const wchar_t* page) {
        last_ = answers_.empty() ? L"ok" : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        Line(L"page", std::wstring(page) + L":" + last_);
        if (last_ == L"cancel") return kPageCancel;
        if (!last_.empty() && (last_[0] == L'-' || (last_[0] >= L'0' && last_[0] <= L'9'))) return _wtoi(last_.c_str());
        return kPageOk;
    }
    std::deque<std::wstring> answers_;
    std::wstring last_;
};

void PrintOptions(const CStartupOptions& o) {
    Line(L"option.msi", o.GetMsi());
    Line(L"option.out", o.GetOut());
    Line(L"option.prname", o.GetProductName());
    Line(L"option.filedsc", o.GetFileDescription());
    Line(L"option.ver", o.GetVersion());
    Flag(L"option.pack", o.m_bPack);
    Flag(L"option.packcomplete", o.m_bPackComplete);
    Flag(L"option.silent", o.m_bSilent);
    Flag(L"option.silentinstall", o.m_bSilentInstall);
    Flag(L"option.silentremove", o.m_bSilentRemove);
    Flag(L"option.silentrepair", o.m_bSilentRepair);
}

// Features are numbered from 0 in the order GetFeatures returns them.
void PrintProduct(CMsiProduct& p) {
    Line(L"product.name", p.m_strProductName);
    Line(L"product.version", p.m_strProductVersion);
    Line(L"product.installfolder", p.m_strInstallFolder);
    Flag(L"product.hasstartmenufolder", p.m_bHasStartMenuFolder);
    Line(L"product.startmenufolder", p.m_strStartMenuFolder);
    Flag(L"product.desktopshortcut.offered", p.m_bDesktopShortcutOffered);
    Flag(L"product.desktopshortcut", p.m_bDesktopShortcut);
    const auto features = p.GetFeatures();
    Line(L"product.features", static_cast<long long>(features.size()));
    for (std::size_t i = 0; i < features.size(); ++i) {
        const std::wstring f = L"feature." + std::to_wstring(i) + L".";
        Line(f + L"key", features[i]->m_strFeature);
        Line(f + L"title", features[i]->m_strTitle);
        Line(f + L"description", features[i]->m_strDescription);
        Line(f + L"installed", features[i]->m_nInstalled);
        Line(f + L"action", features[i]->m_nAction);
        Line(f + L"cost", features[i]->m_nCost);
        Line(f + L"attributes", features[i]->m_nAttributes);
    }
    Flag(L"product.license", p.m_pLicenseText != nullptr);
    Line(L"product.license.size", p.m_nLicenseTextSize);
    Line(L"product.space.required", p.m_nSpaceRequired);
    Line(L"product.space.available", p.m_nSpaceAvailable);
    Line(L"product.space.remaining", p.m_nSpaceRemaining);
    Flag(L"product.olderfound", p.m_bOlderFound);
    Line(L"product.oldversion", p.m_strOldVersion);
    Flag(L"product.simpleinstall", p.m_bSimpleInstall);
    Flag(L"product.skiplicense", p.m_bSkipLicenseAgreement);
    Line(L"product.specialname", p.m_strSpecialProductName);
    Line(L"product.oldstartuppath", p.GetOldStartupPath());
}

// The text after the first " -- " of the tool's own line: the installer's command line.
std::wstring InstallerCommandLine(const std::wstring& own) {
    // Looks for " --" followed by a space. On "probe --package a.msi -- /x y", the first match is
    // followed by 'p', so the search goes on, and the second returns "/x y". A " --" at the very
    // end gives an empty line.
    std::size_t at = 0;
    while ((at = own.find(L" --", at)) != std::wstring::npos) {
        const std::size_t end = at + 3;
        if (end == own.size()) return L"";
        if (own[end] == L' ') return own.substr(end + 1);
        at = end;
    }
    return L"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring package, pages;
    // Only options before the "--" argument are read here. Anything unrecognised, or an option
    // missing its value, prints usage and exits with 2.
    for (int i = 1; i < argc && std::wstring(argv[i]) != L"--"; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--package" && i + 1 < argc)
            package = argv[++i];
        else if (a == L"--pages" && i + 1 < argc)
            pages = argv[++i];
        else {
            std::fwprintf(stderr, L"usage: perivox_probe [--package FILE] [--pages ANSWER,...] -- COMMAND LINE\n");
            return 2;
        }
    }
    // Taken from the raw command line rather than argv, so the installer's part keeps its quoting
    // for the program's own parser.
    const std::wstring commandLine = InstallerCommandLine(GetCommandLineW());
    Line(L"commandline", commandLine);
    CStartupOptions options;
    options.Parse(commandLine.c_str());
    PrintOptions(options);
    // Without a package only the parsed options are printed, and the exit code is 0.
    if (package.empty()) return 0;

    NotingMsiApi api;
    ScopedMsi use(api);
    // Keeps the installer from showing its own UI while the package is opened and its actions run.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    wchar_t full[MAX_PATH] = {};
    // A relative package path is made absolute against the current folder before opening.
    GetFullPathNameW(package.c_str(), MAX_PATH, full, nullptr);
    MSIHANDLE install = 0;
    std::uint32_t code = 0;
    try {
        const UINT opened = MsiOpenPackageW(full, &install);
        // An open failure goes through the same exception path, so its code becomes the tool's
        // exit code.
        if (opened != 0) throw CMsiException(opened);
        CMsiProduct product(install);
        product.GetProductName();  // as the start-up does, for the title
        product.RunUiSequence();
        product.Load();
        const int state = product.QueryProductState();
        PrintProduct(product);
        Line(L"product.state", state);
        Flag(L"product.scheduledreboot", product.HasScheduledReboot());

        // Starts as an install, and SelectMode may change it. It is printed before a rethrow, so a
        // failed selection still shows the mode it reached.
        std::int32_t operation = kOperationInstall;
        const std::wstring title = product.m_strProductName + L" Setup";
        AnsweringPages answering(pages);
        SetupFlows flows(operation, title, options.m_bSilent, answering);
        try {
            flows.SelectMode(state, install, product, options);
        } catch (const CMsiException&) {
            Line(L"mode.operation", operation);
            throw;
        }
        Line(L"mode.operation", operation);
        // Reads the properties as SelectMode left them on the session.
        for (const wchar_t* name : {L"REMOVE", L"REINSTALL", L"REINSTALLMODE"}) {
            std::wstring value;
            GetPropertyString(install, name, value);
            Line(std::wstring(L"property.") + name, value);
        }
        Line(L"target.INSTALLLOCATION", product.m_strInstallFolder);
        Line(L"target.PRODUCTSTARTMENUFOLDER", product.m_strStartMenuFolder);
    } catch (const CMsiException& e) {
        // The installer code raised becomes the exit code; it stays 0 when nothing was raised.
        code = e.m_code;
        Line(L"error.code", code);
        Line(L"error.description", e.GetDescription());
    }
    // The package handle is closed whether or not an exception was raised.
    if (install) MsiCloseHandle(install);
    return static_cast<int>(code);
}
