// The installation progress window: a modeless window of the main thread that the message
// handler creates hidden, shows with the operation's title and corner icon, and feeds with
// the current action and the bar. Its close command only asks for a cancel.
#pragma once

#include <string>

#include "installer/core/install_operation.h"
#include "installer/look/page_look.h"

// The operation's title (strings 1027-1030, 1052); empty for any other code.
std::wstring GetOperationText(std::int32_t operation);
// Its corner icon (1015 install and update, 1017 repair, 1018 modify, 1016 remove; else 0).
UINT GetOperationIcon(std::int32_t operation);

class CProgressDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CProgressDlg();
    ~CProgressDlg() override;

    // The first code wins: later ones change nothing.
    void SetOperation(std::int32_t operation);
    void SetActionText(const std::wstring& text);
    void SetProgressPos(int position);
    // Hides or shows the close command of the system menu (and the caption's close button).
    void ShowCloseButton(bool show);

    std::wstring m_caption;
    std::int32_t m_operation = 0;
    appfw::CProgressCtrl m_progress;
    appfw::CStatic m_actionText;
    bool m_closeRemoved = false;
    bool m_cancelRequested = false;
    appfw::CStatic m_header;
    appfw::CFont m_headerFont;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT command, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    bool valid() const { return m_hWnd && IsWindow(m_hWnd); }
};
