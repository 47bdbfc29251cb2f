// The packed program's runs that do not install, as a user meets them: a page cancelled, a
// package that fails inside the installation, a file that is no package, and the folder
// browser of the custom installation dialog. Each package is packed here by the program's own
// pack mode, then run with its windows answered from this process.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "installer/package/package_resource_ids.h"
#include "installer/pages/pages_resource_ids.h"
#include "installer/startup/tests/startup_test_driver.h"
#include "platform/app_framework/testing/dialog_driver.h"

namespace perivox {
namespace {

using appfw::test::Click;
using appfw::test::IsMessageBox;
using test::DialogItemText;
using test::RunChild;
using test::WindowText;

const wchar_t kScratch[] = L"startup_failure_scratch";
// The product code of the bare test packages.
const wchar_t kBareProduct[] = L"{6A4B0C11-3F2E-4C61-9A1D-0B1C2D3E4F31}";
constexpr DWORD kWaitMs = 15000;

std::wstring Scratch(const std::wstring& name) { return std::wstring(kScratch) + L"\\" + name; }

// What Escape and the close box send.
void Cancel(HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

struct Found {
    int id;
    const wchar_t* cls;
    HWND window;
};

BOOL CALLBACK MatchChild(HWND window, LPARAM param) {
    auto* f = reinterpret_cast<Found*>(param);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if ((f->id < 0 || GetDlgCtrlID(window) == f->id) && _wcsicmp(cls, f->cls) == 0) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

// A control anywhere below `root` (the panels sit inside the tab control); id -1: any.
HWND Descendant(HWND root, int id, const wchar_t* cls) {
    Found f{id, cls, nullptr};
    EnumChildWindows(root, MatchChild, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

// The system's folder browser opened over `dialog`.
HWND WaitForBrowser(HWND dialog) {
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    const ULONGLONG end = GetTickCount64() + appfw::test::Patient(kWaitMs);
    do {
        for (HWND window : appfw::test::Dialogs(pid)) {
            if (window != dialog && Descendant(window, -1, L"SysTreeView32")) return window;
        }
        Sleep(20);
    } while (GetTickCount64() < end);
    return nullptr;
}

bool WaitForText(HWND window, const std::wstring& text) {
    const ULONGLONG end = GetTickCount64() + appfw::test::Patient(kWaitMs);
    while (appfw::test::Text(window) != text) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

struct Finish {
    std::wstring text;
    int icon = -2;  // 0 aborted, 1 interrupted, -1 neither, -2 no finish page
};

class StartupFailure : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(kScratch, nullptr);
        DeleteFileW(Scratch(L"Setup.exe").c_str());
    }
    void TearDown() override { DeleteFileW(Scratch(L"Setup.exe").c_str()); }

    // The program packed around `msi`, as Setup.exe in the scratch folder.
    void Pack(const std::wstring& msi) {
        const auto run = RunChild(L"Perivox.exe -pack -msi \"" + msi + L"\" -out \"" + setup +
                                  L"\" -prname \"Perivox Test\" -filedsc \"Perivox Test Setup\" -ver 1.0.0.1");
        ASSERT_TRUE(run.ended);
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(run.boxTexts.empty());
    }

    // Reads the finish page, its text and which result icon it shows, and closes it.
    void TakeFinish(HWND page) {
        finish.text = DialogItemText(page, IDC_FINISH_TEXT);
        const HMODULE m =
            LoadLibraryExW(setup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        std::vector<HICON> icons;
        for (int id : {IDI_RESULT_CANCELLED, IDI_RESULT_INTERRUPTED}) {
            icons.push_back(static_cast<HICON>(LoadImageW(m, MAKEINTRESOURCEW(id), IMAGE_ICON, 64, 64, 0)));
        }
        finish.icon = appfw::test::ShownIcon(GetDlgItem(page, IDC_FINISH_ICON), icons, kWaitMs);
        for (HICON icon : icons) DestroyIcon(icon);
        FreeLibrary(m);
        Click(page, IDC_FINISH_BUTTON);
    }

    // Answers the cancel question with Yes and reads the finish page; nothing else.
    bool AnswerEnd(HWND dialog) {
        if (IsMessageBox(dialog) && GetDlgItem(dialog, IDYES)) {
            questions.push_back(DialogItemText(dialog, 0xFFFF));
            Click(dialog, IDYES);
            return true;
        }
        if (GetDlgItem(dialog, IDC_FINISH_BUTTON) && GetDlgItem(dialog, IDC_FINISH_TEXT)) {
            TakeFinish(dialog);
            return true;
        }
        return false;
    }
    static bool IsSetupType(HWND dialog) {
        return GetDlgItem(dialog, IDC_INSTALL_NOW) && GetDlgItem(dialog, IDC_CUSTOM);
    }
    static bool IsCustom(HWND dialog) { return GetDlgItem(dialog, IDC_INSTALL) && GetDlgItem(dialog, IDC_PANEL_TABS); }

    const std::wstring setup = Scratch(L"Setup.exe");
    Finish finish;
    std::vector<std::wstring> questions;
};

TEST_F(StartupFailure, ACancelledPageEndsWithTheAbortedFinishPageAndCode1602) {
    Pack(L"test_packages\\failing.msi");
    const auto run = RunChild(setup, [&](HWND dialog) {
        if (IsSetupType(dialog)) {
            Cancel(dialog);
            return true;
        }
        return AnswerEnd(dialog);
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INSTALL_USEREXIT));
    EXPECT_EQ(questions, std::vector<std::wstring>{L"Are you sure you want to cancel?"});
    EXPECT_EQ(finish.text, L"Perivox Bare installation aborted by user");
    EXPECT_EQ(finish.icon, 0) << "the aborted icon";
    EXPECT_TRUE(run.boxTexts.empty());
    EXPECT_EQ(MsiQueryProductStateW(kBareProduct), INSTALLSTATE_UNKNOWN);
}

TEST_F(StartupFailure, APackageThatFailsEndsWithTheInterruptedFinishPageAndCode1603) {
    Pack(L"test_packages\\failing.msi");
    const auto run = RunChild(setup, [&](HWND dialog) {
        if (IsSetupType(dialog)) {
            Click(dialog, IDC_INSTALL_NOW);
            return true;
        }
        return AnswerEnd(dialog);
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INSTALL_FAILURE));
    EXPECT_EQ(finish.text, L"Perivox Bare installation was interrupted");
    EXPECT_EQ(finish.icon, 1) << "the interrupted icon";
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(MsiQueryProductStateW(kBareProduct), INSTALLSTATE_UNKNOWN);
}

TEST_F(StartupFailure, AFileThatIsNoPackageEndsWithTheErrorBoxAndItsCode) {
    const std::wstring notPackage = Scratch(L"notapackage.msi");
    std::ofstream(notPackage.c_str(), std::ios::binary) << "This is a text file, not an installer package.\n";
    Pack(notPackage);
    std::wstring caption, text;
    LPCWSTR icon = nullptr;
    const auto run = RunChild(setup, [&](HWND dialog) {
        if (!IsMessageBox(dialog)) return false;
        caption = WindowText(dialog);
        text = DialogItemText(dialog, 0xFFFF);
        icon = appfw::test::BoxIcon(dialog, kWaitMs);
        Click(dialog, IDOK);
        return true;
    });
    ASSERT_TRUE(run.ended);
    // The code the installer gives this file here (Wine's: 1627, "Function failed.").
    MSIHANDLE opened = 0;
    const UINT code = MsiOpenPackageW(notPackage.c_str(), &opened);
    if (opened) MsiCloseHandle(opened);
    ASSERT_NE(code, 0u);
    EXPECT_EQ(run.exitCode, code);
    const std::wstring start =
        L"Error occurred during the operation. Error number: " + std::to_wstring(code) + L". Error description: ";
    EXPECT_EQ(text.substr(0, start.size()), start) << std::string(text.begin(), text.end());
    EXPECT_GT(text.size(), start.size() + 1) << "a description";
    EXPECT_EQ(text.back(), L' ');
    EXPECT_EQ(text.find(L"none"), std::wstring::npos) << "the system's description, not \"none\"";
    EXPECT_EQ(caption, L"Setup") << "the framework's box carries the program's name";
    EXPECT_EQ(icon, IDI_ERROR);
    EXPECT_TRUE(finish.text.empty()) << "no finish page";
    DeleteFileW(notPackage.c_str());
}

// The folder panel's Browse opens the system's folder browser at the edit's folder; the folder
// taken there comes back with a trailing backslash, a cancelled browse changes nothing. The
// dialog is then cancelled (its Install would reach the disk check Wine's installer lacks).
TEST_F(StartupFailure, BrowseStartsAtTheTypedFolderAndBringsTheChosenOneBack) {
    Pack(L"test_packages\\failing.msi");
    std::wstring typed, chosen, afterCancel;
    bool browsed = false, reopened = false;
    const auto run = RunChild(setup, [&](HWND dialog) {
        if (IsSetupType(dialog)) {
            Click(dialog, IDC_CUSTOM);
            return true;
        }
        if (IsCustom(dialog)) {
            const HWND edit = Descendant(dialog, IDC_FOLDER_EDIT, L"Edit");
            const HWND browse = Descendant(dialog, IDC_FOLDER_BROWSE, L"Button");
            if (!edit || !browse) return false;
            typed = L"C:\\windows\\system32";
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
            PostMessageW(browse, BM_CLICK, 0, 0);
            if (const HWND browser = WaitForBrowser(dialog)) {
                browsed = true;
                PostMessageW(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                appfw::test::WaitGone(browser, kWaitMs);
                WaitForText(edit, typed + L"\\");
            }
            chosen = appfw::test::Text(edit);
            PostMessageW(browse, BM_CLICK, 0, 0);
            if (const HWND browser = WaitForBrowser(dialog)) {
                reopened = true;
                PostMessageW(browser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                appfw::test::WaitGone(browser, kWaitMs);
            }
            afterCancel = appfw::test::Text(edit);
            Cancel(dialog);
            return true;
        }
        return AnswerEnd(dialog);
    });
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(browsed);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(_wcsicmp(chosen.c_str(), (typed + L"\\").c_str()), 0) << std::string(chosen.begin(), chosen.end());
    EXPECT_EQ(afterCancel, chosen);
    EXPECT_EQ(questions, std::vector<std::wstring>{L"Are you sure you want to cancel?"});
    EXPECT_EQ(finish.text, L"Perivox Bare installation aborted by user");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INSTALL_USEREXIT));
    EXPECT_TRUE(run.boxTexts.empty());
}

}  // namespace
}  // namespace perivox
