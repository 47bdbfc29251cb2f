/*
 * Defines two pages on the bitmap page base with a corner icon. The welcome page shows a resource
 * string with the product name filled in, and the update page shows one with the old and new
 * versions filled in. Both texts are built once in the constructor. The welcome text is set with
 * SetWindowTextW, while the update text goes through DDX_Text when OnInitDialog calls
 * UpdateData(FALSE). The two pages share one message map with no entries of their own, so their
 * messages are handled by CBitmapDialog's map.
 */
#include "installer/pages/welcome_page.h"

#include "installer/look/look_text.h"
#include "installer/pages/pages_resource_ids.h"
#include "platform/app_framework/text_exchange.h"

// One map for both pages: nothing beyond the page base's.
const appfw::MessageMap* CSimpleInstallWelcomeDlg::GetMessageMap() const { return GetThisMessageMap(); }
// The entry table holds only the End terminator; its static storage keeps the map valid for every
// lookup.
const appfw::MessageMap* CSimpleInstallWelcomeDlg::GetThisMessageMap() {
    static const appfw::MessageMapEntry entries[] = {{0, 0, 0, appfw::Sig::End, nullptr}};
    static const appfw::MessageMap map = {&CBitmapDialog::GetThisMessageMap, entries};
    return &map;
}

CSimpleInstallWelcomeDlg::CSimpleInstallWelcomeDlg(const std::wstring& caption, const std::wstring& productName,
                                                   appfw::CWnd* parent)
    : CBitmapDialog(IDD_SIMPLE_WELCOME, parent),
      CConnerIconMixDlg(this),
      m_caption(caption),
      welcomeText(perivox::FillTextFields(appfw::LoadResourceString(IDS_WELCOME_TEXT), {productName})) {}

void CSimpleInstallWelcomeDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDOK, m_next);
    appfw::DDX_Control(dx, IDC_PAGE_TITLE, m_title);
    appfw::DDX_Control(dx, IDC_WELCOME_TEXT, m_text);
}

BOOL CSimpleInstallWelcomeDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    // Runs after the base's OnInitDialog, so this caption replaces the template's.
    SetWindowTextW(m_hWnd, m_caption.c_str());
    CreateCornerIcon(IDI_PAGE_CORNER);
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    // m_text is attached by DDX_Control in DoDataExchange, so its handle is valid here.
    SetWindowTextW(m_text.m_hWnd, welcomeText.c_str());
    perivox::BringToFront(m_hWnd);
    return TRUE;
}

// Cancel goes through the shared page handler instead of the base's default.
void CSimpleInstallWelcomeDlg::OnCancel() { SharedPageCancel(*this, *this); }

const appfw::MessageMap* CUpdateProductDlg::GetMessageMap() const { return GetThisMessageMap(); }
// Reuses the welcome page's map, so both pages dispatch the same messages.
const appfw::MessageMap* CUpdateProductDlg::GetThisMessageMap() {
    return CSimpleInstallWelcomeDlg::GetThisMessageMap();
}

CUpdateProductDlg::CUpdateProductDlg(const std::wstring& caption, const std::wstring& oldVersion,
                                     const std::wstring& newVersion, appfw::CWnd*)
    : CBitmapDialog(IDD_UPDATE_PRODUCT, nullptr),
      CConnerIconMixDlg(this),
      m_caption(caption),
      m_newVersion(newVersion),
      m_oldVersion(oldVersion),
      updateText(perivox::FillTextFields(appfw::LoadResourceString(IDS_UPDATE_TEXT), {oldVersion, newVersion})) {}

void CUpdateProductDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    // Binds the control to updateText; with UpdateData(FALSE) the string is copied into the
    // control.
    appfw::DDX_Text(dx, IDC_UPDATE_TEXT, updateText);
    appfw::DDX_Control(dx, IDC_UPDATE_TITLE, m_title);
}

BOOL CUpdateProductDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, m_caption.c_str());
    CreateCornerIcon(IDI_PAGE_CORNER);
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    // Pushes updateText into IDC_UPDATE_TEXT through DoDataExchange.
    UpdateData(FALSE);
    perivox::BringToFront(m_hWnd);
    return TRUE;
}

void CUpdateProductDlg::OnCancel() { SharedPageCancel(*this, *this); }
