// The page look on real windows under Wine: the background picture as a DIB, a page painted
// with the picture's top-left colour and the picture in its bottom-right corner, the control
// colours, the title font, the corner icon, the tabs, the cancel question and the error box.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "installer/look/look_resource_ids.h"
#include "installer/look/page_look.h"
#include "installer/look/png_resource_bitmap.h"
#include "installer/look/tests/page_look_test_support.h"
#include "installer/png/tests/png_stream_writer.h"

namespace perivox {
namespace {

using namespace test;

// A page of the tests: both bases, the corner icon, the title font and the tabs.
class CTestPage : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CTestPage() : CBitmapDialog(kTestPage, nullptr), CConnerIconMixDlg(this) {
        // The white stock brush is what the tabs paint behind themselves, which TabsOnThePageBrush
        // reads back.
        m_tabs.m_background.Attach(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Escape and IDCANCEL go through the shared cancel, which asks before the page ends.
    void OnCancel() override { SharedPageCancel(*this, *this); }
    BOOL OnInitDialog() override {
        // The base runs first, so the controls exist before the icon, font and tabs are set up.
        CBitmapDialog::OnInitDialog();
        CreateCornerIcon(IDI_OPERATION_INSTALL);
        appfw::CWnd title;
        // A temporary wrapper holds the title control only to set its font; Detach releases the
        // handle before the wrapper goes out of scope.
        title.Attach(GetDlgItem(kTestTitle));
        // A negative height asks for the character height, which TitleFontAndCornerIcon reads back
        // as -24.
        SetTitleFont(title, m_titleFont, -24, FW_BOLD, L"Tahoma");
        title.Detach();
        m_tabs.SubclassDlgItem(kTestTabs, this);
        for (const wchar_t* name : {L"Components", L"Folder", L"Start menu"}) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(name);
            // Index 100 is past the end, so each tab is appended and the order stays Components,
            // Folder, Start menu.
            m_tabs.SendMessage(TCM_INSERTITEMW, 100, reinterpret_cast<LPARAM>(&item));
        }
        return TRUE;
    }
    CBackgroundTabCtrl m_tabs;
    appfw::CFont m_titleFont;
};

class PageLook : public ::testing::Test {
protected:
    // Each test may point the look at its own picture; clearing it afterwards starts the next test
    // with no background.
    void TearDown() override { UseBackground(nullptr, 0, 0); }
};

TEST_F(PageLook, ShippedPictureIsOneWhiteTopDownPixel) {
    const HBITMAP b = LoadPngResourceBitmap();
    ASSERT_NE(b, nullptr);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(b, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBmih.biWidth, 1);
    EXPECT_EQ(std::abs(dib.dsBmih.biHeight), 1);  // rows top-down: see the 2 x 2 picture
    EXPECT_EQ(dib.dsBmih.biBitCount, 32);
    // Four 0xFF bytes: white at full alpha, in B, G, R, A order.
    EXPECT_EQ(std::memcmp(dib.dsBm.bmBits, "\xFF\xFF\xFF\xFF", 4), 0);
    DeleteObject(b);
    // The resource as it ships: 90 bytes.
    const HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_BACKGROUND_PNG), L"PNG");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, r), 90u);
}

TEST_F(PageLook, PictureBytesBecomeBgraWithAlphaKept) {
    // Two rows of two RGBA pixels, each row led by filter byte 0: red and green, then blue and a
    // fully transparent black.
    const Bytes rows = {0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 255, 0, 0, 0, 0};
    // Colour type 6 at 8 bits is RGBA.
    const Bytes file = pngImage(ihdr(2, 2, 8, 6), rows);
    const HBITMAP b = CreatePngBitmap(file.data(), file.size());
    ASSERT_NE(b, nullptr);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(b, sizeof dib, &dib), static_cast<int>(sizeof dib));
    const auto* px = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
    // Red comes out as 0, 0, 255, 255, and the fourth pixel keeps alpha 0 instead of being made
    // opaque.
    EXPECT_EQ(Bytes(px, px + 16), (Bytes{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0}));
    DeleteObject(b);
    // Width 0 decodes, but makes no bitmap; nor does a broken file.
    const Bytes empty = pngImage(ihdr(0, 1, 8, 2), {});
    EXPECT_EQ(CreatePngBitmap(empty.data(), empty.size()), nullptr);
    // The first 20 bytes end inside the header chunk.
    EXPECT_EQ(CreatePngBitmap(file.data(), 20), nullptr);
}

TEST_F(PageLook, PageColourFromTheCornerPixelAndPictureBottomRight) {
    const COLORREF corner = RGB(236, 242, 250);
    const HBITMAP picture = MakeTestPicture(40, 30, corner);
    // 40 x 30 is smaller than the page, so the page is filled with the corner colour and the
    // picture sits at its bottom-right corner.
    UseBackground(picture, 40, 30);
    CTestPage page;
    ASSERT_TRUE(page.Create());
    RECT client{};
    GetClientRect(page.m_hWnd, &client);
    Surface s(client.right, client.bottom);
    // Erasing into a memory surface lets the pixels be read back; a nonzero result says the page
    // erased the background itself.
    EXPECT_TRUE(SendMessageW(page.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.dc()), 0));
    EXPECT_EQ(s.at(5, 5), corner);
    // A point away from the picture shows the fill colour.
    EXPECT_EQ(s.at(client.right / 2, client.bottom / 3), corner);
    // The picture's own pixels in the corner: its red quarter, its grey, its corner pixel.
    EXPECT_EQ(s.at(client.right - 1, client.bottom - 1), RGB(255, 0, 0));
    // client.right - 39 is the picture's x = 1 and client.bottom - 2 its y = 28, left of the red
    // half, so grey.
    EXPECT_EQ(s.at(client.right - 39, client.bottom - 2), RGB(224, 224, 224));
    // The picture's pixel (0, 0), which MakeTestPicture sets to the corner colour.
    EXPECT_EQ(s.at(client.right - 40, client.bottom - 30), corner);

    // A page smaller than the picture: the picture at (0, 0), cut at the right and bottom.
    const HBITMAP large = MakeTestPicture(800, 600, corner);
    // The background is swapped while the page exists and takes effect at the next erase, with no
    // new page.
    UseBackground(large, 800, 600);
    Surface whole(client.right, client.bottom);
    SendMessageW(page.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(whole.dc()), 0);
    EXPECT_EQ(whole.at(0, 0), corner);
    // (1, 1) is past the corner pixel but still in the grey top-left quarter.
    EXPECT_EQ(whole.at(1, 1), RGB(224, 224, 224));
    const int x = client.right - 1, y = client.bottom - 1;
    // Whether the page's last pixel lands in the red quarter depends on the page size, since that
    // quarter starts at (400, 300) of the 800 x 600 picture.
    EXPECT_EQ(whole.at(x, y), x >= 400 && y >= 300 ? RGB(255, 0, 0) : RGB(224, 224, 224));
    DeleteObject(large);
    page.DestroyWindow();
    DeleteObject(picture);
}

TEST_F(PageLook, ControlColours) {
    // A white corner pixel makes the page colour white.
    const HBITMAP picture = MakeTestPicture(4, 4, RGB(255, 255, 255));
    UseBackground(picture, 4, 4);
    CTestPage page;
    ASSERT_TRUE(page.Create());
    Surface s(4, 4);
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // A marker text colour shows whether the page changes it.
    SetTextColor(s.dc(), RGB(1, 2, 3));
    auto ask = [&](int id) {
        // Sent through the page's message handling, so the answer is what the dialog returns for
        // that control.
        return reinterpret_cast<HBRUSH>(SendMessageW(page.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(s.dc()),
                                                     reinterpret_cast<LPARAM>(page.GetDlgItem(id))));
    };
    EXPECT_EQ(ask(kTestText), white);
    // The plain text control keeps the DC's text colour.
    EXPECT_EQ(GetTextColor(s.dc()), RGB(1, 2, 3));
    EXPECT_EQ(ask(kTestTitle), white);
    // The title gets the blue text colour 42, 93, 198.
    EXPECT_EQ(GetTextColor(s.dc()), RGB(42, 93, 198));
    // The corner icon gets no brush from the page (the dialog's default handling answers).
    EXPECT_EQ(PageCtlColor(page.m_hWnd, s.dc(), page.GetDlgItem(IDC_CORNER_ICON)), nullptr);
    EXPECT_NE(ask(IDC_CORNER_ICON), white);
    // Without a picture the page keeps the system's colours: no brush of its own.
    UseBackground(nullptr, 0, 0);
    EXPECT_EQ(PageCtlColor(page.m_hWnd, s.dc(), page.GetDlgItem(kTestText)), nullptr);
    EXPECT_NE(ask(kTestText), white);
    page.DestroyWindow();
    DeleteObject(picture);
}

TEST_F(PageLook, TitleFontAndCornerIcon) {
    CTestPage page;
    ASSERT_TRUE(page.Create());
    LOGFONTW lf{};
    // The title's font handle must be the page's own m_titleFont, which keeps the font alive for
    // as long as the page.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(page.GetDlgItem(kTestTitle), WM_GETFONT, 0, 0));
    ASSERT_EQ(font, page.m_titleFont.GetSafeHandle());
    GetObjectW(font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");

    const HWND icon = page.GetDlgItem(IDC_CORNER_ICON);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(GetWindowLongPtrW(icon, GWL_STYLE) & SS_ICON, 0);
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    RECT r{};
    GetWindowRect(icon, &r);
    POINT topLeft = {r.left, r.top};
    ScreenToClient(page.m_hWnd, &topLeft);
    // The icon's top-left sits 11 pixels in from the client area's top-left corner.
    EXPECT_EQ(topLeft.x, 11);
    EXPECT_EQ(topLeft.y, 11);
    ICONINFO info{};
    // GetIconInfo hands back copies of the icon's bitmaps, which are deleted below.
    ASSERT_TRUE(GetIconInfo(page.m_icon, &info));
    BITMAP bm{};
    // A monochrome icon has no colour bitmap, only the mask.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 64);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    page.DestroyWindow();
}

TEST_F(PageLook, TabsOnThePageBrush) {
    CTestPage page;
    ASSERT_TRUE(page.Create());
    const HWND tabs = page.GetDlgItem(kTestTabs);
    RECT client{};
    GetClientRect(tabs, &client);
    Surface s(client.right, client.bottom);
    // The tabs paint their own background with the brush attached in the page's constructor.
    EXPECT_TRUE(SendMessageW(tabs, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.dc()), 0));
    EXPECT_EQ(s.at(client.right / 2, client.bottom / 2), RGB(255, 255, 255));

    // One tab drawn by the control itself, through its page: white behind black text.
    Surface tab(120, 24);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_TAB;
    item.CtlID = kTestTabs;
    item.itemID = 0;
    item.itemState = ODS_SELECTED;
    item.hwndItem = tabs;
    item.hDC = tab.dc();
    item.rcItem = {0, 0, 120, 24};
    // A TRUE result says the page handled the owner drawing.
    EXPECT_TRUE(SendMessageW(page.m_hWnd, WM_DRAWITEM, kTestTabs, reinterpret_cast<LPARAM>(&item)));
    // (2, 12) is near the tab's left edge, beside the text.
    EXPECT_EQ(tab.at(2, 12), RGB(255, 255, 255));
    bool dark = false;
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 24; ++y) dark |= GetRValue(tab.at(x, y)) < 80;
    EXPECT_TRUE(dark) << "no text drawn";
    page.DestroyWindow();
}

TEST_F(PageLook, CancelQuestionAndSharedCancel) {
    CTestPage page;
    ASSERT_TRUE(page.Create());
    {
        // Made before the question, so its worker is already waiting when the box opens.
        BoxAnswerer answer(page.m_hWnd, IDNO);
        // ConfirmCancel blocks in the box's modal loop until the worker posts its click.
        EXPECT_FALSE(page.ConfirmCancel());
        const BoxSeen box = answer.seen();
        EXPECT_EQ(box.caption, L"Kestrova Driver Setup");
        EXPECT_NE(box.text.find(L"Are you sure you want to cancel?"), std::wstring::npos);
        EXPECT_TRUE(box.hasYes && box.hasNo);
        EXPECT_FALSE(box.hasOk || box.hasCancel);
        // No is the default, so pressing Enter keeps the page.
        EXPECT_EQ(box.defaultButton, IDNO);
    }
    {
        BoxAnswerer answer(page.m_hWnd, IDYES);
        EXPECT_TRUE(page.ConfirmCancel());
    }
    // Escape reaches the shared cancel: No keeps the page, Yes ends it (hidden, modeless).
    ShowWindow(page.m_hWnd, SW_SHOW);
    {
        BoxAnswerer answer(page.m_hWnd, IDNO);
        // Runs OnCancel, and so SharedPageCancel, on this thread.
        SendMessageW(page.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }
    // The answerer's destructor joined at the end of the block, so the box has been answered by
    // now.
    EXPECT_TRUE(IsWindowVisible(page.m_hWnd));
    {
        BoxAnswerer answer(page.m_hWnd, IDYES);
        SendMessageW(page.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }
    EXPECT_FALSE(IsWindowVisible(page.m_hWnd));
    page.DestroyWindow();
}

TEST_F(PageLook, ErrorBoxTextAndCaption) {
    CTestPage page;
    ASSERT_TRUE(page.Create());
    {
        BoxAnswerer answer(page.m_hWnd, IDOK);
        // 112 and the text fill the error format's number and description fields.
        ShowPageErrorBox(page.m_hWnd, 112, L"There is not enough space on the disk.", L"Kestrova Driver");
        const BoxSeen box = answer.seen();
        EXPECT_EQ(box.caption, L"Kestrova Driver");
        EXPECT_NE(box.text.find(L"Error occurred during the operation. Error number: 112. Error description: There is "
                                L"not enough space on the disk."),
                  std::wstring::npos)
            << std::string(box.text.begin(), box.text.end());
        EXPECT_TRUE(box.hasOk);
    }
    {
        BoxAnswerer answer(page.m_hWnd, IDOK);
        // An empty description shows as none.
        ShowPageErrorBox(page.m_hWnd, 1627, L"", L"Kestrova Driver");
        EXPECT_NE(answer.seen().text.find(L"Error number: 1627. Error description: none"), std::wstring::npos);
    }
    page.DestroyWindow();
}

TEST_F(PageLook, BringToFrontShowsWithoutStayingTopmost) {
    CTestPage page;
    ASSERT_TRUE(page.Create());
    // The page starts hidden; BringToFront shows it and leaves WS_EX_TOPMOST clear.
    BringToFront(page.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(page.m_hWnd));
    EXPECT_EQ(GetWindowLongPtrW(page.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    page.DestroyWindow();
}

}  // namespace
}  // namespace perivox
