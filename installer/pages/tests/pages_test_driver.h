// Drives the pages from a second thread, as a user would, through control ids and window
// messages only, while the test's own thread runs the page modally.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/core/msi_product.h"
#include "installer/core/tests/fake_msi.h"
#include "platform/app_framework/testing/dialog_driver.h"

namespace perivox::test {

using appfw::test::Click;
using appfw::test::PressKey;
using appfw::test::Text;
using appfw::test::TypeText;

// A visible dialog of this process with `caption`, other than `except`; null after `ms`.
HWND WaitForDialog(const std::wstring& caption, HWND except = nullptr, DWORD ms = 5000);
bool WaitGone(HWND window, DWORD ms = 5000);
std::wstring ItemText(HWND dialog, int id);
bool IsShown(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);

struct Box {
    std::wstring caption, text;
    bool found = false;
};
// Waits for a message box with `caption` other than `except`, reads it and presses `button`.
Box AnswerBox(const std::wstring& caption, int button, HWND except = nullptr);

// Runs `show` (a page's DoModal) on this thread while `drive` runs on a second one; the
// result is what `show` returned.
INT_PTR RunPage(const std::function<INT_PTR()>& show, const std::function<void()>& drive);

// With PAGES_SHOT_DIR set: the window as shown on the display, as NAME.bmp in that folder.
void SaveShot(HWND window, const char* name);

// The installer of the tests: the fake, with a disk-space check and target paths that can
// fail on request.
struct PagesMsi : perivox::test::FakeMsi {
    std::uint32_t verifyResult = 0;
    int verifyCalls = 0;
    std::wstring refusedPathPrefix;  // SetTargetPath of a path starting so fails with 1606
    std::uint32_t VerifyDiskSpace(MsiHandle) override {
        ++verifyCalls;
        calls.push_back("VerifyDiskSpace");
        return verifyResult;
    }
    std::uint32_t SetTargetPath(MsiHandle install, const wchar_t* folder, const wchar_t* path) override {
        if (!refusedPathPrefix.empty() && std::wstring(path).rfind(refusedPathPrefix, 0) == 0) {
            calls.push_back("SetTargetPath refused");
            return 1606;
        }
        return FakeMsi::SetTargetPath(install, folder, path);
    }
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
};

// A product over the fake: name, folders, disk space (in 512-byte units) and features.
struct FeatureRow {
    std::wstring name, title, description;
    int installed, action;  // installer states: 2 absent, 3 local
    int attributes;
};
std::unique_ptr<CMsiProduct> MakeProduct(PagesMsi& msi, const std::vector<FeatureRow>& features, bool startMenu = true);

}  // namespace perivox::test
