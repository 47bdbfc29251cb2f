/*
 * Runs the installation-folder tab inside the custom dialog. Initialisation fills the description
 * and puts the product's folder in the edit. Each edit change that looks like a drive path goes to
 * the product, and then the three space labels are rebuilt from the product's figures. Browse only
 * writes the picked folder into the edit, so the change handler does the handing on. Product calls
 * run inside the page error guard, and the low-space flag set by UpdateSpaceLabels decides the
 * colour of the required-space label.
 */
#include "installer/pages/install_folder_panel.h"

#include "installer/pages/folder_browser.h"
#include "installer/look/look_text.h"
#include "installer/pages/page_guard.h"
#include "installer/pages/page_rules.h"
#include "installer/pages/pages_resource_ids.h"
#include "platform/app_framework/text_exchange.h"

namespace {

// FormatSize turns the byte count into a figure and a unit, and these two fill the resource
// format's two fields.
std::wstring SizeText(UINT formatId, std::int64_t bytes) {
    std::wstring unit;
    const std::int32_t figure = CConnerIconMixDlg::FormatSize(bytes, unit);
    return perivox::FillTextFields(appfw::LoadResourceString(formatId), {std::int64_t{figure}, unit});
}

}  // namespace

BEGIN_MESSAGE_MAP(CInstallFolderPanel, appfw::CDialog)
ON_MESSAGE(WM_SHOWWINDOW, &CInstallFolderPanel::OnShowWindow)
ON_WM_CTLCOLOR()
ON_EN_CHANGE(IDC_FOLDER_EDIT, &CInstallFolderPanel::OnFolderChange)
ON_BN_CLICKED(IDC_FOLDER_BROWSE, &CInstallFolderPanel::OnBrowse)
END_MESSAGE_MAP()

CInstallFolderPanel::CInstallFolderPanel(perivox::CMsiProduct* product, appfw::CWnd*)
    : appfw::CDialog(IDD_INSTALL_FOLDER_PANEL, nullptr), CConnerIconMixDlg(this), product(product) {}

void CInstallFolderPanel::DoDataExchange(appfw::CDataExchange* dx) {
    appfw::CDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_PAGE_TITLE, m_title);
    appfw::DDX_Control(dx, IDC_FOLDER_DESCRIPTION, m_description);
    appfw::DDX_Control(dx, IDC_FOLDER_EDIT, m_folder);
    appfw::DDX_Control(dx, IDC_FOLDER_REQUIRED, m_spaceRequired);
    appfw::DDX_Control(dx, IDC_FOLDER_AVAILABLE, m_spaceAvailable);
    appfw::DDX_Control(dx, IDC_FOLDER_REMAINING, m_spaceRemaining);
}

BOOL CInstallFolderPanel::OnInitDialog() {
    appfw::CDialog::OnInitDialog();
    CreateCornerIcon(IDI_FOLDER_CORNER);
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    // An installer error while filling the texts shows a box owned by this panel, and
    // initialisation still returns normally.
    perivox::GuardWithPageErrorBox(m_hWnd, product, [this] { FillTexts(); });
    return TRUE;
}

void CInstallFolderPanel::FillTexts() {
    const std::wstring name = product->GetProductName();
    SetWindowTextW(m_description.m_hWnd,
                   perivox::FillTextFields(appfw::LoadResourceString(IDS_FOLDER_DESCRIPTION), {name, name}).c_str());
    // Its change notification hands the starting folder to the product once more.
    SetWindowTextW(m_folder.m_hWnd, product->m_strInstallFolder.c_str());
    UpdateSpaceLabels();
}

void CInstallFolderPanel::UpdateSpaceLabels() {
    // lowSpace is set before the labels' texts change, so OnCtlColor colours the required-space
    // label to match the new figures.
    lowSpace = perivox::IsLowSpace(product->m_nSpaceRemaining);
    SetWindowTextW(m_spaceRemaining.m_hWnd, SizeText(IDS_SPACE_REMAINING, product->m_nSpaceRemaining).c_str());
    SetWindowTextW(m_spaceAvailable.m_hWnd, SizeText(IDS_SPACE_AVAILABLE, product->m_nSpaceAvailable).c_str());
    SetWindowTextW(m_spaceRequired.m_hWnd, SizeText(IDS_SPACE_REQUIRED, product->m_nSpaceRequired).c_str());
}

void CInstallFolderPanel::OnFolderChange() {
    perivox::GuardWithPageErrorBox(m_hWnd, product, [this] {
        const std::wstring text = appfw::WindowText(m_folder.m_hWnd);
        // Partly typed, relative and network paths wait until they name a drive's folder.
        if (!perivox::IsAcceptedInstallFolder(text)) return;
        product->SetInstallFolder(text);
        UpdateSpaceLabels();
    });
}

void CInstallFolderPanel::OnBrowse() {
    // The panel's own window text becomes the browser's title. Both strings must live until
    // DoModal returns, because m_bi and m_initialPath only point into them.
    const std::wstring title = appfw::WindowText(m_hWnd);
    const std::wstring initial = appfw::WindowText(m_folder.m_hWnd);
    CFolderBrowser browser;
    browser.m_bi.hwndOwner = m_hWnd;
    browser.m_bi.lpszTitle = title.c_str();
    browser.m_bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browser.m_initialPath = initial.c_str();
    if (browser.DoModal(GetActiveWindow()) == IDOK) {
        // Writing the edit fires OnFolderChange, which checks the folder, hands it to the product
        // and refreshes the space labels.
        SetWindowTextW(m_folder.m_hWnd, perivox::BrowsedFolderText(browser.m_path).c_str());
    }
    // FreeResult nulls the pointer, so the destructor's own call afterwards does nothing.
    browser.FreeResult();
}

LRESULT CInstallFolderPanel::OnShowWindow(WPARAM, LPARAM) {
    // Each showing of the tab rereads the product's space figures inside the error guard.
    perivox::GuardWithPageErrorBox(m_hWnd, product, [this] { UpdateSpaceLabels(); });
    // Default passes WM_SHOWWINDOW on to the normal handling after the labels are updated.
    Default();
    return 0;
}

HBRUSH CInstallFolderPanel::OnCtlColor(HDC dc, HWND control, UINT kind) {
    // WM_CTLCOLORMSGBOX plus the CTLCOLOR kind gives the matching WM_CTLCOLOR message, so the
    // default window procedure supplies the usual brush for this control kind.
    const HBRUSH brush = reinterpret_cast<HBRUSH>(DefWindowProcW(
        m_hWnd, WM_CTLCOLORMSGBOX + kind, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    if (kind == CTLCOLOR_STATIC && control == m_spaceRequired.m_hWnd) {
        // Only the required-space label changes colour: red when the space left is zero or less,
        // black otherwise.
        SetTextColor(dc, lowSpace ? RGB(255, 0, 0) : RGB(0, 0, 0));
    }
    return brush;
}
