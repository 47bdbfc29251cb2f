#include "installer/perivox_app.h"

#include <commctrl.h>
#include <objbase.h>

#include "installer/msi_api_win32.h"
#include "installer/pack_mode_win32.h"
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
    if (options.m_bPack) {
        if (!options.m_bPackComplete) {
            AfxMessageBox(perivox::kPackInvalidParameters, MB_ICONERROR);
            m_nExitCode = ERROR_INVALID_PARAMETER;
        } else if (!perivox::PackPackage(options)) {
            const DWORD error = GetLastError();
            AfxMessageBox(perivox::PackFailedText(options.m_strMsi, options.m_strOut, error).c_str(), MB_ICONERROR);
            // A build that packs must see the failure even when the code says nothing.
            m_nExitCode = error ? error : ERROR_GEN_FAILURE;
        }
        return FALSE;
    }
    m_bSilent = options.m_bSilent;
    // The installation itself (extraction, package, pages, finish) is the start-up's to come.
    return FALSE;
}

void CPerivoxApp::SelectMode(int productState, perivox::MsiHandle install, perivox::CMsiProduct& product,
                             const perivox::CStartupOptions& options, perivox::WizardPages& pages) {
    perivox::SetupFlows(m_nOperation, m_strTitle, m_bSilent, pages).SelectMode(productState, install, product, options);
}
