/*
 * Shows the licence page. At initialisation the caller's RTF bytes are streamed into a rich edit
 * view, and the accept box then enables or disables Next. The stream record lives in the dialog,
 * and its position is reset before each stream-in, so the callback always starts from the first
 * byte.
 */
#include "installer/pages/license_page.h"

#include <richedit.h>

#include <cstring>

#include "installer/pages/pages_resource_ids.h"

namespace {

// Hands the editor up to `wanted` bytes of the licence; nothing more ends the stream.
DWORD CALLBACK LicenseStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* read) {
    // The cookie is the dialog's licenceStream, as set in OnInitDialog.
    auto* stream = reinterpret_cast<LicenceStream*>(cookie);
    const std::size_t left = stream->size - stream->position;
    // Copies the smaller of the request and what is left. With 10000 bytes and 4096 wanted per
    // call, the calls return 4096, 4096, 1808 and then 0, and the 0 ends the stream.
    const std::size_t n =
        wanted > 0 && static_cast<std::size_t>(wanted) < left ? static_cast<std::size_t>(wanted) : left;
    if (n) std::memcpy(buffer, stream->data + stream->position, n);
    stream->position += n;
    *read = static_cast<LONG>(n);
    // Returning 0 tells the editor there was no error; it is the zero byte count that stops the
    // reading.
    return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLicenseAgreementDlg, CBitmapDialog)
ON_BN_CLICKED(IDC_LICENSE_ACCEPT, &CLicenseAgreementDlg::OnBnClickedAccept)
END_MESSAGE_MAP()

CLicenseAgreementDlg::CLicenseAgreementDlg(const std::wstring& caption, const char* licence, std::uint32_t size,
                                           appfw::CWnd* parent)
    : CBitmapDialog(IDD_LICENSE_AGREEMENT, parent), CConnerIconMixDlg(this), m_caption(caption) {
    licenceStream.data = licence;
    // A null licence gets size 0, so the callback hands over nothing and never reads through the
    // null pointer.
    licenceStream.size = licence ? size : 0;
}

void CLicenseAgreementDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_LICENSE_VIEW, m_view);
    appfw::DDX_Control(dx, IDC_LICENSE_ACCEPT, m_accept);
    appfw::DDX_Control(dx, IDOK, m_next);
    appfw::DDX_Control(dx, IDC_PAGE_TITLE, m_title);
}

BOOL CLicenseAgreementDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, m_caption.c_str());
    SetCaretPos(0, 0);
    // Keeps any selection in the licence view hidden.
    m_view.SendMessage(EM_HIDESELECTION, TRUE, TRUE);
    licenceStream.position = 0;
    EDITSTREAM es{};
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&licenceStream);
    es.pfnCallback = LicenseStreamCallback;
    m_view.SendMessage(EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
    // Line width 0 on the view's own device: the text wraps at the control's width.
    const HDC dc = GetDC(m_view.m_hWnd);
    m_view.SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(m_view.m_hWnd, dc);
    CreateCornerIcon(IDI_LICENSE_CORNER);
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    perivox::BringToFront(m_hWnd);
    return TRUE;
}

void CLicenseAgreementDlg::OnCancel() { SharedPageCancel(*this, *this); }

void CLicenseAgreementDlg::OnBnClickedAccept() {
    // Next follows the accept box's state on each click, so unticking the box disables Next again.
    const bool checked = (m_accept.SendMessage(BM_GETSTATE) & BST_CHECKED) != 0;
    EnableWindow(m_next.m_hWnd, checked);
}
