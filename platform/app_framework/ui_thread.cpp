/*
 * Runs a CWinThread's life on a new thread. ThreadProc calls InitInstance, then Run's message loop
 * if InitInstance succeeded, or ExitInstance directly if it failed. The resulting code becomes the
 * thread's exit code, and an auto-delete object is destroyed at the end.
 */
#include "platform/app_framework/ui_thread.h"

namespace appfw {

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize) {
    // A second start on the same object is refused.
    if (m_hThread) return FALSE;
    m_hThread = ::CreateThread(nullptr, stackSize, ThreadProc, this, flags, &m_nThreadID);
    return m_hThread != nullptr;
}

int CWinThread::Run() {
    MSG msg;
    BOOL got;
    // GetMessageW returns -1 on error, which also ends the loop.
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        const HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
        if (main && IsDialogMessageW(main, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

DWORD WINAPI CWinThread::ThreadProc(void* param) {
    auto* self = static_cast<CWinThread*>(param);
    const int code = self->InitInstance() ? self->Run() : self->ExitInstance();
    // After the delete, only the saved code is used.
    if (self->m_bAutoDelete) delete self;
    return static_cast<DWORD>(code);
}

}  // namespace appfw
