// The welcome page of the simple first install, and the page that announces an update.
#pragma once

#include <string>

#include "installer/look/page_look.h"

// CConnerIconMixDlg is built with the page itself and provides CreateCornerIcon, which
// OnInitDialog uses.
class CSimpleInstallWelcomeDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CSimpleInstallWelcomeDlg(const std::wstring& caption, const std::wstring& productName, appfw::CWnd* parent);

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()

private:
    std::wstring m_caption;
    // Filled at construction and written to m_text in OnInitDialog.
    std::wstring welcomeText;
    appfw::CButton m_next;
    appfw::CStatic m_title;
    // Kept as a member so the title's font lives as long as the page that uses it.
    appfw::CFont m_titleFont;
    appfw::CStatic m_text;
};

// Has no Next button member; its text reaches the control through DDX_Text, not through a CStatic.
class CUpdateProductDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    // The fourth argument is not used.
    CUpdateProductDlg(const std::wstring& caption, const std::wstring& oldVersion, const std::wstring& newVersion,
                      appfw::CWnd* unused);

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()

private:
    std::wstring m_caption;
    std::wstring m_newVersion;
    std::wstring m_oldVersion;
    appfw::CFont m_titleFont;
    // Formatted at construction from the old and new versions.
    std::wstring updateText;
    appfw::CStatic m_title;
};
