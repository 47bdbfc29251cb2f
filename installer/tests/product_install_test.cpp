// The real product package packed into the x64 Perivox by the build, installed, repaired,
// updated and removed under Wine by the packed program itself, as a user or a script starts
// it; in a prefix of its own, made new for each run.
#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/package_resource_ids.h"
#include "installer/pages_resource_ids.h"
#include "installer/startup_resource_ids.h"
#include "installer/tests/startup_test_driver.h"

namespace perivox {
namespace {

using testing::RunChild;

// Product codes of the current and the older package, queried through the installer after each
// step.
const wchar_t kProduct[] = L"{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C01}";
const wchar_t kOldProduct[] = L"{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C02}";
const wchar_t kSetup[] = L"product\\KestrovaSetup.exe";
const wchar_t kOldSetup[] = L"product\\KestrovaSetupOld.exe";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives an empty path when the folder cannot be resolved, which makes the existence checks built
// on it fail.
std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Ends in a backslash so it matches the InstallPath value exactly.
std::wstring ProgramFolder() { return Folder(CSIDL_PROGRAM_FILES) + L"\\Kestrova\\Scanner\\"; }
std::wstring SystemFolder() { return Folder(CSIDL_SYSTEM) + L"\\"; }

std::wstring ProductValue(const wchar_t* name) {
    wchar_t value[512] = {};
    DWORD size = sizeof value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Kestrova\\Scanner", 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS) {
        return L"<none>";
    }
    const LSTATUS rc = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? value : L"<none>";
}

// No answer is given, so every message box is auto-answered and recorded. A silent run must show
// none and must end before the driver's time limit.
DWORD RunSetup(const wchar_t* setup, const wchar_t* option) {
    const auto run = RunChild(std::wstring(setup) + L" " + option);
    EXPECT_TRUE(run.ended) << "still running";
    EXPECT_TRUE(run.boxTexts.empty()) << "a silent run showed a box";
    return run.exitCode;
}

TEST(ProductPackage, CarriesTheStartUpStrings) {
    const HMODULE m = LoadLibraryExW(kSetup, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(m, nullptr);
    wchar_t text[256] = {};
    EXPECT_GT(LoadStringW(m, IDS_REBOOT_QUESTION, text, 256), 0);
    EXPECT_STREQ(text, L"You should reboot you machine to finish installation. Do you want reboot it now?");
    EXPECT_GT(LoadStringW(m, 1052, text, 256), 0);  // the page look's, in the same block of 16
    FreeLibrary(m);
}

// The click is posted, so it happens later in the child's own message loop and this callback does
// not block.
void Click(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Runs before the silent runs, on a prefix without the product.
TEST(ProductPackage, InstallNowThroughThePages) {
    std::vector<std::wstring> seen;
    std::wstring finish;
    // Each branch recognises a page by two of its controls and returns true, so a page is answered
    // once unless its text changes.
    const auto run = RunChild(kSetup, [&](HWND dialog) {
        if (GetDlgItem(dialog, IDC_LICENSE_ACCEPT) && GetDlgItem(dialog, IDC_LICENSE_VIEW)) {
            seen.push_back(L"licence");
            // Sent rather than posted, so the box is checked before OK is posted.
            SendMessageW(GetDlgItem(dialog, IDC_LICENSE_ACCEPT), BM_CLICK, 0, 0);
            Click(dialog, IDOK);
            return true;
        }
        if (GetDlgItem(dialog, IDC_INSTALL_NOW) && GetDlgItem(dialog, IDC_CUSTOM)) {
            seen.push_back(L"setup type");
            Click(dialog, IDC_INSTALL_NOW);
            return true;
        }
        if (GetDlgItem(dialog, IDC_FINISH_BUTTON) && GetDlgItem(dialog, IDC_FINISH_TEXT)) {
            finish = testing::DialogItemText(dialog, IDC_FINISH_TEXT);
            seen.push_back(L"finish");
            Click(dialog, IDC_FINISH_BUTTON);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    // The pages must come in this order, each exactly once.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"licence", L"setup type", L"finish"}));
    EXPECT_NE(finish.find(L"Kestrova Scanner"), std::wstring::npos);
    EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_DEFAULT);
    EXPECT_TRUE(Exists(ProgramFolder() + L"Ondralt.exe"));
    // The silent runs that follow begin from a removed product.
    EXPECT_EQ(RunSetup(kSetup, L"-silentremove"), 0u);
    EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_UNKNOWN);
}

// Each step depends on the state left by the one before, starting from the product removed at the
// end of the previous test.
TEST(ProductPackage, SilentLifecycle) {
    const std::wstring utility = ProgramFolder() + L"Ondralt.exe";
    {
        SCOPED_TRACE("first install");
        ASSERT_EQ(RunSetup(kSetup, L"-silentinstall"), 0u);
        EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_DEFAULT);
        EXPECT_TRUE(Exists(utility));
        for (const wchar_t* file : {L"Brivane.dll", L"Solmirra.dll", L"Tarsendo.dll", L"tarsendo-init.aux1",
                                    L"tarsendo-predict.aux2", L"WinBioPlugIns\\Haskeld.dll"}) {
            EXPECT_TRUE(Exists(SystemFolder() + file)) << std::string(file, file + wcslen(file));
        }
        EXPECT_EQ(ProductValue(L"InstallPath"), ProgramFolder());
        EXPECT_EQ(ProductValue(L"Version"), L"1.0.0");
        EXPECT_NE(ProductValue(L"StartupPath").find(L"Kestrova Scanner"), std::wstring::npos);
        // Wine's installer resolves the desktop and start menu of the user even for a package
        // for all users: either place is the package's.
        EXPECT_TRUE(Exists(Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Scanner Settings.lnk") ||
                    Exists(Folder(CSIDL_DESKTOPDIRECTORY) + L"\\Scanner Settings.lnk"));
        EXPECT_TRUE(Exists(Folder(CSIDL_COMMON_PROGRAMS) + L"\\Kestrova Scanner\\Scanner Settings.lnk") ||
                    Exists(Folder(CSIDL_PROGRAMS) + L"\\Kestrova Scanner\\Scanner Settings.lnk"));
    }
    {
        SCOPED_TRACE("install again: the product is there");
        // A second install of the same product ends with ERROR_FUNCTION_NOT_CALLED instead of
        // installing again.
        EXPECT_EQ(RunSetup(kSetup, L"-silentinstall"), ERROR_FUNCTION_NOT_CALLED);
    }
    {
        SCOPED_TRACE("repair after a file was deleted");
        // Stops the test if the file cannot be deleted, since the repair would then prove nothing.
        ASSERT_TRUE(DeleteFileW(utility.c_str()));
        EXPECT_EQ(RunSetup(kSetup, L"-silentrepair"), 0u);
        EXPECT_TRUE(Exists(utility));
        EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_DEFAULT);
    }
    {
        SCOPED_TRACE("remove");
        EXPECT_EQ(RunSetup(kSetup, L"-silentremove"), 0u);
        EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_UNKNOWN);
        // Wine's installer unregisters the product but, with REMOVE set after the costing as
        // the start-up orders it, leaves the files where they are.
        EXPECT_TRUE(Exists(utility));
    }
    {
        SCOPED_TRACE("remove again: nothing to remove");
        // Removing a product that is not installed ends with ERROR_UNKNOWN_PRODUCT.
        EXPECT_EQ(RunSetup(kSetup, L"-silentremove"), ERROR_UNKNOWN_PRODUCT);
    }
    {
        SCOPED_TRACE("update from the older package");
        // Installing the newer package over the older one must remove the older product code and
        // leave the new version's registry values.
        ASSERT_EQ(RunSetup(kOldSetup, L"-silentinstall"), 0u);
        EXPECT_EQ(MsiQueryProductStateW(kOldProduct), INSTALLSTATE_DEFAULT);
        EXPECT_EQ(ProductValue(L"Version"), L"0.9.0");
        EXPECT_EQ(RunSetup(kSetup, L"-silentinstall"), 0u);
        EXPECT_EQ(MsiQueryProductStateW(kOldProduct), INSTALLSTATE_UNKNOWN);
        EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_DEFAULT);
        EXPECT_EQ(ProductValue(L"Version"), L"1.0.0");
        EXPECT_EQ(ProductValue(L"InstallPath"), ProgramFolder());
    }
}

}  // namespace
}  // namespace perivox
