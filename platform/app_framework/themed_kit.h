// The themed kit's classes the programs use, on plain Win32: the application base with its
// workspace, the dialog base with the visual manager's look, a static whose text colour can
// be set, the combo box and the message box.
#pragma once

#include "platform/app_framework/app_framework.h"

namespace appfw {

// The kit's per-application state; it has a virtual table of its own beside the application's.
class CBCGPWorkspace {
public:
    explicit CBCGPWorkspace(BOOL resourceSmartUpdate = FALSE) : resourceSmartUpdate_(resourceSmartUpdate) {}
    virtual ~CBCGPWorkspace() = default;

private:
    BOOL resourceSmartUpdate_;
};

// The visual manager in use: the colours of themed dialogs.
class CBCGPVisualManager2019 {
public:
    static void SetStyle(int colourStyle);
    static COLORREF DialogBackground();
    static HBRUSH DialogBackgroundBrush();
    static COLORREF DialogText();
};

class CBCGPWinApp : public CWinApp, public CBCGPWorkspace {
public:
    enum BCGP_VISUAL_THEME {
        BCGP_VISUAL_THEME_DEFAULT = 0,
        BCGP_VISUAL_THEME_2019_STYLE_2 = 34,  // the 2019 visual manager, colour style 2
    };
    explicit CBCGPWinApp(BOOL resourceSmartUpdate = FALSE) : CBCGPWorkspace(resourceSmartUpdate) {}
    // Selects the kit-wide look; `redraw`, when given, is repainted.
    void SetVisualTheme(BCGP_VISUAL_THEME theme, HWND redraw = nullptr);
};

// Fonts and colours the kit derives from the system.
namespace kit {
COLORREF HotLinkTextColor();  // COLOR_HOTLIGHT
HFONT RegularFont();          // the system's message font
HFONT LargeFont();            // the regular font at 1.5 x (its height + 2)
}  // namespace kit

class CBCGPDialog : public CDialog {
public:
    using CDialog::CDialog;
    ~CBCGPDialog() override;
    // The visual manager's background behind the dialog and its statics. The caption and
    // frame stay the system's: `nonClientArea` is kept for callers that ask for it.
    void EnableVisualManagerStyle(BOOL enable = TRUE, BOOL nonClientArea = FALSE);

protected:
    bool OnUnmappedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool visualManagerStyle_ = false;
    bool nonClientArea_ = false;
};

class CBCGPStatic : public CWnd {
public:
    COLORREF m_clrText = CLR_INVALID;
    HBRUSH OnReflectCtlColor(HDC dc, HBRUSH parentBrush) override;
};

class CBCGPComboBox : public CWnd {
public:
    int AddString(const wchar_t* text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(CB_SETITEMDATA, index, data)); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, index)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, index)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
};

// A modal box with OK only, captioned with the application title, owned by the active window.
class CBCGPMessageBox {
public:
    static int Show(const wchar_t* text, UINT icon);
};

}  // namespace appfw
