// The real product package packed into the shipped 32-bit Perivox by the build, installed,
// repaired, updated and removed under Wine by the packed program itself, as a user or a script
// starts it; in a prefix of its own, made new for each run. It needs 32-bit programs to run:
// where this machine runs none, tools/test.sh runs it in the emulated 32-bit runner.
#include <windows.h>

#include <msi.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "installer/package/package_resource_ids.h"
#include "installer/pages/pages_resource_ids.h"
#include "installer/startup/startup_resource_ids.h"
#include "installer/startup/tests/startup_test_driver.h"
#include "liveness_settings/resource.h"
#include "platform/app_framework/testing/dialog_driver.h"
#include "support/testing/pe_header.h"
#include "support/testing/shell_link.h"

namespace perivox {
namespace {

using appfw::test::Click;
using test::RunChild;

const wchar_t kProduct[] = L"{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C01}";
const wchar_t kOldProduct[] = L"{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C02}";
const std::wstring kSetup = L"product\\KestrovaSetup.exe";
const std::wstring kOldSetup = L"product\\KestrovaSetupOld.exe";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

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

WORD Machine(const std::wstring& path) { return support::test::PeMachineOfFile(path.c_str()); }

std::string FileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<DWORD> SettingsValue(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kestrova\\WinBio", 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD value = 0, size = sizeof value;
    const LSTATUS rc = RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return value;
}

DWORD RunSetup(const std::wstring& setup, const wchar_t* option) {
    const auto run = RunChild(std::wstring(setup) + L" " + option);
    EXPECT_TRUE(run.ended) << "still running";
    EXPECT_TRUE(run.boxTexts.empty()) << "a silent run showed a box";
    return run.exitCode;
}

TEST(ProductPackage, CarriesTheStartUpStrings) {
    const HMODULE m =
        LoadLibraryExW(kSetup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(m, nullptr);
    wchar_t text[256] = {};
    EXPECT_GT(LoadStringW(m, IDS_REBOOT_QUESTION, text, 256), 0);
    EXPECT_STREQ(text, L"You should reboot you machine to finish installation. Do you want reboot it now?");
    EXPECT_GT(LoadStringW(m, 1052, text, 256), 0);  // the page look's, in the same block of 16
    FreeLibrary(m);
}

// Runs before the silent runs, on a prefix without the product.
TEST(ProductPackage, InstallNowThroughThePages) {
    std::vector<std::wstring> seen;
    std::wstring finish;
    const auto run = RunChild(kSetup, [&](HWND dialog) {
        if (GetDlgItem(dialog, IDC_LICENSE_ACCEPT) && GetDlgItem(dialog, IDC_LICENSE_VIEW)) {
            seen.push_back(L"licence");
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
            finish = test::DialogItemText(dialog, IDC_FINISH_TEXT);
            seen.push_back(L"finish");
            Click(dialog, IDC_FINISH_BUTTON);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"licence", L"setup type", L"finish"}));
    EXPECT_NE(finish.find(L"Kestrova Scanner"), std::wstring::npos);
    EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_DEFAULT);
    EXPECT_TRUE(Exists(ProgramFolder() + L"Ondralt.exe"));
    // The silent runs that follow begin from a removed product.
    EXPECT_EQ(RunSetup(kSetup, L"-silentremove"), 0u);
    EXPECT_EQ(MsiQueryProductStateW(kProduct), INSTALLSTATE_UNKNOWN);
}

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
        // What ships 32-bit is installed 32-bit: the settings utility, and beside the 64-bit
        // scanner library the 32-bit one it imports, in the 32-bit system folder.
        EXPECT_EQ(Machine(utility), IMAGE_FILE_MACHINE_I386);
        EXPECT_EQ(Machine(SystemFolder() + L"Brivane.dll"), IMAGE_FILE_MACHINE_AMD64);
        EXPECT_EQ(Machine(Folder(CSIDL_SYSTEMX86) + L"\\Brivane.dll"), IMAGE_FILE_MACHINE_I386);
        // Installed as built, byte for byte (the 32-bit files as the build took them from the
        // win32 tree, beside this one's bin folder).
        const struct {
            std::wstring installed, built;
        } asBuilt[] = {
            {utility, L"..\\installer\\product_win32\\Ondralt.exe"},
            {Folder(CSIDL_SYSTEMX86) + L"\\Brivane.dll", L"..\\installer\\product_win32\\Brivane32.dll"},
            {SystemFolder() + L"Brivane.dll", L"Brivane.dll"},
            {SystemFolder() + L"Solmirra.dll", L"Solmirra.dll"},
            {SystemFolder() + L"Tarsendo.dll", L"Tarsendo.dll"},
            {SystemFolder() + L"WinBioPlugIns\\Haskeld.dll", L"Haskeld.dll"},
        };
        for (const auto& f : asBuilt) {
            const std::string built = FileBytes(f.built);
            ASSERT_FALSE(built.empty()) << "cannot read " << std::string(f.built.begin(), f.built.end());
            EXPECT_TRUE(FileBytes(f.installed) == built) << std::string(f.installed.begin(), f.installed.end());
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
        EXPECT_EQ(RunSetup(kSetup, L"-silentinstall"), ERROR_FUNCTION_NOT_CALLED);
    }
    {
        SCOPED_TRACE("repair after a file was deleted");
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
        EXPECT_EQ(RunSetup(kSetup, L"-silentremove"), ERROR_UNKNOWN_PRODUCT);
    }
    {
        SCOPED_TRACE("update from the older package");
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

// The installed settings utility, started as its start-menu shortcut starts it: its dialog
// shows, saves, and the values are in the 64-bit view where the adapter and scanner read them.
TEST(ProductPackage, TheInstalledSettingsUtilityRunsFromItsShortcut) {
    if (MsiQueryProductStateW(kProduct) != INSTALLSTATE_DEFAULT) {
        ASSERT_EQ(RunSetup(kSetup, L"-silentinstall"), 0u);
    }
    std::wstring link = Folder(CSIDL_COMMON_PROGRAMS) + L"\\Kestrova Scanner\\Scanner Settings.lnk";
    if (!Exists(link)) link = Folder(CSIDL_PROGRAMS) + L"\\Kestrova Scanner\\Scanner Settings.lnk";
    CoInitialize(nullptr);
    const std::wstring target = support::test::ReadShellLink(link).target;
    CoUninitialize();
    ASSERT_EQ(target, ProgramFolder() + L"Ondralt.exe");
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kestrova\\WinBio", KEY_WOW64_64KEY, 0);

    bool saved = false;
    const auto run = RunChild(L"\"" + target + L"\"", [&](HWND dialog) {
        if (saved || !GetDlgItem(dialog, IDC_MQRV_THRESHOLD)) return false;
        SendMessageW(GetDlgItem(dialog, IDC_QRV_MODE), CB_SETCURSEL, 3, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QRV_MODE, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QRV_MODE)));
        SetDlgItemTextW(dialog, IDC_MQRV_THRESHOLD, L"0.25");
        Click(dialog, IDOK);
        saved = true;
        return true;
    });
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(saved) << "no settings dialog";
    EXPECT_EQ(run.boxTexts, (std::vector<std::wstring>{L"The new parameters is applied."}));
    EXPECT_EQ(SettingsValue(L"QrvMode"), 9u);
    EXPECT_EQ(SettingsValue(L"MQRVThreshold"), 2500u);
    EXPECT_EQ(RunSetup(kSetup, L"-silentremove"), 0u);
}

}  // namespace
}  // namespace perivox
