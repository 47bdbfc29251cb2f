/*
 * Shows the setup-type page. Either button closes the dialog with IDOK, and customSelected tells
 * the caller which button was pressed. Cancel goes through the shared page cancel.
 */
#include "installer/pages/setup_type_page.h"

#include "installer/pages/pages_resource_ids.h"

BEGIN_MESSAGE_MAP(CSetupTypeDlg, CBitmapDialog)
ON_BN_CLICKED(IDC_INSTALL_NOW, &CSetupTypeDlg::OnBnClickedInstallNow)
ON_BN_CLICKED(IDC_CUSTOM, &CSetupTypeDlg::OnBnClickedCustom)
END_MESSAGE_MAP()

CSetupTypeDlg::CSetupTypeDlg(const std::wstring& caption, appfw::CWnd* parent)
    : CBitmapDialog(IDD_SETUP_TYPE, parent), CConnerIconMixDlg(this), m_caption(caption) {}

void CSetupTypeDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_PAGE_TITLE, m_title);
    appfw::DDX_Control(dx, IDC_INSTALL_NOW, m_installNow);
    appfw::DDX_Control(dx, IDC_CUSTOM, m_custom);
}

BOOL CSetupTypeDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, m_caption.c_str());
    CreateCornerIcon(IDI_PAGE_CORNER);
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    // The buttons keep their own face; only size and weight change.
    SetTitleFont(m_installNow, m_installNowFont, -16, 500, nullptr);
    SetTitleFont(m_custom, m_customFont, -14, 400, nullptr);
    // Asks for a full repaint, with the background erased, after the font changes.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

void CSetupTypeDlg::OnCancel() { SharedPageCancel(*this, *this); }

void CSetupTypeDlg::OnBnClickedInstallNow() {
    // Both buttons end the dialog with IDOK, so the caller must read customSelected to tell them
    // apart.
    customSelected = FALSE;
    EndDialog(IDOK);
}

void CSetupTypeDlg::OnBnClickedCustom() {
    customSelected = TRUE;
    EndDialog(IDOK);
}
