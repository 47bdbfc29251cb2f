// The look every page, panel and the progress window share: the background picture's
// top-left colour over the page with the picture in the bottom-right corner, blue bold
// titles, a 64 x 64 corner icon, tabs drawn on the page's brush; and the cancel question, the
// page error box and bringing a page to the front.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app_framework/app_framework.h"
#include "platform/app_framework/controls.h"

namespace perivox {

class CMsiException;

// The picture, its size and the brush as the application object holds them (no bitmap in a
// silent run or when the picture could not be made). The application names where they are.
struct PageBackground {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    HBRUSH brush = nullptr;
};
using PageBackgroundSource = PageBackground (*)();
void SetPageBackgroundSource(PageBackgroundSource source);
PageBackground CurrentPageBackground();

// Title colour RGB(42, 93, 198).
inline constexpr COLORREF kTitleColour = RGB(42, 93, 198);
// Statics with these ids are page titles wherever they occur.
bool IsPageTitleId(int id);

// FALSE without a background bitmap; else paints the page and returns TRUE.
BOOL PaintPageBackground(HWND window, HDC dc);
// The brush for a control of a page (null: the system's own colours).
HBRUSH PageCtlColor(HWND dialog, HDC dc, HWND control);

// In front of other programs' windows, without staying topmost.
void BringToFront(HWND window);

// The page error box: string 1021 with the code and description (string 1007 when there is
// none), captioned with the product name, owned by the window that caught the exception.
void ShowPageErrorBox(HWND owner, std::uint32_t code, const std::wstring& description, const std::wstring& productName);
void ShowPageErrorBox(HWND owner, const CMsiException& error, const std::wstring& productName);

}  // namespace perivox

// The page base: background and control colours.
class CBitmapDialog : public appfw::CDialog {
public:
    using appfw::CDialog::CDialog;
    ~CBitmapDialog() override = default;

protected:
    BOOL OnEraseBkgnd(HDC dc);
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);

    DECLARE_MESSAGE_MAP()
};

// Second base of pages, panels and the progress window: corner icon, title font, size text,
// cancel question.
class CConnerIconMixDlg {
public:
    explicit CConnerIconMixDlg(appfw::CWnd* owner) : m_owner(owner) {}
    CConnerIconMixDlg(const CConnerIconMixDlg&) = delete;
    CConnerIconMixDlg& operator=(const CConnerIconMixDlg&) = delete;
    ~CConnerIconMixDlg();

    // The icon at 64 x 64 in a static at (11, 11)-(75, 75) of the owner, id 0xFFFF; a missing
    // icon leaves the static empty.
    void CreateCornerIcon(UINT iconId);
    // The control's font with this height and weight (and face, when given); a font that
    // cannot be made leaves the control's font as it was.
    static void SetTitleFont(appfw::CWnd& control, appfw::CFont& font, int height, int weight, const wchar_t* face);
    // Bytes as a figure and its unit (strings 1010-1012); below 20 MB in KB, below 20 GB in MB.
    static std::int32_t FormatSize(std::int64_t bytes, std::wstring& unit);
    // "Are you sure you want to cancel?" with Yes and No (No the default): true on Yes.
    bool ConfirmCancel();

    HICON m_icon = nullptr;
    appfw::CStatic m_iconCtrl;
    appfw::CWnd* m_owner;
};

// The shared cancel of the pages: asks, and on Yes ends the page with IDCANCEL.
void SharedPageCancel(appfw::CDialog& page, CConnerIconMixDlg& mix);

// Tabs drawn on the page's brush; the owning dialog sets `m_background` (the stock white
// brush) and subclasses the control.
class CBackgroundTabCtrl : public appfw::CTabCtrl {
public:
    ~CBackgroundTabCtrl() override = default;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    appfw::CBrush m_background;

protected:
    BOOL OnEraseBkgnd(HDC dc);

    DECLARE_MESSAGE_MAP()
};
