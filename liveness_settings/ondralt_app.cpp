// The application object of Ondralt: its start-up runs one settings session and ends.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>
#include <optional>

#include "liveness_settings/ondralt_dlg.h"
#include "liveness_settings/qrv_registry_win32.h"
#include "liveness_settings/resource.h"
#include "liveness_settings/settings_session.h"
#include "platform/app_framework/themed_kit.h"
#include "platform/brivane/brivane_api.h"

using namespace appfw;

// theApp is the one instance. Its InitInstance runs the whole settings session and returns FALSE,
// so no message loop follows.
class COndraltApp : public CBCGPWinApp {
public:
    COndraltApp();
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COndraltApp, CBCGPWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

COndraltApp::COndraltApp() : CBCGPWinApp(TRUE) { SetVisualTheme(BCGP_VISUAL_THEME_2019_STYLE_2, nullptr); }

COndraltApp theApp;

namespace {

// The Windows side of the session: the scan library's default, the modal dialog and the message
// box.
class OndraltSeams : public ondralt::SettingsSessionSeams {
public:
    // `value` is meaningful only when this returns true. DefaultStoredThreshold then checks its
    // range.
    bool DefaultThreshold(double* value) override {
        return BrivaneGetGlobalParameter(ondralt::kDefaultThresholdParameter, value) != FALSE;
    }
    std::optional<ondralt::QrvSettings> RunDialog(const ondralt::QrvSettings& settings) override {
        // A second RunDialog would replace and destroy the previous dialog object.
        dialog_ = std::make_unique<COndraltDlg>(settings);
        // Any end other than IDOK, such as Cancel or Escape, returns nothing, so the session saves
        // nothing.
        if (dialog_->DoModal() != IDOK) return std::nullopt;
        return dialog_->GetSettings();
    }
    void ReportSave(bool saved) override {
        // The same flag chooses both the text and the icon, so the two always agree.
        const std::wstring text = LoadResourceString(saved ? IDS_PARAMS_APPLIED : IDS_PARAMS_FAILED);
        CBCGPMessageBox::Show(text.c_str(), saved ? MB_ICONINFORMATION : MB_ICONERROR);
    }

private:
    // Lives until the session is over, like the dialog object of the start-up.
    std::unique_ptr<COndraltDlg> dialog_;
};

}  // namespace

BOOL COndraltApp::InitInstance() {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&classes);
    CBCGPWinApp::InitInstance();
    // ActiveX hosting is not built: no control of the dialog is one.
    CoInitialize(nullptr);
    // This is the framework's own profile key. The QRV values live under kSettingsKey, which
    // Win32QrvRegistry opens under HKLM.
    SetRegistryKey(L"Kestrova");
    InitCommonControls();
    {
        ondralt::Win32QrvRegistry registry;
        OndraltSeams seams;
        ondralt::RunSettingsSession(registry, seams);
    }
    // FALSE ends the program once the session is over.
    return FALSE;
}
