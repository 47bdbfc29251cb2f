/*
 * Gives dialogs a themed look on plain Win32. A process-wide colour style, chosen through
 * SetVisualTheme, decides the dialog background and text colours, and a cached brush follows that
 * colour. Themed dialogs answer the control-colour messages with these, and a bound control such
 * as CBCGPStatic may adjust the DC. Fonts derived from the system message font are created once,
 * on first use.
 */
#include "platform/app_framework/themed_kit.h"

namespace appfw {

namespace {
// Only the sign is read: any non-negative style gives the light colours.
int g_colourStyle = -1;  // -1: no visual manager, the system's colours

struct Fonts {
    HFONT regular = nullptr;
    HFONT large = nullptr;
    Fonts() {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        LOGFONTW font{};
        // Falls back to the stock GUI font when the system metrics cannot be read.
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            font = metrics.lfMessageFont;
        } else {
            GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        }
        regular = CreateFontIndirectW(&font);
        // Heights are negative character heights: grow the magnitude.
        const LONG magnitude = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
        // A magnitude of 12, for example, gives (12 + 2) * 3 / 2 = 21. The sign of lfHeight is
        // kept, so a character height stays a character height.
        const LONG large = static_cast<LONG>((magnitude + 2) * 3 / 2);
        font.lfHeight = font.lfHeight < 0 ? -large : large;
        this->large = CreateFontIndirectW(&font);
    }
    ~Fonts() {
        if (regular) DeleteObject(regular);
        if (large) DeleteObject(large);
    }
};

Fonts& fonts() {
    // Built on the first call; its destructor deletes both fonts at program exit.
    static Fonts f;
    return f;
}
}  // namespace

void CBCGPVisualManager2019::SetStyle(int colourStyle) { g_colourStyle = colourStyle; }

COLORREF CBCGPVisualManager2019::DialogBackground() {
    // Style 2 is the light one; without a visual manager, the system's dialog colour.
    return g_colourStyle < 0 ? GetSysColor(COLOR_BTNFACE) : RGB(0xF5, 0xF5, 0xF5);
}

HBRUSH CBCGPVisualManager2019::DialogBackgroundBrush() {
    static HBRUSH brush = nullptr;
    static COLORREF colour = CLR_INVALID;
    const COLORREF wanted = DialogBackground();
    // The brush is recreated only when the wanted colour changes, for example after
    // SetVisualTheme. The old brush is deleted then, so a handle returned earlier stops being
    // valid.
    if (!brush || colour != wanted) {
        if (brush) DeleteObject(brush);
        brush = CreateSolidBrush(wanted);
        colour = wanted;
    }
    return brush;
}

COLORREF CBCGPVisualManager2019::DialogText() {
    return g_colourStyle < 0 ? GetSysColor(COLOR_BTNTEXT) : RGB(0x1E, 0x1E, 0x1E);
}

void CBCGPWinApp::SetVisualTheme(BCGP_VISUAL_THEME theme, HWND redraw) {
    // Any theme other than style 2 means no visual manager (-1).
    CBCGPVisualManager2019::SetStyle(theme == BCGP_VISUAL_THEME_2019_STYLE_2 ? 2 : -1);
    // RDW_ERASE with RDW_ALLCHILDREN makes the window and all its children repaint their
    // backgrounds in the new colours.
    if (redraw) RedrawWindow(redraw, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

namespace kit {
COLORREF HotLinkTextColor() { return GetSysColor(COLOR_HOTLIGHT); }
HFONT RegularFont() { return fonts().regular; }
HFONT LargeFont() { return fonts().large; }
}  // namespace kit

CBCGPDialog::~CBCGPDialog() = default;

void CBCGPDialog::EnableVisualManagerStyle(BOOL enable, BOOL nonClientArea) {
    visualManagerStyle_ = enable != FALSE;
    // nonClientArea_ holds only when the style is enabled too.
    nonClientArea_ = enable && nonClientArea;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Without the style, and for messages other than the three colour ones, CDialog decides. Statics
// and buttons get the themed colours on their DC and the background brush, unless their bound
// object supplies a brush of its own.
bool CBCGPDialog::OnUnmappedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!visualManagerStyle_) return CDialog::OnUnmappedMessage(message, wParam, lParam, result);
    const HBRUSH background = CBCGPVisualManager2019::DialogBackgroundBrush();
    const HDC dc = reinterpret_cast<HDC>(wParam);
    switch (message) {
    case WM_CTLCOLORDLG:
        result = reinterpret_cast<LRESULT>(background);
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const HWND control = reinterpret_cast<HWND>(lParam);
        SetBkColor(dc, CBCGPVisualManager2019::DialogBackground());
        SetTextColor(dc, CBCGPVisualManager2019::DialogText());
        HBRUSH brush = background;
        if (CWnd* bound = CWnd::FromHandlePermanent(control)) {
            // A null return keeps the dialog's brush; CWnd's default returns null.
            if (const HBRUSH own = bound->OnReflectCtlColor(dc, background)) brush = own;
        }
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    default:
        return CDialog::OnUnmappedMessage(message, wParam, lParam, result);
    }
}

HBRUSH CBCGPStatic::OnReflectCtlColor(HDC dc, HBRUSH parentBrush) {
    // The text colour changes only when one was set; returning the parent's brush keeps the themed
    // background.
    if (m_clrText != CLR_INVALID) SetTextColor(dc, m_clrText);
    return parentBrush;
}

int CBCGPMessageBox::Show(const wchar_t* text, UINT icon) {
    const CWinApp* app = AfxGetApp();
    // The caption falls back to an empty string when there is no application or no name.
    return MessageBoxW(GetActiveWindow(), text, app && app->m_pszAppName ? app->m_pszAppName : L"", MB_OK | icon);
}

}  // namespace appfw
