/*
 * Holds the application object and its start-up. InitInstance prepares common controls, COM and
 * the rich edit library, installs the Win32 installer calls and the page background source, parses
 * the command line and runs the start-up sequence. It then copies the outcome into the object's
 * fields and returns FALSE, so the framework ends the run with ExitInstance's code. SelectMode
 * hands the mode choice to SetupFlows.
 */
#include "installer/startup/perivox_app.h"

#include <commctrl.h>
#include <objbase.h>

#include "installer/core/msi_api_win32.h"
#include "installer/package/package_extraction_win32.h"
#include "installer/look/page_look.h"
#include "installer/package/log_file_win32.h"
#include "installer/resource.h"
#include "installer/core/setup_flows.h"
#include "installer/core/startup_options.h"
#include "installer/startup/startup_sequence.h"
#include "installer/startup/startup_system_win32.h"
#include "support/library_load_win32.h"

using namespace appfw;

BEGIN_MESSAGE_MAP(CPerivoxApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name: the framework takes the program's file name.
CPerivoxApp::CPerivoxApp() : CWinApp(nullptr) {}

// The framework's single application object.
CPerivoxApp theApp;

namespace {

// The installer calls that SetMsi receives by address; the object lives for the whole process.
perivox::WindowsMsiApi g_msi;

// Reads the application's bitmap, its size and brush each time the pages ask.
perivox::PageBackground ApplicationBackground() {
    return {theApp.m_bmpBackground.GetSafeHandle(), theApp.m_nBackgroundWidth, theApp.m_nBackgroundHeight,
            theApp.m_brBackground.GetSafeHandle()};
}

}  // namespace

std::wstring CPerivoxApp::MakeLogPath() { return perivox::MakeLogPath(); }

perivox::ExtractedPackage CPerivoxApp::ExtractPackage(CProgressThread* thread) {
    return perivox::ExtractPackage(thread);
}

BOOL CPerivoxApp::InitInstance() {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&classes);
    CoInitialize(nullptr);
    CWinApp::InitInstance();
    // The licence page's rich edit 2.0; the framework has no ActiveX controls to contain.
    support::LoadSystemLibrary(L"riched20.dll");
    perivox::SetMsi(&g_msi);
    perivox::SetPageBackgroundSource(&ApplicationBackground);

    perivox::CStartupOptions options;
    // The command line goes through ApplicationCommandLine before it is parsed.
    options.Parse(perivox::ApplicationCommandLine(GetCommandLineW()).c_str());
    m_bSilent = options.m_bSilent;
    perivox::WindowsStartupSystem system(*this);
    const perivox::StartupOutcome outcome = perivox::RunStartup(system, options);
    m_nExitCode = outcome.exitCode;
    m_nOperation = outcome.operation;
    m_strProductName = outcome.productName;
    m_strTitle = outcome.title;
    // FALSE means no message loop runs; the framework goes straight to ExitInstance, which returns
    // m_nExitCode.
    return FALSE;
}

void CPerivoxApp::SelectMode(int productState, perivox::MsiHandle install, perivox::CMsiProduct& product,
                             const perivox::CStartupOptions& options, perivox::WizardPages& pages) {
    // Builds a SetupFlows over the operation, title, silent flag and pages for each call.
    perivox::SetupFlows(m_nOperation, m_strTitle, m_bSilent, pages).SelectMode(productState, install, product, options);
}
