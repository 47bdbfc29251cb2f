// The wizard pages as real windows under Wine, driven from a second thread by control ids:
// captions, texts, what is enabled and refused, and what each page returns.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include "installer/pages/license_page.h"
#include "installer/pages/maintenance_page.h"
#include "installer/pages/pages_resource_ids.h"
#include "installer/pages/setup_type_page.h"
#include "installer/pages/tests/pages_test_driver.h"
#include "installer/pages/welcome_page.h"

namespace perivox {
namespace {

using namespace test;

// Every page gets this caption, and its confirmation boxes carry it too, so the tests pass the
// page as `except` when waiting for a box.
const std::wstring kCaption = L"Kestrova Driver Setup";

// What the start-up does before any page: common controls, the rich edit 2.0 class, COM.
class PagesEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, on the main thread, which is also the thread that runs each
    // DoModal.
    void SetUp() override {
        // cbSize must come first for InitCommonControlsEx to accept the structure.
        INITCOMMONCONTROLSEX icc{sizeof icc, 0x4FF};
        InitCommonControlsEx(&icc);
        // Loading the library registers the rich edit 2.0 window class that the licence view's
        // template needs; it stays loaded for the whole run.
        LoadLibraryW(L"riched20.dll");
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
};
// Registered during static initialisation so it is in place before RUN_ALL_TESTS; gtest owns and
// deletes the environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PagesEnvironment);

// Passed with sizeof - 1 so the terminating null is not part of the licence bytes.
const char kLicence[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0 Licence words for the Kestrova driver.\\par "
    "Second paragraph of the licence.\\par}";

// BM_CLICK is sent, so the page's thread handles it before SendMessageW returns, and the IsEnabled
// call right after sees the new state. The box is ticked, unticked and ticked again, so OK is
// enabled when it is clicked.
TEST(LicencePage, NextOnlyWhileTheTermsAreAccepted) {
    CLicenseAgreementDlg page(kCaption, kLicence, sizeof kLicence - 1, nullptr);
    bool shownDisabled = false, enabledByTick = false, disabledByUntick = false;
    std::wstring licence, title;
    const INT_PTR result = RunPage([&] { return page.DoModal(); },
                                   [&] {
                                       const HWND p = WaitForDialog(kCaption);
                                       ASSERT_NE(p, nullptr);
                                       SaveShot(p, "license_page");
                                       title = ItemText(p, IDC_PAGE_TITLE);
                                       licence = ItemText(p, IDC_LICENSE_VIEW);
                                       shownDisabled = !IsEnabled(p, IDOK);
                                       SendMessageW(GetDlgItem(p, IDC_LICENSE_ACCEPT), BM_CLICK, 0, 0);
                                       enabledByTick = IsEnabled(p, IDOK);
                                       SendMessageW(GetDlgItem(p, IDC_LICENSE_ACCEPT), BM_CLICK, 0, 0);
                                       disabledByUntick = !IsEnabled(p, IDOK);
                                       SendMessageW(GetDlgItem(p, IDC_LICENSE_ACCEPT), BM_CLICK, 0, 0);
                                       Click(p, IDOK);
                                   });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(title, L"License agreement");
    EXPECT_NE(licence.find(L"Licence words for the Kestrova driver."), std::wstring::npos);
    EXPECT_NE(licence.find(L"Second paragraph"), std::wstring::npos);
    // The view must show the rendered words, not the RTF control words.
    EXPECT_EQ(licence.find(L"rtf1"), std::wstring::npos);  // read as RTF, not as text
    EXPECT_TRUE(shownDisabled);
    EXPECT_TRUE(enabledByTick);
    EXPECT_TRUE(disabledByUntick);
}

TEST(LicencePage, EscapeAsksAndNoKeepsThePageAsItWas) {
    // A null licence of size 0 gives an empty view, not a failure.
    CLicenseAgreementDlg page(kCaption, nullptr, 0, nullptr);
    Box first, second;
    bool stillTicked = false;
    const INT_PTR result = RunPage([&] { return page.DoModal(); },
                                   [&] {
                                       const HWND p = WaitForDialog(kCaption);
                                       ASSERT_NE(p, nullptr);
                                       EXPECT_EQ(ItemText(p, IDC_LICENSE_VIEW), L"");  // no licence row: an empty view
                                       SendMessageW(GetDlgItem(p, IDC_LICENSE_ACCEPT), BM_CLICK, 0, 0);
                                       // Escape on the checkbox reaches the page's cancel path,
                                       // which asks the question in a box with the page caption.
                                       PressKey(p, IDC_LICENSE_ACCEPT, VK_ESCAPE);
                                       // No dismisses only the box; the tick and the enabled OK
                                       // survive, and the page stays up.
                                       first = AnswerBox(kCaption, IDNO, p);
                                       stillTicked =
                                           IsChecked(p, IDC_LICENSE_ACCEPT) && IsEnabled(p, IDOK) && IsWindowVisible(p);
                                       PostMessageW(p, WM_CLOSE, 0, 0);  // the close box takes the same way
                                       // Yes ends the page, which is why the result is IDCANCEL.
                                       second = AnswerBox(kCaption, IDYES, p);
                                   });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.text, L"Are you sure you want to cancel?");
    EXPECT_TRUE(stillTicked);
    EXPECT_TRUE(second.found);
}

// Enter on Install now and a click on Custom both end the page with IDOK; only customSelected
// tells them apart.
TEST(SetupTypePage, EnterInstallsNowAndCustomAsksForTheDialog) {
    struct Case {
        bool custom;
        BOOL selected;
    };
    for (const Case c : {Case{false, FALSE}, Case{true, TRUE}}) {
        CSetupTypeDlg page(kCaption, nullptr);
        std::wstring title;
        const INT_PTR result = RunPage([&] { return page.DoModal(); },
                                       [&] {
                                           const HWND p = WaitForDialog(kCaption);
                                           ASSERT_NE(p, nullptr);
                                           // Only the install-now case is captured, so the shot is
                                           // taken once.
                                           if (!c.custom) SaveShot(p, "setup_type_page");
                                           title = ItemText(p, IDC_PAGE_TITLE);
                                           if (c.custom) {
                                               Click(p, IDC_CUSTOM);
                                           } else {
                                               PressKey(p, IDC_INSTALL_NOW, VK_RETURN);
                                           }
                                       });
        EXPECT_EQ(result, IDOK);
        // Compared as BOOL, so Custom must store exactly TRUE, not just any nonzero value.
        EXPECT_EQ(page.customSelected, c.selected);
        EXPECT_EQ(title, L"Setup type");
    }
}

TEST(WelcomeAndUpdatePages, ShowTheFormattedTextsAndGoOn) {
    CSimpleInstallWelcomeDlg welcome(kCaption, L"Kestrova Special", nullptr);
    std::wstring welcomeText, welcomeTitle;
    EXPECT_EQ(RunPage([&] { return welcome.DoModal(); },
                      [&] {
                          const HWND p = WaitForDialog(kCaption);
                          ASSERT_NE(p, nullptr);
                          SaveShot(p, "welcome_page");
                          welcomeText = ItemText(p, IDC_WELCOME_TEXT);
                          welcomeTitle = ItemText(p, IDC_PAGE_TITLE);
                          Click(p, IDOK);
                      }),
              IDOK);
    // The welcome text is the resource string with the product name filled in.
    EXPECT_EQ(welcomeText, L"This wizard will install Kestrova Special.\n\nClick Next to continue.");
    EXPECT_EQ(welcomeTitle, L"Welcome");

    CUpdateProductDlg update(kCaption, L"1.0.3", L"2.1.0", nullptr);
    std::wstring updateText;
    bool ownerless = false;
    EXPECT_EQ(RunPage([&] { return update.DoModal(); },
                      [&] {
                          const HWND p = WaitForDialog(kCaption);
                          ASSERT_NE(p, nullptr);
                          SaveShot(p, "update_page");
                          updateText = ItemText(p, IDC_UPDATE_TEXT);
                          // The update page is created without a parent, so its window has no
                          // owner.
                          ownerless = GetWindow(p, GW_OWNER) == nullptr;
                          Click(p, IDOK);
                      }),
              IDOK);
    EXPECT_EQ(updateText, L"Product will be update from version 1.0.3 to version 2.1.0");
    EXPECT_TRUE(ownerless);
}

// MapWindowPoints with a count of 2 treats the RECT as two POINTs, so the top comes out in the
// page's client coordinates.
int ClientTop(HWND page, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(page, id), &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

// The first case, neither single nor simple, records where Modify and Remove sit; the later single
// cases compare against it, so the order of the table matters.
TEST(MaintenancePage, ChoicesFollowTheTableAndContinueReturnsTheChecked) {
    struct Case {
        bool single, simple;
        bool modify, repair;
        std::int32_t choice;
    };
    // Columns: single, simple, Modify shown, Repair shown, expected choice. A choice of 2 is the
    // value the next test gets when Repair is clicked.
    const Case cases[] = {
        {false, false, true, true, 3},
        {true, false, false, true, 2},
        {false, true, true, false, 4},
        {true, true, false, false, 4},
    };
    int modifyTop = 0, removeTop = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "single " << c.single << " simple " << c.simple);
        CMaintenaceDlg page(kCaption, c.single, c.simple, nullptr);
        bool modify = false, repair = false, remove = false, removeTextShown = false;
        int repairTop = 0, movedRemoveTop = 0;
        const INT_PTR result = RunPage([&] { return page.DoModal(); },
                                       [&] {
                                           const HWND p = WaitForDialog(kCaption);
                                           ASSERT_NE(p, nullptr);
                                           // Only the full case is captured and records the
                                           // reference positions.
                                           if (!c.single && !c.simple) {
                                               SaveShot(p, "maintenance_page");
                                               modifyTop = ClientTop(p, IDC_CHOICE_MODIFY);
                                               removeTop = ClientTop(p, IDC_CHOICE_REMOVE);
                                           }
                                           repairTop = ClientTop(p, IDC_CHOICE_REPAIR);
                                           movedRemoveTop = ClientTop(p, IDC_CHOICE_REMOVE);
                                           modify = IsShown(p, IDC_CHOICE_MODIFY) && IsShown(p, IDC_CHOICE_MODIFY_TEXT);
                                           repair = IsShown(p, IDC_CHOICE_REPAIR) && IsShown(p, IDC_CHOICE_REPAIR_TEXT);
                                           remove = IsShown(p, IDC_CHOICE_REMOVE);
                                           // Remove's text is read on its own because it is
                                           // expected to show in every case, unlike Modify's and
                                           // Repair's.
                                           removeTextShown = IsShown(p, IDC_CHOICE_REMOVE_TEXT);
                                           Click(p, IDOK);
                                       });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(page.choice, c.choice);
        EXPECT_EQ(modify, c.modify);
        EXPECT_EQ(repair, c.repair);
        EXPECT_TRUE(remove);
        EXPECT_TRUE(removeTextShown);
        // Moves are checked only when single: Remove rises but stays inside the page. Repair lands
        // exactly on Modify's old top only when Repair is shown.
        if (c.single) {
            // Moved within the page, by the choices' spacing: Repair takes Add/Remove's place.
            if (c.repair) {
                EXPECT_EQ(repairTop, modifyTop);
            }
            EXPECT_LT(movedRemoveTop, removeTop);
            EXPECT_GT(movedRemoveTop, 0);
        }
    }
}

TEST(MaintenancePage, AClickedChoiceIsTheOneReturned) {
    CMaintenaceDlg page(kCaption, false, false, nullptr);
    bool onlyRepair = false;
    const INT_PTR result = RunPage([&] { return page.DoModal(); },
                                   [&] {
                                       const HWND p = WaitForDialog(kCaption);
                                       ASSERT_NE(p, nullptr);
                                       // Sent synchronously, so the checks below see the radio
                                       // group after the page has handled the click.
                                       SendMessageW(GetDlgItem(p, IDC_CHOICE_REPAIR), BM_CLICK, 0, 0);
                                       // The three checks together show that only one choice is
                                       // checked at a time.
                                       onlyRepair = IsChecked(p, IDC_CHOICE_REPAIR) &&
                                                    !IsChecked(p, IDC_CHOICE_MODIFY) &&
                                                    !IsChecked(p, IDC_CHOICE_REMOVE);
                                       Click(p, IDOK);
                                   });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(onlyRepair);
    EXPECT_EQ(page.choice, 2);
}

}  // namespace
}  // namespace perivox
