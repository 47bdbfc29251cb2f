/*
 * Test helpers for the wizard pages, built on the framework's dialog driver. They find a page of
 * this process by caption, read a control's text or state by id, answer a message box, and capture
 * a page on screen through files that an outside program reads. RunPage runs the page modally on
 * the test's thread while a second thread drives it. MakeProduct fills a PagesMsi fake and a
 * CMsiProduct with the same name, folders, disk space and features, so the pages and the fake
 * agree.
 */
#include "installer/pages/tests/pages_test_driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace perivox::test {

// Bound to GetCurrentProcessId, so a window with the same caption in another process never
// matches.
HWND WaitForDialog(const std::wstring& caption, HWND except, DWORD ms) {
    return appfw::test::WaitForDialog(GetCurrentProcessId(), caption, except, ms);
}

bool WaitGone(HWND window, DWORD ms) { return appfw::test::WaitGone(window, ms); }

std::wstring ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
bool IsShown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Only BST_CHECKED counts; an indeterminate box reads as unchecked.
bool IsChecked(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// On timeout the box comes back with found false and empty texts, and no button is pressed.
// `except` is usually the page itself, because the box shares its caption.
Box AnswerBox(const std::wstring& caption, int button, HWND except) {
    Box box;
    const HWND window = WaitForDialog(caption, except);
    if (!window) return box;
    box.found = true;
    box.caption = Text(window);
    // Caption and text are read before the click, while the box still exists.
    box.text = appfw::test::BoxText(window);
    Click(window, button);
    // Waiting until the box is gone means the caller's next read sees the page again, not the box.
    WaitGone(window);
    return box;
}

// `drive` must end the page itself, by a click or a close, for `show` to return.
INT_PTR RunPage(const std::function<INT_PTR()>& show, const std::function<void()>& drive) {
    // The driver starts before `show` because DoModal blocks; its WaitForDialog polls until the
    // page window exists.
    std::thread driver(drive);
    const INT_PTR result = show();
    // Joined only after `show` returns, so whatever the driver wrote into captured variables is
    // complete before the test reads it.
    driver.join();
    return result;
}

void SaveShot(HWND window, const char* name) {
    const char* dir = std::getenv("PAGES_SHOT_DIR");
    // Without the variable, or with it empty, nothing is drawn, written or awaited.
    if (!dir || !*dir) return;
    // The display is read from outside: the window's place goes into NAME.ready, and the
    // page waits until NAME.done says the picture was taken.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Gives the page a pause after the forced repaint before its place is published.
    Sleep(300);
    RECT r{};
    GetWindowRect(window, &r);
    const std::string base = std::string(dir) + "\\" + name;
    // Written as NAME.tmp and then renamed to NAME.ready, so a reader watching for .ready never
    // sees half a line.
    if (std::FILE* f = std::fopen((base + ".tmp").c_str(), "w")) {
        // Left, top, width, height; for example, a window from (100,50) to (600,450) writes "100
        // 50 500 400".
        std::fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::fclose(f);
        MoveFileA((base + ".tmp").c_str(), (base + ".ready").c_str());
    }
    // The page goes on after the limit even if NAME.done never appears. The unsigned subtraction
    // stays correct across a GetTickCount wrap.
    const DWORD start = GetTickCount(), limit = appfw::test::Patient(10000);
    while (GetFileAttributesA((base + ".done").c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < limit)
        Sleep(20);
}

// `calls` is searched in order, so the result keeps the order the calls were made; an empty prefix
// returns every call.
std::vector<std::string> PagesMsi::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

std::unique_ptr<CMsiProduct> MakeProduct(PagesMsi& msi, const std::vector<FeatureRow>& features, bool startMenu) {
    msi.properties[L"ProductName"] = L"Kestrova Driver";
    // 200 MB free, 10 MB needed, 190 MB left (512-byte units).
    msi.properties[L"PrimaryVolumeSpaceAvailable"] = L"409600";
    msi.properties[L"PrimaryVolumeSpaceRequired"] = L"20480";
    msi.properties[L"PrimaryVolumeSpaceRemaining"] = L"389120";
    msi.targetPaths[L"INSTALLLOCATION"] = L"C:\\Program Files\\Kestrova\\";
    // Maps each byte of PAGES_START_MENU to a wide char and '/' to '\', after "Z:". For example,
    // "/a/b" gives "Z:\a\b\Programs".
    std::wstring programs = L"Z:";
    for (const char* p = PAGES_START_MENU; *p; ++p) programs += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    programs += L"\\Programs";
    auto product = std::make_unique<CMsiProduct>(perivox::test::FakeMsi::kInstall);
    product->m_strProductName = L"Kestrova Driver";
    product->m_strInstallFolder = L"C:\\Program Files\\Kestrova\\";
    // With startMenu false, neither the fake's PRODUCTSTARTMENUFOLDER nor the product's start-menu
    // fields are set here.
    if (startMenu) {
        msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"] = programs + L"\\Product\\";
        product->m_strStartMenuFolder = programs + L"\\Product\\";
        product->m_bHasStartMenuFolder = true;
    }
    for (const FeatureRow& f : features) {
        // The costs are keyed by install state (3 local, 2 absent, as the header lists). A
        // repeated name overwrites the fake's row, but still adds a second item to the product.
        msi.features[f.name] = {f.installed, f.action, {{3, 2048}, {2, 0}}};
        auto item = std::make_unique<CFeatureItem>();
        item->m_strFeature = f.name;
        item->m_strTitle = f.title;
        item->m_strDescription = f.description;
        item->m_nInstalled = MapInstallState(f.installed);
        item->m_nAction = MapInstallState(f.action);
        item->m_nAttributes = f.attributes;
        // The item keeps a plain pointer back to the product that owns it through m_features.
        item->m_pOwner = product.get();
        product->m_features.push_back(std::move(item));
    }
    // Called last, once the space properties, paths and features are in place.
    product->ReadDiskSpace();
    return product;
}

}  // namespace perivox::test
