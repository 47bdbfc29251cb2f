// Ondralt.exe as an administrator meets it: the real program against the simulated scanner,
// its dialog driven from this process by the controls' ids, the registry read afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "liveness_settings/resource.h"
#include "liveness_settings/tests/dialog_driver.h"

namespace ondralt {
namespace {

namespace drv = test;

constexpr const wchar_t* kKey = L"SOFTWARE\\Kestrova\\WinBio";
constexpr const wchar_t* kTitle = L"Kestrova WBF Driver";
constexpr DWORD kWaitMs = 15000;

// The program reads and writes the 64-bit view whatever its own bitness; the 32-bit view is
// where a 32-bit program's plain calls would land.
constexpr REGSAM k64 = KEY_WOW64_64KEY;
constexpr REGSAM k32 = KEY_WOW64_32KEY;

// Deletes the settings key in both registry views, ignoring failures so an absent key is no error;
// SetUp and TearDown run it so each test starts and ends without it.
void clearKey() {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, k64, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, k32, 0);
}

// Writes one value into the settings key of the given view, creating the key when needed; a failed
// ASSERT ends only this helper, not the calling test.
void storeValue(const wchar_t* name, DWORD type, const void* data, DWORD size, REGSAM view = k64) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
    RegCloseKey(key);
}
void storeDword(const wchar_t* name, DWORD v, REGSAM view = k64) { storeValue(name, REG_DWORD, &v, 4, view); }

bool keyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != 0) return false;
    RegCloseKey(key);
    return true;
}

// Gives the value only when it is a REG_DWORD of exactly 4 bytes; a missing key or value, another
// type or a larger value gives nullopt.
std::optional<DWORD> storedDword(const wchar_t* name, REGSAM view = k64) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | view, &key) != 0) return std::nullopt;
    DWORD v = 0, size = 4, type = 0;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    if (rc != 0 || type != REG_DWORD || size != 4) return std::nullopt;
    return v;
}

// One run of the program, its scanner simulated with `simSettings`.
class OndraltRun {
public:
    // Writes `simSettings` to ondralt_sim.txt in the current directory and names it in
    // BRIVANE_SIM_CONFIG; the child, started with no environment block of its own, inherits that
    // variable.
    explicit OndraltRun(const std::string& simSettings) {
        wchar_t dir[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, dir);
        config_ = std::wstring(dir) + L"\\ondralt_sim.txt";
        if (FILE* f = _wfopen(config_.c_str(), L"w")) {
            std::fputs(simSettings.c_str(), f);
            std::fclose(f);
        }
        SetEnvironmentVariableW(L"BRIVANE_SIM_CONFIG", config_.c_str());
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring command = L"Ondralt.exe";
        started_ =
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_);
        // `dialog` stays null when the process did not start, and each test asserts it is set
        // before driving anything.
        if (started_) dialog = drv::WaitForDialog(process_.dwProcessId, kTitle, nullptr, kWaitMs);
    }
    ~OndraltRun() {
        if (started_) {
            // A program still running, as after a failed assertion, is killed with exit code 99 so
            // the next test starts alone; the config file is removed either way.
            if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        DeleteFileW(config_.c_str());
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    // The box the program opened over its dialog, closed after reading: its text and caption.
    std::wstring takeBox() { return takeBox(false).text; }
    struct Box {
        std::wstring text;
        LPCWSTR icon = nullptr;
    };
    // The same with the system icon the box shows, when `withIcon`.
    Box takeBox(bool withIcon) {
        // "(no box)" is what a test compares when no box appears within kWaitMs, so the failure
        // shows a readable value.
        Box seen{L"(no box)"};
        const HWND box = drv::WaitForDialog(process_.dwProcessId, kTitle, dialog, kWaitMs);
        if (!box) return seen;
        seen.text = drv::BoxText(box);
        if (withIcon) seen.icon = appfw::test::BoxIcon(box, kWaitMs);
        // Posting IDOK dismisses the box as pressing its OK button does, and the wait checks it is
        // really gone.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(drv::WaitGone(box, kWaitMs));
        return seen;
    }
    bool exited() { return WaitForSingleObject(process_.hProcess, kWaitMs) == WAIT_OBJECT_0; }
    bool noOtherDialog() { return drv::WaitForDialog(process_.dwProcessId, kTitle, dialog, 300) == nullptr; }
    bool okEnabled() const { return IsWindowEnabled(item(IDOK)); }
    // CB_GETCURSEL gives the zero-based index of the selected entry, or CB_ERR (-1) when none is
    // selected.
    int selection() const { return static_cast<int>(SendMessageW(item(IDC_QRV_MODE), CB_GETCURSEL, 0, 0)); }

    HWND dialog = nullptr;

private:
    std::wstring config_;
    PROCESS_INFORMATION process_{};
    BOOL started_ = FALSE;
};

using Items = std::vector<std::wstring>;

class OndraltWindow : public ::testing::Test {
protected:
    void SetUp() override { clearKey(); }
    void TearDown() override { clearKey(); }
};

TEST_F(OndraltWindow, ShowsTheLibraryDefaultWithOkDisabledAndEscCancelsWritingNothing) {
    // With no stored key the threshold comes from the simulated library, 0.35 shown as "0.35", and
    // the mode falls back to Off, entry 0.
    OndraltRun run("mqrv=0.35\n");
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(drv::ComboItems(run.item(IDC_QRV_MODE)), (Items{L"Off", L"PQRV", L"MQRV", L"PQRV + MQRV"}));
    EXPECT_EQ(run.selection(), 0);
    EXPECT_EQ(drv::Text(run.item(IDC_MQRV_THRESHOLD)), L"0.35");
    EXPECT_EQ(drv::Text(run.item(IDC_HEADING)), L"Change QRV settings for Kestrova WBF Driver");
    EXPECT_FALSE(run.okEnabled()) << "the first fill of the edit is no change";
    EXPECT_EQ(GetWindowLongW(run.dialog, GWL_STYLE) & WS_SYSMENU, 0) << "no close box";
    EXPECT_NE(GetWindowLongW(run.dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    // The low two bits of a combo box style hold its type, so masking with 3 separates
    // CBS_DROPDOWNLIST from CBS_SIMPLE and CBS_DROPDOWN.
    EXPECT_EQ(GetWindowLongW(run.item(IDC_QRV_MODE), GWL_STYLE) & 3, CBS_DROPDOWNLIST);

    // Typing the same text again is still a change.
    drv::TypeText(run.dialog, IDC_MQRV_THRESHOLD, L"0.35");
    EXPECT_TRUE(run.okEnabled());

    drv::PressEscape(run.dialog, IDC_MQRV_THRESHOLD);
    ASSERT_TRUE(run.exited());
    // Cancelling with Esc must not create the key at all, not even with unchanged values.
    EXPECT_FALSE(keyExists());
}

TEST_F(OndraltWindow, ChangingOnlyTheModeSavesItAndReDerivesTheThresholdFromTheText) {
    // Mode 5 is none of the known modes 0, 1, 8 and 9, so it is listed as a fifth entry and
    // selected; the stored threshold 3 wins over the library's 0.5.
    storeDword(L"QrvMode", 5);
    storeDword(L"MQRVThreshold", 3);
    OndraltRun run("mqrv=0.5\n");
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(drv::ComboItems(run.item(IDC_QRV_MODE)), (Items{L"Off", L"PQRV", L"MQRV", L"PQRV + MQRV", L"Mode: 5"}));
    EXPECT_EQ(run.selection(), 4);
    EXPECT_EQ(drv::Text(run.item(IDC_MQRV_THRESHOLD)), L"0.0003");
    EXPECT_FALSE(run.okEnabled());

    // Entry 2 is MQRV, stored as 8.
    drv::PickComboEntry(run.dialog, IDC_QRV_MODE, 2);
    // Polls for up to 2 seconds, 100 times 20 ms, for the selection change to enable OK.
    for (int i = 0; i < 100 && !run.okEnabled(); ++i) Sleep(20);
    EXPECT_TRUE(run.okEnabled());
    drv::Click(run.dialog, IDOK);
    EXPECT_EQ(run.takeBox(), L"The new parameters is applied.");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(storedDword(L"QrvMode"), 8u);
    EXPECT_EQ(storedDword(L"MQRVThreshold"), 2u) << "a stored 3 shows as 0.0003 and reads back as 2";
}

TEST_F(OndraltWindow, RefusedValuesKeepTheDialogOpenWithTheFrameworksBox) {
    storeDword(L"QrvMode", 9);
    storeDword(L"MQRVThreshold", 10001);  // ignored: the library default stays
    // Mode 9 is still loaded, so entry 3 is selected; the threshold falls back to the library's
    // 0.12345, stored as 1234 by truncation and shown as 0.1234.
    OndraltRun run("mqrv=0.12345\n");
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(run.selection(), 3);
    EXPECT_EQ(drv::Text(run.item(IDC_MQRV_THRESHOLD)), L"0.1234");

    const struct {
        const wchar_t* typed;
        const wchar_t* box;
    } refused[] = {
        {L"nan", L"Enter a number."},
        {L"inf", L"Enter a number."},
        {L"", L"Enter a number."},
        {L"1.0001", L"Enter a number between 0 and 1."},
        {L"-0.5", L"Enter a number between 0 and 1."},
    };
    // Each refused value leaves the dialog open: "nan", "inf" and an empty text are not numbers,
    // while 1.0001 and -0.5 parse but lie outside 0 to 1.
    for (const auto& r : refused) {
        drv::TypeText(run.dialog, IDC_MQRV_THRESHOLD, r.typed);
        drv::Click(run.dialog, IDOK);
        EXPECT_EQ(run.takeBox(), r.box) << "typed: " << std::string(r.typed, r.typed + wcslen(r.typed));
        EXPECT_TRUE(IsWindowVisible(run.dialog));
        // The click gave the focus to OK; once the box is closed it is back in the edit. On a
        // loaded machine the program may take seconds to get there.
        EXPECT_EQ(drv::WaitForFocus(run.dialog, run.item(IDC_MQRV_THRESHOLD), kWaitMs), run.item(IDC_MQRV_THRESHOLD));
    }
    EXPECT_EQ(storedDword(L"MQRVThreshold"), 10001u) << "nothing written while refused";

    // Text after a leading number is not refused: "0.5xyz" is saved as 5000, and the mode stays
    // the 9 that was loaded.
    drv::TypeText(run.dialog, IDC_MQRV_THRESHOLD, L"0.5xyz");
    drv::Click(run.dialog, IDOK);
    EXPECT_EQ(run.takeBox(), L"The new parameters is applied.");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(storedDword(L"QrvMode"), 9u);
    EXPECT_EQ(storedDword(L"MQRVThreshold"), 5000u);
}

// HKLM\SOFTWARE\Kestrova made volatile for a while: the settings key, non-volatile, cannot be
// created under it, as on a registry that refuses the save.
class VolatileVendorKey {
public:
    // Removes any settings key, then tries to remove the vendor key in the 64-bit view; that
    // delete fails while the vendor key has other subkeys, RegCreateKeyExW then opens the existing
    // key and `made` stays false.
    VolatileVendorKey() {
        clearKey();
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVendor, KEY_WOW64_64KEY, 0);
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVendor, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE | KEY_WOW64_64KEY,
                            nullptr, &key, &disposition) == 0) {
            // Only a key created here is volatile, since the option does not change a key that
            // already exists.
            made = disposition == REG_CREATED_NEW_KEY;
            RegCloseKey(key);
        }
    }
    ~VolatileVendorKey() {
        clearKey();
        // The vendor key is deleted only when this object created it; clearKey runs first because
        // a key with subkeys cannot be deleted.
        if (made) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVendor, KEY_WOW64_64KEY, 0);
    }
    VolatileVendorKey(const VolatileVendorKey&) = delete;
    VolatileVendorKey& operator=(const VolatileVendorKey&) = delete;

    bool made = false;  // false: a vendor key with other subkeys was there and stays as it was

private:
    static constexpr const wchar_t* kVendor = L"SOFTWARE\\Kestrova";
};

TEST_F(OndraltWindow, TheSaveIsReportedWithItsTextAndIconAndAFailureLeavesTheKeyAbsent) {
    const struct {
        const char* name;
        bool refused;
        const wchar_t* text;
        LPCWSTR icon;
    } cases[] = {
        {"saved", false, L"The new parameters is applied.", IDI_INFORMATION},
        {"refused by the registry", true,
         L"Could not update the new parameters.\nCheck your permissions, you should run program as administrator of "
         L"this system.",
         IDI_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The volatile vendor key lives only for the refused case and is dropped at the end of its
        // iteration, after `run` and before the next case.
        std::optional<VolatileVendorKey> vendor;
        if (c.refused) {
            vendor.emplace();
            ASSERT_TRUE(vendor->made) << "the vendor key could not be made volatile";
        }
        OndraltRun run("mqrv=0.35\n");
        ASSERT_NE(run.dialog, nullptr);
        // Entry 3 is PQRV + MQRV, stored as 9; the threshold, left as the library's 0.35, is saved
        // as 3500.
        drv::PickComboEntry(run.dialog, IDC_QRV_MODE, 3);
        for (int i = 0; i < 100 && !run.okEnabled(); ++i) Sleep(20);
        drv::Click(run.dialog, IDOK);
        const auto box = run.takeBox(true);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, c.icon);
        ASSERT_TRUE(run.exited());
        if (c.refused) {
            EXPECT_FALSE(keyExists()) << "nothing of the settings key is left";
        } else {
            EXPECT_EQ(storedDword(L"QrvMode"), 9u);
            EXPECT_EQ(storedDword(L"MQRVThreshold"), 3500u);
        }
    }
}

TEST_F(OndraltWindow, LibraryFailureGivesZeroAndAShortModeIsIgnored) {
    // A REG_DWORD only 2 bytes long is not a usable mode, so the dialog selects entry 0, Off.
    const BYTE shortMode[2] = {9, 0};
    storeValue(L"QrvMode", REG_DWORD, shortMode, sizeof shortMode);
    // The simulated library fails ordinal 145, the program's one import, so the default threshold
    // is 0, shown as "0".
    OndraltRun run("fail=145:5\n");
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(drv::Text(run.item(IDC_MQRV_THRESHOLD)), L"0");
    EXPECT_EQ(run.selection(), 0);
    drv::Click(run.dialog, IDCANCEL);
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(storedDword(L"MQRVThreshold"), std::nullopt);
}

// Values that only the 32-bit view holds are not the settings: the dialog shows the defaults,
// the save lands in the 64-bit view and the 32-bit view keeps exactly what it had.
TEST_F(OndraltWindow, OnlyThe64BitViewIsReadAndWritten) {
    storeDword(L"QrvMode", 9, k32);
    storeDword(L"MQRVThreshold", 1234, k32);
    // If the 64-bit view already sees the value, the rest of the test cannot tell the views apart,
    // so it stops here.
    ASSERT_EQ(storedDword(L"QrvMode"), std::nullopt) << "the two views are one key here";
    OndraltRun run("mqrv=0.35\n");
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(run.selection(), 0);
    EXPECT_EQ(drv::Text(run.item(IDC_MQRV_THRESHOLD)), L"0.35");
    // Only the threshold changes; the mode saved is the default Off, 0, because the 32-bit mode 9
    // was never read.
    drv::TypeText(run.dialog, IDC_MQRV_THRESHOLD, L"0.5");
    drv::Click(run.dialog, IDOK);
    EXPECT_EQ(run.takeBox(), L"The new parameters is applied.");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(storedDword(L"QrvMode"), 0u);
    EXPECT_EQ(storedDword(L"MQRVThreshold"), 5000u);
    EXPECT_EQ(storedDword(L"QrvMode", k32), 9u);
    EXPECT_EQ(storedDword(L"MQRVThreshold", k32), 1234u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | k32, &key), 0);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              0);
    RegCloseKey(key);
    EXPECT_EQ(values, 2u) << "the save added nothing to the 32-bit view";
}

TEST_F(OndraltWindow, AModeWithAll32BitsIsKeptWhenOnlyTheThresholdChanges) {
    // 0xFFFFFFFF is not a known mode, so it is shown in upper-case hex as a fifth entry; the combo
    // is not touched, so the save writes it back unchanged.
    storeDword(L"QrvMode", 0xFFFFFFFF);
    OndraltRun run("mqrv=0.35\n");
    ASSERT_NE(run.dialog, nullptr);
    const Items items = drv::ComboItems(run.item(IDC_QRV_MODE));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4], L"Mode: FFFFFFFF");
    // "1" is the top of the range and is stored as 10000, the largest threshold Load accepts.
    drv::TypeText(run.dialog, IDC_MQRV_THRESHOLD, L"1");
    drv::Click(run.dialog, IDOK);
    EXPECT_EQ(run.takeBox(), L"The new parameters is applied.");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(storedDword(L"QrvMode"), 0xFFFFFFFFu);
    EXPECT_EQ(storedDword(L"MQRVThreshold"), 10000u);
}

}  // namespace
}  // namespace ondralt
