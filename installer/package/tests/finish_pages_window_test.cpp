// The finish and files-in-use pages with real windows: each run modally on this thread, read
// and answered from another, as a user would.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "installer/package/file_in_use.h"
#include "installer/package/finish_dlg.h"
#include "installer/package/package_resource_ids.h"
#include "platform/app_framework/testing/dialog_driver.h"

namespace perivox {
namespace {

using appfw::test::Text;

// Waits for a visible top-level window of this process with `caption`, then runs `act` on it.
class Driver {
public:
    // The worker starts before the page runs modally, so it finds and drives the page while
    // DoModal pumps its messages; caption and act are copied into the thread.
    Driver(const std::wstring& caption, std::function<void(HWND)> act)
        : worker_([caption, act] {
              const HWND w = appfw::test::WaitForDialog(GetCurrentProcessId(), caption, nullptr, 5000);
              if (w) act(w);
          }) {}
    // Joining here makes every write that act made visible to the caller once the Driver's scope
    // ends.
    ~Driver() { worker_.join(); }

private:
    std::thread worker_;
};

// The message box that `page` opens, answered with `button`; its text returned.
std::wstring AnswerBox(HWND page, int button) {
    const HWND box = appfw::test::WaitForOwnedBox(page, 5000);
    if (!box) {
        PostMessageW(page, WM_COMMAND, IDOK, 0);  // ends the page, so a missing box fails the test, not the run
        return L"<no box>";
    }
    const std::wstring text = appfw::test::BoxText(box);
    // Posting rather than sending keeps this thread from waiting on the box's own thread.
    PostMessageW(box, WM_COMMAND, button, 0);
    // Gone before the next question.
    for (const DWORD start = GetTickCount(); IsWindow(box) && GetTickCount() - start < appfw::test::Patient(5000);)
        Sleep(10);
    return text;
}

struct FinishSeen {
    std::wstring text;
    bool icon = false;
    RECT iconPlace{};
    int clientWidth = 0;
};

FinishSeen RunFinish(std::int32_t operation, FinishResult result, const std::wstring& product,
                     const std::wstring& finalText, INT_PTR* ended = nullptr, int command = IDC_FINISH_BUTTON) {
    FinishSeen seen;
    INT_PTR r;
    {
        // The Driver is declared before the page, so at the closing brace the page goes first and
        // the join follows, before `seen` is returned.
        Driver d(L"Kestrova Setup", [&](HWND page) {
            seen.text = Text(GetDlgItem(page, IDC_FINISH_TEXT));
            const HWND icon = GetDlgItem(page, IDC_FINISH_ICON);
            // STM_GETICON answers nonzero only when the static control holds an icon.
            seen.icon = icon && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
            if (icon) {
                GetWindowRect(icon, &seen.iconPlace);
                // The RECT is read as two POINTs and mapped from screen to page client
                // coordinates.
                MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&seen.iconPlace), 2);
            }
            RECT client{};
            GetClientRect(page, &client);
            // A client rectangle always starts at 0, so right is the width.
            seen.clientWidth = client.right;
            // The finish button is clicked as a real BN_CLICKED with its control handle; other
            // commands arrive as bare ids such as IDCANCEL.
            if (command == IDC_FINISH_BUTTON)
                PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FINISH_BUTTON, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_FINISH_BUTTON)));
            else
                PostMessageW(page, WM_COMMAND, command, 0);
        });
        CFinishDlg page(L"Kestrova Setup", product, operation, result, finalText, nullptr);
        r = page.DoModal();
    }
    if (ended) *ended = r;
    return seen;
}

TEST(FinishPage, EveryOperationAndResultGetsItsSentenceAndIcon) {
    // Rows follow FinishResult 1 to 3 and columns the operation codes 1 to 5, so op 4 with result
    // 2 expects "removing aborted by user".
    const wchar_t* sentences[3][5] = {
        {L"installed successfully", L"repaired successfully", L"modified successfully", L"removed successfully",
         L"updated successfully"},
        {L"installation aborted by user", L"repairing aborted by user", L"modification aborted by user",
         L"removing aborted by user", L"updating aborted by user"},
        {L"installation was interrupted", L"repairing was interrupted", L"modification was interrupted",
         L"removing was interrupted", L"updating was interrupted"},
    };
    for (int r = 1; r <= 3; ++r)
        for (int op = 1; op <= 5; ++op) {
            const FinishSeen seen = RunFinish(op, static_cast<FinishResult>(r), L"Kestrova Driver", L"");
            EXPECT_EQ(seen.text, std::wstring(L"Kestrova Driver ") + sentences[r - 1][op - 1]);
            EXPECT_TRUE(seen.icon) << r << " " << op;
            // The 64-wide icon is centred: with a 400-wide client its left edge is 168, at 120
            // from the top.
            EXPECT_EQ(seen.iconPlace.left, seen.clientWidth / 2 - 32);
            EXPECT_EQ(seen.iconPlace.top, 120);
            EXPECT_EQ(seen.iconPlace.right - seen.iconPlace.left, 64);
        }
}

TEST(FinishPage, TheFinalTextAfterASuccessIsShownLiterallyWithTheProductName) {
    // The %s in the final text is replaced by the product name, while every other percent sequence
    // in both strings comes through unchanged.
    EXPECT_EQ(RunFinish(1, FinishResult::Succeeded, L"100% Driver %n", L"%s is ready %d").text,
              L"100% Driver %n is ready %d");
    // After an interruption the final text is ignored and the usual sentence is used.
    EXPECT_EQ(RunFinish(1, FinishResult::Interrupted, L"Kestrova", L"%s is ready").text,
              L"Kestrova installation was interrupted");
}

TEST(FinishPage, AResultOutsideTheTableShowsNoIconAndNoText) {
    // Result 4 has no row in the table.
    const FinishSeen seen = RunFinish(1, static_cast<FinishResult>(4), L"Kestrova", L"");
    EXPECT_FALSE(seen.icon);
    EXPECT_EQ(seen.text, L"");
}

TEST(FinishPage, FinishEndsWithOkAndEscapeClosesAtOnce) {
    INT_PTR ended = 0;
    RunFinish(1, FinishResult::Succeeded, L"K", L"", &ended);
    EXPECT_EQ(ended, IDOK);
    // Escape closes with IDCANCEL without asking, unlike the files-in-use page.
    RunFinish(1, FinishResult::Succeeded, L"K", L"", &ended, IDCANCEL);
    EXPECT_EQ(ended, IDCANCEL);
}

struct ListSeen {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    int first = 0, second = 0, client = 0, perPage = 0;
    std::wstring title, header0, header1;
    bool fullRow = false;
};

ListSeen ReadList(HWND page) {
    ListSeen seen;
    const HWND list = GetDlgItem(page, IDC_FILE_IN_USE_LIST);
    const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t a[128] = {}, b[128] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = a;
        item.cchTextMax = 128;
        // The same LVITEMW is reused for both columns; only the subitem and buffer change.
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = b;
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        seen.rows.emplace_back(a, b);
    }
    seen.first = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
    seen.second = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    RECT client{};
    GetClientRect(list, &client);
    seen.client = client.right;
    seen.perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    seen.title = Text(GetDlgItem(page, IDC_FILE_IN_USE_TITLE));
    seen.fullRow = (SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) != 0;
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    wchar_t h[64] = {};
    HDITEMW hd{};
    hd.mask = HDI_TEXT;
    hd.pszText = h;
    hd.cchTextMax = 64;
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&hd));
    seen.header0 = h;
    // h is reused for the second header; header0 was copied out before this call overwrites it.
    SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&hd));
    seen.header1 = h;
    return seen;
}

// The Driver outlives DoModal and joins after the page is destroyed, so writes made in act are
// complete when this returns.
INT_PTR RunFilesInUse(const std::vector<std::wstring>& fields, const std::function<void(HWND)>& act) {
    Driver d(L"Kestrova Driver Setup", act);
    CFileInUse page(L"Kestrova Driver Setup", fields, nullptr);
    return page.DoModal();
}

TEST(FilesInUsePage, ListsTheProcessesInPairsAndAnswersRetry) {
    ListSeen seen;
    // The first field is a template and is not listed; the rest pair process with application, so
    // the odd sixth field becomes a row with an empty second column.
    const INT_PTR r = RunFilesInUse({L"tpl", L"a.exe", L"App A", L"b.exe", L"App B", L"c.exe"}, [&](HWND page) {
        seen = ReadList(page);
        PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FILE_IN_USE_RETRY, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_FILE_IN_USE_RETRY)));
    });
    EXPECT_EQ(r, IDRETRY);
    using P = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(seen.rows, (std::vector<P>{{L"a.exe", L"App A"}, {L"b.exe", L"App B"}, {L"c.exe", L""}}));
    EXPECT_EQ(seen.title, L"File in use");
    EXPECT_EQ(seen.header0, L"Process Name");
    EXPECT_EQ(seen.header1, L"Blocking Applications");
    EXPECT_TRUE(seen.fullRow);
    // The first column takes a third of the list's client width and the second the remainder; for
    // example, 360 gives 120 and 240.
    EXPECT_EQ(seen.first, seen.client / 3);
    EXPECT_EQ(seen.first + seen.second, seen.client);
}

TEST(FilesInUsePage, MoreRowsThanFitNarrowTheSecondColumn) {
    std::vector<std::wstring> fields{L"tpl"};
    for (int i = 0; i < 40; ++i) {
        fields.push_back(L"p" + std::to_wstring(i) + L".exe");
        fields.push_back(L"App");
    }
    ListSeen seen;
    RunFilesInUse(fields, [&](HWND page) {
        seen = ReadList(page);
        PostMessageW(page, WM_COMMAND, IDOK, 0);
    });
    // With more rows than fit, the list gains a vertical scroll bar after the widths were set.
    ASSERT_LT(seen.perPage, 40);
    EXPECT_EQ(seen.rows.size(), 40u);
    // The list's client is measured with its vertical scroll bar; the columns were set before it.
    const int filled = seen.client + GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(seen.first, filled / 3);
    // Together the two columns leave one scroll bar's width unused.
    EXPECT_EQ(seen.first + seen.second, filled - GetSystemMetrics(SM_CXHSCROLL));
}

TEST(FilesInUsePage, AnEmptyRecordShowsNoRowsAndContinueEndsWithOk) {
    ListSeen seen;
    EXPECT_EQ(RunFilesInUse({L"tpl"},
                            [&](HWND page) {
                                seen = ReadList(page);
                                PostMessageW(page, WM_COMMAND, IDOK, 0);
                            }),
              IDOK);
    // Only the template field was given, so the list is empty.
    EXPECT_TRUE(seen.rows.empty());
}

TEST(FilesInUsePage, CancelAsksFirstAndNoKeepsThePageOpen) {
    std::wstring asked, askedAgain;
    const INT_PTR r = RunFilesInUse({L"tpl", L"a.exe", L"A"}, [&](HWND page) {
        PostMessageW(page, WM_COMMAND, IDCANCEL, 0);
        // No leaves the page open, so the second Cancel reaches it and asks again; Yes then ends
        // the page.
        asked = AnswerBox(page, IDNO);
        PostMessageW(page, WM_COMMAND, IDCANCEL, 0);
        askedAgain = AnswerBox(page, IDYES);
    });
    EXPECT_EQ(asked, L"Are you sure you want to cancel?");
    EXPECT_EQ(askedAgain, L"Are you sure you want to cancel?");
    // Only the confirmed cancel returns IDCANCEL.
    EXPECT_EQ(r, IDCANCEL);
}

}  // namespace
}  // namespace perivox
