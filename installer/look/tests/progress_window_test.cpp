// The progress windows on real windows under Wine: the unpack window on its own thread fed
// from this one, its cancel and modes; a thread that cannot show its window; the installation
// progress window's title, icon, action line, bar, close command and cancel request.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "installer/look/look_resource_ids.h"
#include "installer/look/progress_dlg.h"
#include "installer/look/tests/page_look_test_support.h"
#include "installer/look/unpack_progress.h"

namespace perivox {
namespace {

using namespace test;

// Up to 511 characters and a terminator; longer text is cut.
std::wstring textOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

TEST(ProgressUnpackWindow, FedFromAnotherThread) {
    CProgressThread thread;
    // Returns only once the window thread has shown its dialog or ended.
    ASSERT_TRUE(thread.StartWindowThread());
    const HWND dialog = thread.DialogWindow();
    ASSERT_TRUE(IsWindow(dialog));
    // The dialog belongs to the window thread, so each SendMessageW below crosses threads and
    // waits for that thread to handle it.
    EXPECT_NE(GetWindowThreadProcessId(dialog, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(textOf(dialog), L"Kestrova Setup");
    const HWND bar = GetDlgItem(dialog, IDC_UNPACK_BAR), cancel = GetDlgItem(dialog, IDCANCEL);
    EXPECT_EQ(textOf(GetDlgItem(dialog, IDC_UNPACK_TEXT)), L"Extracting files...");
    // With FALSE, PBM_GETRANGE returns the upper limit: 100.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

    // 1 means carry on, and the bar follows the percent.
    EXPECT_EQ(SendMessageW(dialog, WM_UNPACK_PROGRESS, 25, 0), 1);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 25);
    // Cancel is a request: the window stays, and the next progress answers it.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    EXPECT_TRUE(IsWindowVisible(dialog));
    // The button turns itself off, so the request cannot be made twice.
    EXPECT_FALSE(IsWindowEnabled(cancel));
    // 0 now answers the request, while the bar still moves to 40.
    EXPECT_EQ(SendMessageW(dialog, WM_UNPACK_PROGRESS, 40, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 40);

    // Mode 3 changes nothing.
    EXPECT_EQ(SendMessageW(dialog, WM_UNPACK_MODE, 3, 0), 0);
    EXPECT_EQ(textOf(GetDlgItem(dialog, IDC_UNPACK_TEXT)), L"Extracting files...");
    // No marquee style, so the bar stays in position mode.
    EXPECT_EQ(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE, 0);
    // Preparing: a marquee, Cancel off; back to extracting: no marquee, Cancel on.
    EXPECT_EQ(SendMessageW(dialog, WM_UNPACK_MODE, 2, 0), 0);
    EXPECT_NE(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE, 0);
    EXPECT_EQ(textOf(GetDlgItem(dialog, IDC_UNPACK_TEXT)), L"Preparing to install...");
    // Preparing cannot be cancelled.
    EXPECT_FALSE(IsWindowEnabled(cancel));
    EXPECT_EQ(SendMessageW(dialog, WM_UNPACK_MODE, 1, 0), 0);
    EXPECT_EQ(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE, 0);
    EXPECT_TRUE(IsWindowEnabled(cancel));
    // Back in extracting mode the bar starts again at 0, although preparing had left it full.
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

    // Posts the quit to the window thread and waits for it to end; the thread destroys its dialog
    // on the way out.
    thread.StopWindowThread();
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(IsWindow(dialog));
    thread.StopWindowThread();  // a second stop is harmless
}

TEST(ProgressUnpackWindow, StartsInPreparingModeWhenAsked) {
    CProgressThread thread;
    // Set before the start, because InitInstance reads it on the new thread.
    thread.m_startExtracting = false;
    ASSERT_TRUE(thread.StartWindowThread());
    const HWND dialog = thread.DialogWindow();
    EXPECT_EQ(textOf(GetDlgItem(dialog, IDC_UNPACK_TEXT)), L"Preparing to install...");
    // Cancel is off from the start.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
}

// A thread that ends before it shows a window: the start returns instead of waiting for ever.
class CWindowlessThread : public CProgressThread {
public:
    // Ending without setting the ready event means the start sees the thread handle signalled
    // instead.
    BOOL InitInstance() override { return FALSE; }
};

TEST(ProgressUnpackWindow, ThreadWithoutAWindowDoesNotHoldTheStart) {
    CWindowlessThread thread;
    EXPECT_FALSE(thread.StartWindowThread());
    // No dialog was created, so there is no window to return.
    EXPECT_EQ(thread.DialogWindow(), nullptr);
}

class ProgressInstallWindow : public ::testing::Test {
protected:
    // A failed Create stops each test before its body; the dialog is created hidden.
    void SetUp() override { ASSERT_TRUE(dlg.Create()); }
    CProgressDlg dlg;
};

TEST_F(ProgressInstallWindow, CreatedHiddenWithPleaseWait) {
    EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd));
    // The caption stays empty until the caller sets it.
    EXPECT_EQ(textOf(dlg.m_hWnd), L"");
    EXPECT_EQ(textOf(dlg.GetDlgItem(IDC_PROGRESS_ACTION)), L"Please wait...");
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dlg.GetDlgItem(IDC_PROGRESS_HEADER), WM_GETFONT, 0, 0)), sizeof lf,
               &lf);
    // The header uses the same -24 bold Tahoma as the page titles.
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
}

TEST_F(ProgressInstallWindow, FirstOperationWins) {
    // No corner icon exists until an operation is set.
    EXPECT_EQ(dlg.GetDlgItem(IDC_CORNER_ICON), nullptr);
    dlg.SetOperation(perivox::kOperationInstall);
    EXPECT_EQ(textOf(dlg.GetDlgItem(IDC_PROGRESS_HEADER)), L"Installation");
    ASSERT_NE(dlg.GetDlgItem(IDC_CORNER_ICON), nullptr);
    const LRESULT icon = SendMessageW(dlg.GetDlgItem(IDC_CORNER_ICON), STM_GETICON, 0, 0);
    EXPECT_NE(icon, 0);
    // A second code is ignored: the stored code, the title and the icon handle all stay as the
    // first call left them.
    dlg.SetOperation(perivox::kOperationRemove);
    EXPECT_EQ(dlg.m_operation, perivox::kOperationInstall);
    EXPECT_EQ(textOf(dlg.GetDlgItem(IDC_PROGRESS_HEADER)), L"Installation");
    EXPECT_EQ(SendMessageW(dlg.GetDlgItem(IDC_CORNER_ICON), STM_GETICON, 0, 0), icon);

    struct Case {
        std::int32_t op;
        const wchar_t* title;
        UINT icon;
    };
    // Code 9 shows the fallback: an empty title and icon 0.
    for (const Case c : {Case{1, L"Installation", 1015}, Case{2, L"Repair", 1017}, Case{3, L"Modify", 1018},
                         Case{4, L"Remove", 1016}, Case{5, L"Updating", 1015}, Case{9, L"", 0}}) {
        EXPECT_EQ(GetOperationText(c.op), c.title);
        EXPECT_EQ(GetOperationIcon(c.op), c.icon);
    }
}

TEST_F(ProgressInstallWindow, ActionLineAndBar) {
    dlg.SetActionText(L"Copying new files");
    // The action line gets "..." added to the text it is given.
    EXPECT_EQ(textOf(dlg.GetDlgItem(IDC_PROGRESS_ACTION)), L"Copying new files...");
    // The range is set directly on the control, so SetProgressPos is checked against 0 to 1000.
    SendMessageW(dlg.GetDlgItem(IDC_PROGRESS_BAR), PBM_SETRANGE32, 0, 1000);
    dlg.SetProgressPos(300);
    EXPECT_EQ(SendMessageW(dlg.GetDlgItem(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0), 300);
    // A window that is gone is left alone.
    dlg.DestroyWindow();
    dlg.SetActionText(L"x");
    dlg.SetProgressPos(1);
    dlg.ShowCloseButton(false);
    EXPECT_FALSE(dlg.m_closeRemoved);
}

TEST_F(ProgressInstallWindow, CloseCommandHiddenAndShownAgain) {
    auto hasClose = [&] {
        return GetMenuState(GetSystemMenu(dlg.m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND) != static_cast<UINT>(-1);
    };
    ASSERT_TRUE(hasClose());
    dlg.ShowCloseButton(false);
    EXPECT_FALSE(hasClose());
    EXPECT_TRUE(dlg.m_closeRemoved);
    // Counted after the first removal, so a second removal that took out another item would show.
    const int items = GetMenuItemCount(GetSystemMenu(dlg.m_hWnd, FALSE));
    dlg.ShowCloseButton(false);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(dlg.m_hWnd, FALSE)), items);
    dlg.ShowCloseButton(true);
    EXPECT_TRUE(hasClose());
    EXPECT_FALSE(dlg.m_closeRemoved);
    // And the close command works again: it asks.
    ShowWindow(dlg.m_hWnd, SW_SHOW);
    BoxAnswerer answer(dlg.m_hWnd, IDNO);
    // SC_CLOSE goes through OnSysCommand, which asks before anything else.
    SendMessageW(dlg.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_NE(answer.seen().text.find(L"Are you sure you want to cancel?"), std::wstring::npos);
}

TEST_F(ProgressInstallWindow, CloseAsksAndOnlyRequestsACancel) {
    // The question box takes its caption from the window's title.
    SetWindowTextW(dlg.m_hWnd, L"Kestrova Driver Setup");
    ShowWindow(dlg.m_hWnd, SW_SHOW);
    {
        BoxAnswerer answer(dlg.m_hWnd, IDNO);
        SendMessageW(dlg.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        const BoxSeen box = answer.seen();
        EXPECT_EQ(box.caption, L"Kestrova Driver Setup");
        EXPECT_EQ(box.defaultButton, IDNO);
    }
    // No leaves the request unset.
    EXPECT_FALSE(dlg.m_cancelRequested);
    {
        BoxAnswerer answer(dlg.m_hWnd, IDYES);
        SendMessageW(dlg.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_TRUE(dlg.m_cancelRequested);
    // Yes only sets the flag; the window is neither hidden nor destroyed.
    EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
    // No other system command gets through either.
    SendMessageW(dlg.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsIconic(dlg.m_hWnd));
}

}  // namespace

namespace {

// Not a check: holds the installation progress window on a picture of its own for
// LOOK_HOLD_MS milliseconds, for installer/tools/look_screenshot.sh. Skipped otherwise.
TEST(ProgressLookShot, HoldsTheWindowOnItsBackground) {
    const char* hold = std::getenv("LOOK_HOLD_MS");
    // Without the variable the test does nothing.
    if (!hold) GTEST_SKIP() << "LOOK_HOLD_MS not set";
    // Pale page colour in the corner pixel; blue arcs fading towards the bottom-right corner.
    const int w = 220, h = 150;
    const HBITMAP picture = MakeTestPicture(w, h, RGB(240, 245, 252));
    DIBSECTION dib{};
    GetObjectW(picture, sizeof dib, &dib);
    auto* px = static_cast<std::uint32_t*>(dib.dsBm.bmBits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // d is the distance to the bottom-right corner as a share of the diagonal: 0 at that
            // corner, 1 at (0, 0).
            const double d = std::hypot(w - x, h - y) / std::hypot(w, h);
            // Nine bands along the diagonal, each filled over its first 45%; where d is 0.95 or
            // more there are none.
            const bool arc = std::fmod(d * 9.0, 1.0) < 0.45 && d < 0.95;
            // t is how far the colour moves towards 42, 93, 198: for d = 0.5, t = 0.275 and red
            // becomes 185.
            const double t = arc ? 0.55 * (1.0 - d) : 0.0;
            const int r = static_cast<int>(240 - t * (240 - 42)), g = static_cast<int>(245 - t * (245 - 93)),
                      b = static_cast<int>(252 - t * (252 - 198));
            // Pixel (0, 0) keeps the corner colour that sets the page fill.
            if (x || y) px[y * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    UseBackground(picture, w, h);
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    SetWindowTextW(dlg.m_hWnd, L"Kestrova Driver Setup");
    dlg.SetOperation(perivox::kOperationInstall);
    dlg.SetActionText(L"Copying new files");
    SendMessageW(dlg.GetDlgItem(IDC_PROGRESS_BAR), PBM_SETRANGE32, 0, 100);
    dlg.SetProgressPos(40);
    SetWindowPos(dlg.m_hWnd, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    // done never holds, so this pumps for the whole time given, and the window paints and stays on
    // screen.
    PumpUntil([] { return false; }, static_cast<DWORD>(std::atoi(hold)));
    dlg.DestroyWindow();
    UseBackground(nullptr, 0, 0);
    DeleteObject(picture);
}

}  // namespace
}  // namespace perivox
