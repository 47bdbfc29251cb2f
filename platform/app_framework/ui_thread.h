// A user-interface thread: its own InitInstance, message loop and ExitInstance, with a main
// window whose dialog keys (Tab, Escape, Enter) the loop hands to it.
#pragma once

#include "platform/app_framework/app_framework.h"

namespace appfw {

class CWinThread : public CCmdTarget {
public:
    CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    ~CWinThread() override;

    // Starts the thread (CREATE_SUSPENDED in `flags` leaves it waiting for ResumeThread).
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
    }

    // On the new thread. FALSE: no loop; ExitInstance runs and the thread ends.
    virtual BOOL InitInstance() { return FALSE; }
    // Until WM_QUIT; then ExitInstance, whose result ends the thread.
    virtual int Run();
    virtual int ExitInstance() { return 0; }

    static const MessageMap* GetThisMessageMap() { return CCmdTarget::GetThisMessageMap(); }
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // The object deletes itself when its thread ends (then it must have come from new).
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;

private:
    static DWORD WINAPI ThreadProc(void* self);
};

}  // namespace appfw
