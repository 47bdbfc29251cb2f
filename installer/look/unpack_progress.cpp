/*
 * Runs the unpack progress window on a thread of its own. CProgressThread creates the dialog in
 * InitInstance, shows it and sets the ready event, while StartWindowThread on the caller's thread
 * waits for that event or for the thread's end. Other threads then drive the dialog with
 * WM_UNPACK_PROGRESS, whose result reports a pending cancel, and with WM_UNPACK_MODE, which
 * switches between a percentage bar with Cancel on and a marquee with Cancel off. StopWindowThread
 * posts WM_QUIT and waits, and ExitInstance destroys the dialog on the window thread.
 */
#include "installer/look/unpack_progress.h"

#include "installer/look/look_resource_ids.h"

BEGIN_MESSAGE_MAP(UnpackProgressDlg, appfw::CDialog)
ON_COMMAND(IDCANCEL, &UnpackProgressDlg::OnCancelClicked)
ON_MESSAGE(WM_UNPACK_PROGRESS, &UnpackProgressDlg::OnUnpackProgress)
ON_MESSAGE(WM_UNPACK_MODE, &UnpackProgressDlg::OnUnpackMode)
END_MESSAGE_MAP()

UnpackProgressDlg::UnpackProgressDlg() : appfw::CDialog(IDD_UNPACK_PROGRESS, nullptr) {}

void UnpackProgressDlg::DoDataExchange(appfw::CDataExchange* dx) {
    appfw::CDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_UNPACK_BAR, m_progress);
    appfw::DDX_Control(dx, IDCANCEL, m_cancelButton);
    appfw::DDX_Control(dx, IDC_UNPACK_TEXT, m_text);
}

void UnpackProgressDlg::SetExtractingMode() {
    // The marquee goes first: a bar in marquee mode ignores its position.
    m_progress.SetMarquee(FALSE, 0);
    const LONG_PTR style = GetWindowLongPtrW(m_progress.m_hWnd, GWL_STYLE);
    // Clearing the style bit as well as stopping the animation returns the bar to position mode.
    SetWindowLongPtrW(m_progress.m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    m_progress.SetRange(0, 100);
    // Each switch to extracting starts the bar at 0.
    m_progress.SetPos(0);
    SetWindowTextW(m_text.m_hWnd, appfw::LoadResourceString(IDS_EXTRACTING).c_str());
    EnableWindow(m_cancelButton.m_hWnd, TRUE);
}

void UnpackProgressDlg::SetPreparingMode() {
    m_progress.SetRange(0, 100);
    // The bar is shown full before the marquee starts.
    m_progress.SetPos(100);
    const LONG_PTR style = GetWindowLongPtrW(m_progress.m_hWnd, GWL_STYLE);
    // The style bit goes on before SetMarquee, since a bar animates only with PBS_MARQUEE set.
    SetWindowLongPtrW(m_progress.m_hWnd, GWL_STYLE, style | PBS_MARQUEE);
    m_progress.SetMarquee(TRUE, 0);
    SetWindowTextW(m_text.m_hWnd, appfw::LoadResourceString(IDS_PREPARING).c_str());
    EnableWindow(m_cancelButton.m_hWnd, FALSE);
}

void UnpackProgressDlg::OnCancelClicked() {
    // Only a request: the next progress message answers it; the window stays.
    m_cancelled = true;
    EnableWindow(m_cancelButton.m_hWnd, FALSE);
}

LRESULT UnpackProgressDlg::OnUnpackProgress(WPARAM percent, LPARAM) {
    // The range is set again each time, so the position always reads as a percent, whatever mode
    // the bar was in.
    m_progress.SetRange(0, 100);
    m_progress.SetPos(static_cast<int>(percent));
    // 0 tells the sender to stop once Cancel has been clicked.
    return m_cancelled ? 0 : 1;
}

LRESULT UnpackProgressDlg::OnUnpackMode(WPARAM mode, LPARAM) {
    if (mode == 1)
        SetExtractingMode();
    else if (mode == 2)
        SetPreparingMode();
    // Any mode other than 1 or 2 changes nothing, and every mode returns 0.
    return 0;
}

CProgressThread::~CProgressThread() {
    StopWindowThread();
    if (m_ready) CloseHandle(m_ready);
    // The handle belongs to the caller's window, so it is cleared before the wrapper is destroyed.
    m_parent.m_hWnd = nullptr;  // not ours
}

bool CProgressThread::StartWindowThread() {
    // Created suspended, so m_bAutoDelete is cleared before the thread can run and end.
    if (!m_ready || !CreateThread(CREATE_SUSPENDED)) return false;
    m_bAutoDelete = FALSE;
    ResumeThread();
    // The ready signal, or the thread's end when it could not show its window.
    const HANDLE waits[2] = {m_ready, m_hThread};
    // WAIT_OBJECT_0 is the ready event; if the thread handle signals first, as when InitInstance
    // returns FALSE, the result is false.
    return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void CProgressThread::StopWindowThread() {
    if (!m_hThread) return;
    // A thread that has already ended needs no quit.
    if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) {
        // The thread may not have its queue yet: try until the quit is posted or it ended.
        while (!PostThreadMessage(WM_QUIT, 0, 0) && WaitForSingleObject(m_hThread, 10) == WAIT_TIMEOUT) {
        }
        // Waits for ExitInstance to finish destroying the dialog.
        WaitForSingleObject(m_hThread, INFINITE);
    }
}

BOOL CProgressThread::InitInstance() {
    // Set on the window thread before Create, so the dialog is owned by the caller's window; with
    // no parent window it has no owner.
    m_parent.m_hWnd = m_parentWnd;
    if (!m_dialog.Create(IDD_UNPACK_PROGRESS, m_parentWnd ? &m_parent : nullptr)) return FALSE;
    if (m_startExtracting)
        m_dialog.SetExtractingMode();
    else
        m_dialog.SetPreparingMode();
    ShowWindow(m_dialog.m_hWnd, SW_SHOW);
    // Makes the dialog the thread's main window.
    m_pMainWnd = &m_dialog;
    // Signalled last, after the dialog is shown, so StartWindowThread returns with a visible
    // window.
    SetEvent(m_ready);
    return TRUE;
}

int CProgressThread::ExitInstance() {
    // Runs on the window thread, which owns the dialog, before that thread ends.
    if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
    m_pMainWnd = nullptr;
    return appfw::CWinThread::ExitInstance();
}
