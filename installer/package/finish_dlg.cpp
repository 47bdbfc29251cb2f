/*
 * Shows the finish page. The constructor stores the product, operation, result and the package's
 * final text. OnInitDialog sets the caption and the sentence from BuildResultText. It loads a
 * 64×64 icon for the result and centres it horizontally in a static control. It then brings the
 * window to the front. The destructor frees the icon, and the Finish button closes the page
 * through OnOK.
 */
#include "installer/package/finish_dlg.h"

#include "installer/package/package_resource_ids.h"

BEGIN_MESSAGE_MAP(CFinishDlg, CBitmapDialog)
ON_BN_CLICKED(IDC_FINISH_BUTTON, &CFinishDlg::OnFinishClicked)
END_MESSAGE_MAP()

CFinishDlg::CFinishDlg(const std::wstring& caption, const std::wstring& productName, std::int32_t operation,
                       perivox::FinishResult result, const std::wstring& finalText_, appfw::CWnd* parent)
    : CBitmapDialog(IDD_FINISH, parent),
      m_caption(caption),
      m_productName(productName),
      m_operation(operation),
      m_result(result),
      finalText(finalText_) {}

CFinishDlg::~CFinishDlg() {
    // The icon is loaded without sharing, so this object owns it and must destroy it.
    if (m_resultIcon) DestroyIcon(m_resultIcon);
}

std::wstring CFinishDlg::BuildResultText() const {
    // An id of 0 gives an empty table format; a successful run with a final text still gets its
    // sentence.
    const unsigned id = perivox::FinishTextId(m_operation, m_result);
    const std::wstring table = id ? appfw::LoadResourceString(id) : std::wstring();
    return perivox::BuildResultText(m_result, finalText, table, m_productName);
}

void CFinishDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_FINISH_TEXT, m_text);
}

BOOL CFinishDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, m_caption.c_str());
    SetWindowTextW(m_text.m_hWnd, BuildResultText().c_str());

    RECT client{};
    GetClientRect(m_hWnd, &client);
    const int half = (client.right - client.left) / 2;
    if (const unsigned icon = perivox::FinishIconId(m_result))
        m_resultIcon = static_cast<HICON>(
            LoadImageW(appfw::AfxGetResourceHandle(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR));
    // Centres a 64-pixel square horizontally, from y 120 to 184; e.g. a 400-wide client gives half
    // 200 and a rectangle from x 168 to 232.
    const RECT place{half - 32, 120, half + 32, 184};
    m_iconCtrl.Create(L"Icon", WS_CHILD | WS_VISIBLE | SS_ICON, place, this, IDC_FINISH_ICON);
    // The control is created even when no icon loaded, in which case it stays blank.
    if (m_resultIcon) m_iconCtrl.SetIcon(m_resultIcon);

    perivox::BringToFront(m_hWnd);
    return TRUE;
}
