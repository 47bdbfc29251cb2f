// The setup type page: install at once with the package's defaults, or customise.
#pragma once

#include <string>

#include "installer/look/page_look.h"

class CSetupTypeDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CSetupTypeDlg(const std::wstring& caption, appfw::CWnd* parent);

    // Read by the flow after IDOK: true opens the custom installation dialog.
    BOOL customSelected = FALSE;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnBnClickedInstallNow();
    void OnBnClickedCustom();

    DECLARE_MESSAGE_MAP()

private:
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;
    appfw::CButton m_installNow;
    appfw::CFont m_installNowFont;
    appfw::CButton m_custom;
    appfw::CFont m_customFont;
    std::wstring m_caption;
};
