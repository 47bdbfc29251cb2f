/*
 * Turns installer messages into this program's user interface. SystemShell supplies the real beep,
 * message box and files-in-use page. Each message goes from InstallUIHandlerProc to Handle.
 * Prepare stores the record, creates the hidden progress window on the first message and shows it
 * once Start has run, then splits the type from the box style and copies the fields. Dispatch
 * routes the message by type and sets m_result, and PumpMessages drains the thread's queue before
 * returning that result. Stop ends the window through a DestroyProgressDlg action start, or
 * directly if the installer does not return that message.
 */
#include "installer/package/install_ui_handler.h"

#include <msiquery.h>

#include "installer/package/file_in_use.h"
#include "installer/look/look_resource_ids.h"
#include "installer/core/msi_strings.h"
#include "installer/package/package_resource_ids.h"
#include "installer/look/progress_dlg.h"

namespace perivox {

namespace {

class SystemShell : public InstallUIShell {
public:
    void Beep(UINT type) override { MessageBeep(type); }
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                   WORD language) override {
        return MessageBoxExW(owner, text.c_str(), caption.c_str(), style, language);
    }
    INT_PTR RunFilesInUse(const std::wstring& title, const std::vector<std::wstring>& fields) override {
        // The page has no parent window; its DoModal result goes straight back to the handler.
        CFileInUse page(title, fields, nullptr);
        return page.DoModal();
    }
};

}  // namespace

InstallUIShell& SystemInstallUIShell() {
    // A function-local static, built on first use and shared by every handler that takes the
    // default shell.
    static SystemShell shell;
    return shell;
}

CInstallUIHandler::CInstallUIHandler(InstallUIShell& shell) : m_shell(&shell) {}

void CInstallUIHandler::Start(std::int32_t operation, const std::wstring& title) {
    m_operation = operation;
    m_title = title;
    // Only lets Prepare show the window; the window is created whether or not this has run.
    m_started = true;
}

void CInstallUIHandler::Stop(MSIHANDLE install) {
    m_started = false;
    // All three fields carry the same text, so field 1 matches OnActionStart's check and Has(2)
    // holds.
    const MSIHANDLE record = MsiCreateRecord(3);
    if (!record) return;
    for (unsigned field = 1; field <= 3; ++field) MsiRecordSetStringW(record, field, L"DestroyProgressDlg");
    // When the installer returns this message, OnActionStart deletes the window and clears the
    // pointer, so the block below finds nothing to do.
    MsiProcessMessage(install, INSTALLMESSAGE_ACTIONSTART, record);
    MsiCloseHandle(record);
    // The request goes through the installer, which may not hand it back (no handler set, a
    // closed package): the window must go all the same.
    if (m_progressWindow) {
        ShowWindow(m_progressWindow->m_hWnd, SW_HIDE);
        delete m_progressWindow;
        m_progressWindow = nullptr;
    }
}

int CInstallUIHandler::Handle(UINT messageValue, MSIHANDLE record) {
    Prepare(messageValue, record);
    Dispatch();
    return PumpMessages();
}

int WINAPI InstallUIHandlerProc(LPVOID context, UINT messageValue, MSIHANDLE record) {
    // context must be the live CInstallUIHandler given at registration.
    return static_cast<CInstallUIHandler*>(context)->Handle(messageValue, record);
}

void CInstallUIHandler::Prepare(UINT messageValue, MSIHANDLE record) {
    m_record = record;
    // m_windowCreated is never cleared, so even after the window is deleted, no later message
    // creates another.
    if (!m_windowCreated) {
        // Hidden until the installation proper starts: the template has no visible style.
        m_progressWindow = new CProgressDlg;
        m_progressWindow->Create(IDD_PROGRESS, nullptr);
        m_windowCreated = true;
    }
    // Shown once only; m_windowShown stops later messages from showing it again or resetting its
    // title.
    if (m_started && m_progressWindow && !m_windowShown) {
        ShowWindow(m_progressWindow->m_hWnd, SW_SHOW);
        BringToFront(m_progressWindow->m_hWnd);
        SetWindowTextW(m_progressWindow->m_hWnd, m_title.c_str());
        m_progressWindow->SetOperation(m_operation);
        m_windowShown = true;
    }
    // Each message starts from 0; the Dispatch branches that need a result set it.
    m_result = 0;
    // The top byte is the message kind and the low 24 bits are MB_ flags; e.g.
    // INSTALLMESSAGE_ERROR | MB_OKCANCEL splits into ERROR and MB_OKCANCEL.
    m_boxStyle = messageValue & 0x00FFFFFFu;
    m_messageType = messageValue & 0xFF000000u;

    m_fields.clear();
    if (!record) return;
    const UINT count = MsiRecordGetFieldCount(record);
    // (UINT)-1 is the count returned for an invalid handle; the fields then stay empty.
    if (count == static_cast<UINT>(-1)) return;
    // Field 0 is included, so a record with n fields gives n + 1 entries.
    for (UINT field = 0; field <= count; ++field) {
        // A field that cannot be read stays empty in its place, so field k is always index k.
        std::wstring text;
        GetRecordString(record, field, text);
        m_fields.push_back(std::move(text));
    }
}

void CInstallUIHandler::Dispatch() {
    switch (m_messageType) {
    case INSTALLMESSAGE_FATALEXIT:
        m_boxStyle |= MB_ICONERROR;
        ShowMessageBox(IDS_BOX_FATAL_ERROR);
        break;
    case INSTALLMESSAGE_ERROR:
        m_boxStyle |= MB_ICONERROR;
        ShowMessageBox(IDS_BOX_INSTALL_ERROR);
        break;
    case INSTALLMESSAGE_WARNING:
        m_boxStyle |= MB_ICONWARNING;
        ShowMessageBox(IDS_BOX_WARNING);
        break;
    case INSTALLMESSAGE_USER:
        OnUserMessage();
        m_result = IDOK;
        break;
    case INSTALLMESSAGE_FILESINUSE:
        OnFilesInUse();
        // OnFilesInUse sets m_result itself from the page's answer.
        break;
    case INSTALLMESSAGE_OUTOFDISKSPACE:
        ShowMessageBox(IDS_BOX_DISK_SPACE);
        // No icon is added; the button the user presses becomes the result.
        break;
    case INSTALLMESSAGE_ACTIONSTART:
        OnActionStart();
        m_result = IDOK;
        break;
    case INSTALLMESSAGE_ACTIONDATA:
        OnActionData();
        m_result = IDOK;
        break;
    case INSTALLMESSAGE_PROGRESS:
        OnProgress();
        // Answering IDCANCEL to a progress message asks the installer to stop the run.
        m_result = m_progressWindow && m_progressWindow->m_cancelRequested ? IDCANCEL : IDOK;
        break;
    case INSTALLMESSAGE_COMMONDATA:
        OnCommonData();
        m_result = IDOK;
        break;
    default:  // INFO, RESOLVESOURCE, INITIALIZE, TERMINATE, SHOWDIALOG and later kinds
        m_result = IDOK;
        break;
    }
}

void CInstallUIHandler::ShowMessageBox(UINT stringId) {
    const std::wstring own = appfw::LoadResourceString(stringId);
    // Uses the caption from COMMONDATA type 1 once it has arrived, else the resource string.
    const std::wstring caption = m_caption.empty() ? own : m_caption;
    std::wstring text;
    if (m_record) {
        // On a nonzero return the raw field 0 is shown, or nothing when the record had no fields.
        if (FormatRecordString(0, m_record, text) != 0) text = Has(0) ? m_fields[0] : std::wstring();
    } else {
        text = own;
    }
    m_boxStyle |= MB_SETFOREGROUND;
    // The 0xF0 bits are the MB_ICON flags, so the beep matches the box's icon.
    m_shell->Beep(m_boxStyle & 0xF0);
    // Over the progress window while its object exists, hidden or not.
    const HWND owner = m_progressWindow ? m_progressWindow->m_hWnd : GetDesktopWindow();
    // The pressed button becomes the callback's result, e.g. IDRETRY or IDCANCEL.
    m_result = m_shell->MessageBox(owner, text, caption, m_boxStyle, m_languageId);
}

void CInstallUIHandler::OnUserMessage() {
    if (!Has(1)) return;
    // Field 1 names the user message: FinalDlgResult stores field 0 as the finish text, and
    // RebootNeed with field 0 equal to "1" raises the reboot flag.
    if (m_fields[1] == L"FinalDlgResult") m_finalText = m_fields[0];
    if (m_fields[1] == L"RebootNeed" && m_fields[0] == L"1") m_rebootNeeded = true;
}

void CInstallUIHandler::OnFilesInUse() {
    const INT_PTR answer = m_shell->RunFilesInUse(m_title, m_fields);
    // Continuing leaves the files to be replaced at restart; every answer is also passed back to
    // the installer.
    if (answer == IDOK) m_rebootNeeded = true;
    m_result = static_cast<std::int32_t>(answer);
}

void CInstallUIHandler::OnActionStart() {
    // A new action ends stepping per ACTIONDATA message until a PROGRESS type 1 message turns it
    // on again.
    m_actionDataStep = false;
    if (!Has(2)) return;
    if (m_fields[1] == L"DestroyProgressDlg" && m_progressWindow) {
        // Final for the run: no later message brings a progress window back.
        ShowWindow(m_progressWindow->m_hWnd, SW_HIDE);
        delete m_progressWindow;
        m_progressWindow = nullptr;
    }
    // Field 2 is the action's description; it is ignored when empty or when the window is gone.
    if (!m_fields[2].empty() && m_progressWindow) m_progressWindow->SetActionText(m_fields[2]);
    if (m_fields[1] == L"ScheduleReboot") m_rebootScheduled = true;
}

void CInstallUIHandler::OnActionData() {
    // Action information asked for a step per action-data message.
    if (!m_bar.HasTotal() || !m_actionDataStep || m_fields.empty() || !m_progressWindow) return;
    m_bar.Report(m_actionDataTicks);
    m_progressDone = m_bar.Done();
    ShowBar();
}

HWND CInstallUIHandler::BarWindow() const {
    if (!m_progressWindow) return nullptr;
    const HWND bar = m_progressWindow->m_progress.m_hWnd;
    // Returns null when the bar has no window, so callers skip sending it messages.
    return bar && IsWindow(bar) ? bar : nullptr;
}

// Callers check m_progressWindow before calling.
void CInstallUIHandler::ShowBar() { m_progressWindow->SetProgressPos(m_bar.Position()); }

void CInstallUIHandler::OnProgress() {
    if (!Has(1) || !m_progressWindow) return;
    const std::wstring& kind = m_fields[1];
    // Field 1 selects the kind: "0" resets with the total in field 2, the direction in field 3
    // ("0" means forward) and the script flag in field 4; "1" sets the ticks per ACTIONDATA
    // message; "2" adds field 2's ticks.
    if (kind == L"0") {
        if (!Has(4)) return;
        m_progressTotal = FieldInteger(m_fields[2]);
        m_progressForward = m_fields[3] == L"0";
        m_bar.Reset(m_progressTotal, m_progressForward);
        // A forward bar starts at 0; a backward bar starts at RangeMax().
        m_progressStart = m_bar.Position();
        m_progressDone = 0;
        if (const HWND bar = BarWindow()) {
            // PBM_SETRANGE32 takes the minimum in wParam (0 here) and the maximum in lParam.
            SendMessageW(bar, PBM_SETRANGE32, 0, m_bar.RangeMax());
            SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(m_progressStart), 0);
        }
        m_scriptInProgress = m_fields[4] != L"0";
    } else if (kind == L"1") {
        if (!Has(3)) return;
        // Field 3 equal to "0" turns stepping off; any other value turns it on with field 2 as the
        // tick count.
        if (m_fields[3] == L"0") {
            m_actionDataStep = false;
        } else {
            m_actionDataTicks = FieldInteger(m_fields[2]);
            m_actionDataStep = true;
        }
    } else if (kind == L"2") {
        // Reports that arrive before any total has been set are ignored.
        if (!Has(2) || m_progressTotal == 0) return;
        m_bar.Report(FieldInteger(m_fields[2]));
        m_progressDone = m_bar.Done();
        ShowBar();
    }
}

void CInstallUIHandler::OnCommonData() {
    if (!Has(2)) return;
    // Field 1 selects what is set: "0" sets the message-box language, "1" the box caption, "2" the
    // close button's visibility.
    if (m_fields[1] == L"0")
        m_languageId = static_cast<std::uint16_t>(FieldInteger(m_fields[2]));
    else if (m_fields[1] == L"1")
        m_caption = m_fields[2];
    else if (m_fields[1] == L"2" && m_progressWindow)
        m_progressWindow->ShowCloseButton(m_fields[2] == L"1");
}

int CInstallUIHandler::PumpMessages() {
    // Every waiting message of the main thread first: the progress window stays painted.
    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    // Peeks first so that GetMessageW is called only when a message is waiting; the loop ends when
    // the queue is empty, without blocking.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (GetMessageW(&msg, nullptr, 0, 0) == 0) {
            // Not ours to eat: the thread's own loop must still see it once we return.
            quit = true;
            quitCode = msg.wParam;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return m_result;
}

}  // namespace perivox
