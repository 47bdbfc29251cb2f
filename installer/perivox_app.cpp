#include "installer/perivox_app.h"

#include <commctrl.h>
#include <objbase.h>

#include "installer/msi_api_win32.h"
#include "installer/setup_flows.h"
#include "installer/startup_options.h"

using namespace appfw;

BEGIN_MESSAGE_MAP(CPerivoxApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name: the framework takes the program's file name.
CPerivoxApp::CPerivoxApp() : CWinApp(nullptr) {}

CPerivoxApp theApp;

namespace {
perivox::WindowsMsiApi g_msi;
}  // namespace

BOOL CPerivoxApp::InitInstance() {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&classes);
    CoInitialize(nullptr);
    CWinApp::InitInstance();
    perivox::SetMsi(&g_msi);

    perivox::CStartupOptions options;
    options.Parse(perivox::ApplicationCommandLine(GetCommandLineW()).c_str());
    m_bSilent = options.m_bSilent;
    // The installation itself (extraction, package, pages, finish) is the start-up's to come.
    return FALSE;
}

void CPerivoxApp::SelectMode(int productState, perivox::MsiHandle install, perivox::CMsiProduct& product,
                             const perivox::CStartupOptions& options, perivox::WizardPages& pages) {
    perivox::SetupFlows(m_nOperation, m_strTitle, m_bSilent, pages).SelectMode(productState, install, product, options);
}
