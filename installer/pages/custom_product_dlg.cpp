/*
 * Hosts up to three panels in a tab control: components, install folder and start menu.
 * OnInitDialog decides which tabs exist. Components appears only when there is more than one
 * feature. The install folder appears only outside modify mode. The start menu appears only
 * outside modify mode and when the product has a start menu folder. OnInitDialog creates those
 * panels as children of the tab control below the tab row and shows one of them. A tab change
 * shows the panel named by the tab's lParam. Install stores the start menu choices, verifies disk
 * space and closes the dialog with IDOK only when nothing was raised.
 */
#include "installer/pages/custom_product_dlg.h"

#include <uxtheme.h>

#include "installer/core/msi_exception.h"
#include "installer/pages/page_guard.h"
#include "installer/pages/page_rules.h"
#include "installer/pages/pages_resource_ids.h"

namespace {

// Tab item parameters: which panel a tab shows.
constexpr LPARAM kComponentsTab = 0;
constexpr LPARAM kFolderTab = 1;
constexpr LPARAM kStartMenuTab = 2;

// The code raised when the start menu name is refused.
constexpr std::uint32_t kErrorInvalidName = 123;

// A panel that was never created has no handle and is skipped, so callers can hide or show all
// three panels freely.
void Show(appfw::CWnd& panel, bool shown) {
    if (panel.m_hWnd) ShowWindow(panel.m_hWnd, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCustomProductDlg, CBitmapDialog)
ON_BN_CLICKED(IDC_INSTALL, &CCustomProductDlg::OnBnClickedInstall)
ON_MESSAGE(WM_NOTIFY, &CCustomProductDlg::OnNotify)
END_MESSAGE_MAP()

CCustomProductDlg::CCustomProductDlg(const std::wstring& caption, perivox::CMsiProduct* product, bool modifyMode,
                                     appfw::CWnd* parent)
    : CBitmapDialog(IDD_CUSTOM_PRODUCT, parent),
      CConnerIconMixDlg(this),
      m_caption(caption),
      m_components(product, &m_install, nullptr),
      m_folder(product, nullptr),
      m_startMenu(product, nullptr),
      product(product),
      modifyMode(modifyMode) {
    m_tabs.m_background.Attach(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void CCustomProductDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    // Subclassed, so that the tab control erases and draws its tabs itself.
    if (!m_tabs.m_hWnd) m_tabs.SubclassDlgItem(IDC_PANEL_TABS, this);
    appfw::DDX_Control(dx, IDC_INSTALL, m_install);
}

void CCustomProductDlg::AddTab(UINT textId, LPARAM panel) {
    const std::wstring text = appfw::LoadResourceString(textId);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.lParam = panel;
    // Inserting at the current count appends, so tabs appear in the order OnInitDialog adds them.
    const auto next = m_tabs.SendMessage(TCM_GETITEMCOUNT);
    m_tabs.SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(next), reinterpret_cast<LPARAM>(&item));
}

BOOL CCustomProductDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    // Only a theme library the process already has; it is never loaded for this.
    if (const HMODULE theme = GetModuleHandleW(L"uxtheme.dll")) {
        using EnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
        if (const auto enable = reinterpret_cast<EnableTexture>(
                reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture")))) {
            enable(m_hWnd, ETDT_ENABLETAB);
        }
    }
    SetWindowTextW(m_hWnd, m_caption.c_str());

    // With a single feature there is no components tab and the folder panel is shown first; in
    // modify mode with a single feature no tab or panel is made.
    const bool components = product->GetFeatures().size() > 1;
    const bool folder = !modifyMode;
    const bool startMenu = !modifyMode && product->m_bHasStartMenuFolder;
    if (components) AddTab(IDS_TAB_COMPONENTS, kComponentsTab);
    if (folder) {
        AddTab(IDS_TAB_INSTALL_FOLDER, kFolderTab);
        if (startMenu) AddTab(IDS_TAB_START_MENU, kStartMenuTab);
    }

    RECT tab{};
    // The first tab's rectangle gives the height of the tab row; if there is no tab, the rectangle
    // stays zero.
    m_tabs.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
    auto place = [&](appfw::CDialog& panel, UINT templateId) {
        // A panel that fails to create keeps no handle, which Show and OnInstall then skip.
        if (!panel.Create(templateId, &m_tabs)) return;
        RECT r{};
        GetWindowRect(panel.m_hWnd, &r);
        // For example, a 300-pixel-tall panel with tab.bottom at 24 moves to y = 24 and becomes
        // 276 pixels tall, so its bottom edge stays where it was.
        MoveWindow(panel.m_hWnd, 0, tab.bottom, r.right - r.left, (r.bottom - r.top) - tab.bottom, FALSE);
    };
    if (components) place(m_components, IDD_COMPONENT_PANEL);
    if (folder) place(m_folder, IDD_INSTALL_FOLDER_PANEL);
    if (startMenu) place(m_startMenu, IDD_START_MENU_PANEL);

    if (m_components.m_hWnd) {
        Show(m_components, true);
    } else {
        Show(m_folder, true);
    }
    return TRUE;
}

LRESULT CCustomProductDlg::OnNotify(WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_PANEL_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        return OnTabSelChange();
    }
    Default();
    return 0;
}

LRESULT CCustomProductDlg::OnTabSelChange() {
    // TCM_GETCURSEL gives -1 when no tab is selected; that case and a failed TCM_GETITEMW leave
    // the panels as they are.
    const auto selected = m_tabs.SendMessage(TCM_GETCURSEL);
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (selected < 0 ||
        !m_tabs.SendMessage(TCM_GETITEMW, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item))) {
        return 0;
    }
    switch (item.lParam) {
    case kComponentsTab:
        Show(m_folder, false), Show(m_startMenu, false), Show(m_components, true);
        break;
    case kFolderTab:
        Show(m_components, false), Show(m_startMenu, false), Show(m_folder, true);
        break;
    case kStartMenuTab:
        Show(m_folder, false), Show(m_components, false), Show(m_startMenu, true);
        break;
    default:
        break;
    }
    return 0;
}

void CCustomProductDlg::OnBnClickedInstall() {
    bool done = false;
    // If OnInstall throws, the guard handles it and done stays false, so the dialog stays open for
    // another try.
    perivox::GuardWithPageErrorBox(m_hWnd, product, [&] { done = OnInstall(); });
    if (done) EndDialog(IDOK);
}

bool CCustomProductDlg::OnInstall() {
    using perivox::Msi;
    // The start menu choices are stored only when that panel was created, which never happens in
    // modify mode.
    if (m_startMenu.m_hWnd) {
        // A name with a separator, a drive or a dot folder would put the shortcuts outside the
        // start menu: refused before anything is stored.
        if (!perivox::IsSafeStartMenuName(m_startMenu.GetFolderName())) throw perivox::CMsiException(kErrorInvalidName);
        const bool checked = m_startMenu.m_desktop.SendMessage(BM_GETCHECK) == BST_CHECKED;
        product->m_bDesktopShortcut = checked;
        // The property gets "1" or "0" to match the desktop check box, and a nonzero result raises
        // with the install handle.
        const std::uint32_t rc =
            Msi().SetProperty(product->m_hInstall, L"INSTALLDESKTOPSHORTCUT", checked ? L"1" : L"0");
        if (rc != 0) throw perivox::CMsiException(rc, product->m_hInstall);
        product->SetStartMenuFolder(m_startMenu.GetFolderPath());
    }
    // Disk space is verified on every install, in both modes; a nonzero code raises and keeps the
    // dialog open.
    const std::uint32_t rc = Msi().VerifyDiskSpace(product->m_hInstall);
    if (rc != 0) throw perivox::CMsiException(rc, product->m_hInstall);
    return true;
}

// Cancel goes through SharedPageCancel, with the dialog passed as both arguments.
void CCustomProductDlg::OnCancel() { SharedPageCancel(*this, *this); }
