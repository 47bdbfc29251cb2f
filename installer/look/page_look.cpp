/*
 * Paints pages with the background picture and colours their controls, and gives the pages shared
 * helpers: bringing a window to the front, the error box, the corner icon, title fonts, size text
 * and the cancel question. CBitmapDialog sends erase and control-colour messages to
 * PaintPageBackground and PageCtlColor. Both ask CurrentPageBackground on every message, so a
 * source set with SetPageBackgroundSource takes effect at the next paint. CConnerIconMixDlg owns
 * the corner icon and its static and destroys both. CBackgroundTabCtrl fills its area and its
 * items with the brush its owner gives it.
 */
#include "installer/look/page_look.h"

#include "installer/look/look_resource_ids.h"
#include "installer/look/look_text.h"
#include "installer/core/msi_exception.h"

namespace perivox {

namespace {

PageBackground noBackground() { return {}; }
// The default source returns an empty background, so every caller sees no bitmap until a source is
// set.
PageBackgroundSource g_source = noBackground;

}  // namespace

// A null source falls back to the empty one, so CurrentPageBackground never calls through a null
// pointer.
void SetPageBackgroundSource(PageBackgroundSource source) { g_source = source ? source : noBackground; }
PageBackground CurrentPageBackground() { return g_source(); }

bool IsPageTitleId(int id) {
    switch (id) {
    case 1002:
    case 1023:
    case 1028:
    case 1035:
    case 1041:
    case 1045:
        return true;
    default:
        return false;
    }
}

BOOL PaintPageBackground(HWND window, HDC dc) {
    const PageBackground bg = CurrentPageBackground();
    if (!bg.bitmap) return FALSE;
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, bg.bitmap);
    RECT client{};
    GetClientRect(window, &client);
    const int cx = client.right - client.left, cy = client.bottom - client.top;
    // The top-left pixel is the page colour; the whole picture sits in the bottom-right corner.
    StretchBlt(dc, 0, 0, cx, cy, memory, 0, 0, 1, 1, SRCCOPY);
    // Offsets are held at 0, so a client area smaller than the picture shows it from its top-left
    // and clips it at the right and bottom. For example, with a client 300 wide and a picture 400
    // wide, x is 0.
    const int x = cx - bg.width > 0 ? cx - bg.width : 0;
    const int y = cy - bg.height > 0 ? cy - bg.height : 0;
    BitBlt(dc, x, y, bg.width, bg.height, memory, 0, 0, SRCCOPY);
    // The old object is selected back before DeleteDC. The page bitmap belongs to the background
    // source and is not deleted here.
    SelectObject(memory, old);
    DeleteDC(memory);
    return TRUE;
}

HBRUSH PageCtlColor(HWND, HDC dc, HWND control) {
    const PageBackground bg = CurrentPageBackground();
    // No picture: the system's own colours (the dialog's default handling).
    if (!bg.bitmap) return nullptr;
    const int id = GetDlgCtrlID(control);
    // Only title statics get the title colour; other controls keep their text colour.
    if (IsPageTitleId(id)) SetTextColor(dc, kTitleColour);
    // The corner icon gets null, as every control does when there is no picture; every other
    // control gets the page's brush.
    return id == IDC_CORNER_ICON ? nullptr : bg.brush;
}

void BringToFront(HWND window) {
    // The window is made topmost first and then not topmost at the end. This raises it above other
    // programs' windows but leaves it an ordinary window afterwards.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    AllowSetForegroundWindow(GetCurrentProcessId());
    SetForegroundWindow(window);
    BringWindowToTop(window);
    SetFocus(window);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void ShowPageErrorBox(HWND owner, std::uint32_t code, const std::wstring& description,
                      const std::wstring& productName) {
    // An empty description shows string IDS_NONE instead, so the text field is not left blank.
    const std::wstring shown = description.empty() ? appfw::LoadResourceString(IDS_NONE) : description;
    // The code fills the format's first field and the description fills the second, in that order.
    const std::wstring text =
        FillTextFields(appfw::LoadResourceString(IDS_ERROR_OCCURRED), {std::int64_t{code}, shown});
    MessageBoxW(owner, text.c_str(), productName.c_str(), MB_OK | MB_ICONERROR);
}

void ShowPageErrorBox(HWND owner, const CMsiException& error, const std::wstring& productName) {
    ShowPageErrorBox(owner, error.m_code, error.GetDescription(), productName);
}

}  // namespace perivox

BEGIN_MESSAGE_MAP(CBitmapDialog, appfw::CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CBitmapDialog::OnEraseBkgnd(HDC dc) {
    // With a picture the whole client area is painted over, so the default erase would not
    // show; without one the default erase is all there is.
    if (!perivox::CurrentPageBackground().bitmap) {
        Default();
        return FALSE;
    }
    return perivox::PaintPageBackground(m_hWnd, dc);
}

HBRUSH CBitmapDialog::OnCtlColor(HDC dc, HWND control, UINT) { return perivox::PageCtlColor(m_hWnd, dc, control); }

CConnerIconMixDlg::~CConnerIconMixDlg() {
    // The handle is detached before it is destroyed, so the static member no longer refers to a
    // destroyed window.
    if (m_iconCtrl.m_hWnd) {
        const HWND control = m_iconCtrl.Detach();
        DestroyWindow(control);
    }
    // The icon came from LoadImageW in CreateCornerIcon and is owned by this object.
    if (m_icon) DestroyIcon(m_icon);
}

void CConnerIconMixDlg::CreateCornerIcon(UINT iconId) {
    // An id of 0, or an icon that fails to load, gives null. The previous icon is still destroyed
    // and replaced, so the static ends up empty.
    const HICON icon = iconId ? static_cast<HICON>(LoadImageW(appfw::AfxGetResourceHandle(), MAKEINTRESOURCEW(iconId),
                                                              IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR))
                              : nullptr;
    if (m_icon) DestroyIcon(m_icon);
    m_icon = icon;
    // The static is made only once, and only when the owner already has a window. Later calls only
    // swap its icon. An icon set before the owner's window exists is kept but not shown until a
    // later call.
    if (!m_iconCtrl.m_hWnd && m_owner && m_owner->m_hWnd) {
        const RECT place = {11, 11, 75, 75};
        m_iconCtrl.Create(L"Icon", WS_CHILD | WS_VISIBLE | SS_ICON, place, m_owner, IDC_CORNER_ICON);
    }
    if (m_iconCtrl.m_hWnd) m_iconCtrl.SetIcon(m_icon);
}

void CConnerIconMixDlg::SetTitleFont(appfw::CWnd& control, appfw::CFont& font, int height, int weight,
                                     const wchar_t* face) {
    if (!control.m_hWnd) return;
    HFONT current = reinterpret_cast<HFONT>(control.SendMessage(WM_GETFONT));
    // A control without a font of its own starts from the stock system font. The new font copies
    // every other attribute from that starting font.
    if (!current) current = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONTW lf{};
    // If the font cannot be read, the control's font is left as it was.
    if (GetObjectW(current, sizeof lf, &lf) == 0) return;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    if (face) {
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);  // up to 31 characters and the zero
    }
    // The caller's CFont holds the new font, so it must stay alive while the control uses it. If
    // creation fails, the font is not changed.
    if (font.CreateFontIndirect(&lf)) control.SetFont(font, TRUE);
}

std::int32_t CConnerIconMixDlg::FormatSize(std::int64_t bytes, std::wstring& unit) {
    const perivox::SizeFigure f = perivox::SizeFigureOf(bytes);
    unit = appfw::LoadResourceString(f.unit == perivox::SizeUnit::KB   ? IDS_UNIT_KB
                                     : f.unit == perivox::SizeUnit::MB ? IDS_UNIT_MB
                                                                       : IDS_UNIT_GB);
    return f.value;
}

bool CConnerIconMixDlg::ConfirmCancel() {
    const HWND owner = m_owner ? m_owner->m_hWnd : nullptr;
    wchar_t caption[256] = {};
    // The caption is the owner's window text, up to 255 characters. Without an owner, the box has
    // no owner and an empty caption.
    if (owner) GetWindowTextW(owner, caption, 256);
    const std::wstring text = appfw::LoadResourceString(IDS_CONFIRM_CANCEL);
    // MB_DEFBUTTON2 makes No the default, so pressing Enter does not cancel.
    return MessageBoxW(owner, text.c_str(), caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void SharedPageCancel(appfw::CDialog& page, CConnerIconMixDlg& mix) {
    if (mix.ConfirmCancel()) page.EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CBackgroundTabCtrl, appfw::CTabCtrl)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CBackgroundTabCtrl::OnEraseBkgnd(HDC dc) {
    // Returning TRUE after filling the whole client area with m_background keeps the default erase
    // from painting over the fill. The tabs are drawn on top of it.
    SetBkMode(dc, TRANSPARENT);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, m_background);
    return TRUE;
}

void CBackgroundTabCtrl::DrawItem(DRAWITEMSTRUCT* item) {
    wchar_t text[256] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = 256;
    // The text is read into a 256-character buffer. The zero forced into the last place keeps it
    // terminated even if the control fills the buffer.
    SendMessage(TCM_GETITEMW, item->itemID, reinterpret_cast<LPARAM>(&tab));
    text[255] = L'\0';
    RECT r = item->rcItem;
    // The fill leaves the top SM_CYEDGE pixels of the item unpainted.
    r.top += GetSystemMetrics(SM_CYEDGE);
    SetBkMode(item->hDC, TRANSPARENT);
    SetBkColor(item->hDC, RGB(255, 255, 255));
    FillRect(item->hDC, &r, m_background);
    SetTextColor(item->hDC, RGB(0, 0, 0));
    RECT textRect = item->rcItem;
    // The selected tab's text is centred vertically; the others sit at the bottom of their item's
    // rectangle.
    const UINT place = (item->itemState & ODS_SELECTED) ? (DT_CENTER | DT_VCENTER | DT_SINGLELINE)
                                                        : (DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    DrawTextW(item->hDC, text, -1, &textRect, place);
}
