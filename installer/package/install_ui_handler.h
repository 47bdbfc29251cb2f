// The installer's messages while it runs the package: every message the installer would show
// in its own user interface comes to InstallUIHandlerProc, which turns it into the progress
// window, message boxes, the files-in-use page, and the reboot flags and final text that the
// start-up reads afterwards. Main thread only, inside the installer's calls.
#pragma once

#include <windows.h>

#include <msi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/install_operation.h"
#include "installer/package/install_ui_progress.h"

class CProgressDlg;

namespace perivox {

// Every message kind from INSTALLMESSAGE_FATALEXIT through INSTALLMESSAGE_SHOWDIALOG.
inline constexpr DWORD kInstallUIMessageFilter = 0x7FFF;

// What the handler shows besides the progress window; tests answer in its place.
class InstallUIShell {
public:
    virtual ~InstallUIShell() = default;
    virtual void Beep(UINT type) = 0;
    virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                           WORD language) = 0;
    // The files-in-use page, modal: IDRETRY, IDOK (continue) or IDCANCEL.
    virtual INT_PTR RunFilesInUse(const std::wstring& title, const std::vector<std::wstring>& fields) = 0;
};
InstallUIShell& SystemInstallUIShell();

class CInstallUIHandler {
public:
    explicit CInstallUIHandler(InstallUIShell& shell = SystemInstallUIShell());
    CInstallUIHandler(const CInstallUIHandler&) = delete;
    CInstallUIHandler& operator=(const CInstallUIHandler&) = delete;
    // A progress window still alive is left to the process's end.
    ~CInstallUIHandler() = default;

    // Right before ExecuteAction: the window may be shown from the next message on.
    void Start(std::int32_t operation, const std::wstring& title);
    // Right after ExecuteAction, whatever it returned: the progress window goes, through a
    // message the installer hands back to the handler.
    void Stop(MSIHANDLE install);

    // One message: prepare, dispatch, pump the thread's messages; the callback's result.
    int Handle(UINT messageValue, MSIHANDLE record);

    std::vector<std::wstring> m_fields;
    bool m_windowCreated = false;
    std::int32_t m_result = 0;
    std::uint32_t m_messageType = INSTALLMESSAGE_INFO;
    std::uint32_t m_boxStyle = 0;
    bool m_actionDataStep = false;
    std::wstring m_caption;
    std::uint16_t m_languageId = 0;
    std::int32_t m_progressTotal = 0;
    std::int32_t m_progressStart = 0;
    std::int64_t m_progressDone = 0;
    bool m_progressForward = true;
    bool m_scriptInProgress = false;
    CProgressDlg* m_progressWindow = nullptr;
    std::int32_t m_operation = 0;
    std::wstring m_title;
    bool m_started = false;
    bool m_windowShown = false;
    MSIHANDLE m_record = 0;
    bool m_rebootNeeded = false;
    bool m_rebootScheduled = false;
    std::wstring m_finalText;

private:
    void Prepare(UINT messageValue, MSIHANDLE record);
    void Dispatch();
    void ShowMessageBox(UINT stringId);
    void OnUserMessage();
    void OnFilesInUse();
    void OnActionStart();
    void OnActionData();
    void OnProgress();
    void OnCommonData();
    int PumpMessages();

    bool Has(std::size_t field) const { return field < m_fields.size(); }
    bool FieldIs(std::size_t field, const wchar_t* text) const { return Has(field) && m_fields[field] == text; }
    HWND BarWindow() const;
    void ShowBar();

    InstallUIShell* m_shell;
    InstallProgressBar m_bar;
    std::int32_t m_actionDataTicks = 0;  // ticks of one ACTIONDATA message, from action information
};

// The callback registered with MsiSetExternalUIRecord; `context` is the CInstallUIHandler.
int WINAPI InstallUIHandlerProc(LPVOID context, UINT messageValue, MSIHANDLE record);

}  // namespace perivox
