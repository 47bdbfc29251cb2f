// The unpack window: shown from the start of an interactive run until the pages begin, on a
// thread of its own so that it stays alive while the main thread copies and opens the
// package. Extracting mode: a percentage bar and Cancel; preparing mode: a marquee, Cancel
// disabled. The main thread reaches it only by the two messages below.
#pragma once

#include "platform/app_framework/app_framework.h"
#include "platform/app_framework/controls.h"
#include "platform/app_framework/ui_thread.h"

// wParam: percent done, 0..100. Result: 1 to go on, 0 once the user cancelled.
inline constexpr UINT WM_UNPACK_PROGRESS = WM_USER + 200;
// wParam: 1 extracting, 2 preparing (other values change nothing). Result: 0.
inline constexpr UINT WM_UNPACK_MODE = WM_USER + 201;

class UnpackProgressDlg : public appfw::CDialog {
public:
    UnpackProgressDlg();
    ~UnpackProgressDlg() override = default;

    void SetExtractingMode();
    void SetPreparingMode();

    appfw::CProgressCtrl m_progress;
    bool m_cancelled = false;  // never cleared
    appfw::CButton m_cancelButton;
    appfw::CStatic m_text;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    void OnCancelClicked();
    LRESULT OnUnpackProgress(WPARAM percent, LPARAM);
    LRESULT OnUnpackMode(WPARAM mode, LPARAM);

    DECLARE_MESSAGE_MAP()
};

class CProgressThread : public appfw::CWinThread {
public:
    CProgressThread() = default;
    ~CProgressThread() override;

    // The main thread's start: the thread made suspended, not deleting itself, resumed, and
    // waited for until its window is shown. False when the thread ended without a window
    // (the run then goes on without one); the wait never outlives the thread.
    bool StartWindowThread();
    // Ends the thread (a posted quit) and waits for it; harmless when it has ended already.
    void StopWindowThread();
    // The window, when the thread showed one.
    HWND DialogWindow() const { return m_dialog.m_hWnd; }

    BOOL InitInstance() override;
    int ExitInstance() override;

    UnpackProgressDlg m_dialog;
    HANDLE m_ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset, not signalled
    bool m_startExtracting = true;
    HWND m_parentWnd = nullptr;

private:
    appfw::CWnd m_parent;  // holds m_parentWnd while the window is made
};
