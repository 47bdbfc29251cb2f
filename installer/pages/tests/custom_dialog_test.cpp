// The custom installation dialog and its three panels as real windows under Wine over a fake
// installer: the tabs, the component list's rules, the folder panel's texts and acceptance,
// the start-menu tree on a disk with a link cycle, and Install.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "installer/pages/custom_product_dlg.h"
#include "installer/pages/pages_resource_ids.h"
#include "installer/pages/tests/pages_test_driver.h"

namespace perivox {
namespace {

using namespace test;

// The caption the dialog is built with and the title WaitForDialog looks for; error boxes carry a
// different title.
const std::wstring kCaption = L"Kestrova Driver Setup";
// The installer's absent and local install states, used in the feature rows and compared with the
// actions the fake stores.
constexpr int kAbsent = 2, kLocal = 3;

// Carries the wanted control id into the enumeration callback and brings the matching panel back
// out.
struct PanelSearch {
    int controlId;
    HWND found;
};
// EnumChildWindows also visits grandchildren. Returning FALSE stops the search at the first window
// that has the control as a direct child.
BOOL CALLBACK findPanel(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<PanelSearch*>(param);
    if (GetDlgItem(window, s->controlId)) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}
// The panel in the dialog's tab control that holds control `controlId`.
HWND Panel(HWND dialog, int controlId) {
    // found stays null when no panel holds the control, for example for a tab the dialog did not
    // create.
    PanelSearch s{controlId, nullptr};
    EnumChildWindows(GetDlgItem(dialog, IDC_PANEL_TABS), findPanel, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Reads the tab labels in order; each label is cut to 63 characters by the buffer.
std::vector<std::wstring> Tabs(HWND dialog) {
    const HWND tabs = GetDlgItem(dialog, IDC_PANEL_TABS);
    std::vector<std::wstring> out;
    const int n = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        out.push_back(text);
    }
    return out;
}

void SelectTab(HWND dialog, int index) {
    const HWND tabs = GetDlgItem(dialog, IDC_PANEL_TABS);
    // TCM_SETCURSEL does not notify the parent, so the test sends the TCN_SELCHANGE that a click
    // would have sent, which makes the dialog switch panels.
    SendMessageW(tabs, TCM_SETCURSEL, index, 0);
    NMHDR n{tabs, IDC_PANEL_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, IDC_PANEL_TABS, reinterpret_cast<LPARAM>(&n));
}

HWND List(HWND panel) { return GetDlgItem(panel, IDC_FEATURE_LIST); }
// The state image index sits in bits 12 to 15, and index 2 means ticked: (0x2000 >> 12) - 1 == 1.
bool RowChecked(HWND panel, int row) {
    return ((SendMessageW(List(panel), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}
// What a click on a row's box does: the list sets the row's state image.
void SetRowChecked(HWND panel, int row, bool checked) {
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    // Index 2 ticks the box and 1 clears it. The list-view reports the change to the panel as
    // item-changing and item-changed notifications, so the panel's rules run just as they would
    // for a click.
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageW(List(panel), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}
// Selecting and focusing a row is what makes the panel show that row's description.
void SelectRow(HWND panel, int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(List(panel), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// The text colour a static gets from its panel.
COLORREF TextColourOf(HWND panel, int id) {
    // The sentinel RGB(1, 2, 3) is set first, so the colour read back shows whatever the panel's
    // WM_CTLCOLORSTATIC handler set, or the sentinel if the handler set none.
    const HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageW(panel, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
    const COLORREF c = GetTextColor(dc);
    DeleteDC(dc);
    return c;
}

// Driver starts ticked and is the row whose untick the component test expects to be refused; Tools
// starts absent and unticked.
const std::vector<FeatureRow> kTwoFeatures = {
    {L"Driver", L"Scanner driver", L"The fingerprint and vein scanner driver. ", kAbsent, kLocal, 16},
    {L"Tools", L"Settings utility", L"The live-finger settings utility. ", kAbsent, kAbsent, 0},
};

TEST(CustomDialog, TabsFollowTheFeatureCountAndTheModifyForm) {
    struct Case {
        const char* what;
        std::vector<FeatureRow> features;
        bool startMenu, modify;
        std::vector<std::wstring> tabs;
        int shownControl;  // a control of the panel shown first
    };
    // With only one feature the Components tab is left out and the folder panel shows first; with
    // no start-menu folder that tab goes; the modify form keeps only Components.
    const Case cases[] = {
        {"two features",
         kTwoFeatures,
         true,
         false,
         {L"Components", L"Installation folder", L"\"Start\" Menu"},
         IDC_FEATURE_LIST},
        {"one feature", {kTwoFeatures[0]}, true, false, {L"Installation folder", L"\"Start\" Menu"}, IDC_FOLDER_EDIT},
        {"no start-menu folder", kTwoFeatures, false, false, {L"Components", L"Installation folder"}, IDC_FEATURE_LIST},
        {"modify form", kTwoFeatures, true, true, {L"Components"}, IDC_FEATURE_LIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake for each case keeps call counts and properties from carrying over between
        // cases.
        PagesMsi msi;
        ScopedMsi scope(msi);
        auto product = MakeProduct(msi, c.features, c.startMenu);
        CCustomProductDlg dialog(kCaption, product.get(), c.modify, nullptr);
        std::vector<std::wstring> tabs;
        bool firstShown = false, othersHidden = true, startMenuHiddenAtFirst = true;
        // Each driver ends with a click on Install, which ends DoModal with the IDOK that the
        // result check expects.
        const INT_PTR result = RunPage([&] { return dialog.DoModal(); },
                                       [&] {
                                           const HWND d = WaitForDialog(kCaption);
                                           ASSERT_NE(d, nullptr);
                                           tabs = Tabs(d);
                                           firstShown = IsWindowVisible(Panel(d, c.shownControl)) != FALSE;
                                           for (int id : {IDC_FEATURE_LIST, IDC_FOLDER_EDIT, IDC_START_MENU_TREE}) {
                                               const HWND panel = Panel(d, id);
                                               // A panel that was never created counts as hidden.
                                               if (id != c.shownControl && panel && IsWindowVisible(panel))
                                                   othersHidden = false;
                                           }
                                           // The flag stays true when there is no start-menu panel
                                           // at all.
                                           if (const HWND sm = Panel(d, IDC_START_MENU_TREE))
                                               startMenuHiddenAtFirst = !IsWindowVisible(sm);
                                           Click(d, IDC_INSTALL);
                                       });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_TRUE(firstShown);
        EXPECT_TRUE(othersHidden);
        EXPECT_TRUE(startMenuHiddenAtFirst);
        // The modify form and a package without the folder store no shortcut choice.
        EXPECT_EQ(msi.CallsStartingWith("SetProperty INSTALLDESKTOPSHORTCUT").size(),
                  c.startMenu && !c.modify ? 1u : 0u);
        // Install runs the fake's disk check exactly once.
        EXPECT_EQ(msi.verifyCalls, 1);
    }
}

TEST(ComponentPanel, AFeatureThatMustStayCanBeSelectedButNotUnticked) {
    PagesMsi msi;
    ScopedMsi scope(msi);
    auto product = MakeProduct(msi, kTwoFeatures);
    CCustomProductDlg dialog(kCaption, product.get(), false, nullptr);
    bool startTicks[2] = {}, keptAfterUntick = false, toolsTicked = false;
    std::wstring description, required, available, rowTitle;
    std::vector<std::string> callsAfterRefusal;
    const INT_PTR result = RunPage([&] { return dialog.DoModal(); },
                                   [&] {
                                       const HWND d = WaitForDialog(kCaption);
                                       ASSERT_NE(d, nullptr);
                                       const HWND panel = Panel(d, IDC_FEATURE_LIST);
                                       ASSERT_NE(panel, nullptr);
                                       SaveShot(d, "custom_components");
                                       // Driver starts ticked and Tools does not.
                                       startTicks[0] = RowChecked(panel, 0);
                                       startTicks[1] = RowChecked(panel, 1);
                                       wchar_t title[64] = {};
                                       LVITEMW text{};
                                       text.pszText = title;
                                       text.cchTextMax = 64;
                                       // With iSubItem zeroed, this reads the first column of row
                                       // 0, which is the feature's title.
                                       SendMessageW(List(panel), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&text));
                                       rowTitle = title;
                                       required = ItemText(panel, IDC_COMPONENTS_REQUIRED);
                                       available = ItemText(panel, IDC_COMPONENTS_AVAILABLE);
                                       SelectRow(panel, 0);
                                       description = ItemText(panel, IDC_FEATURE_DESCRIPTION);
                                       // The calls are cleared so the refusal check sees only what
                                       // the untick itself caused.
                                       msi.calls.clear();
                                       SetRowChecked(panel, 0, false);
                                       // A refused untick leaves the box ticked and sends no
                                       // SetFeatureState to the fake.
                                       keptAfterUntick = RowChecked(panel, 0);
                                       callsAfterRefusal = msi.CallsStartingWith("SetFeatureState");
                                       // Ticking Tools selects it in the fake, which then holds
                                       // kLocal, and sets the product's action to 2 together with
                                       // the cost the assertions check.
                                       SetRowChecked(panel, 1, true);
                                       toolsTicked = RowChecked(panel, 1);
                                       Click(d, IDC_INSTALL);
                                   });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(startTicks[0]);
    EXPECT_FALSE(startTicks[1]);
    EXPECT_EQ(rowTitle, L"Scanner driver");
    EXPECT_EQ(required, L"Space required: 10240 KB");
    EXPECT_EQ(available, L"Space available:  200 MB");
    EXPECT_EQ(description, L"The fingerprint and vein scanner driver. Space required for component: 0 KB ");
    EXPECT_TRUE(keptAfterUntick);
    EXPECT_TRUE(callsAfterRefusal.empty());
    EXPECT_TRUE(toolsTicked);
    EXPECT_EQ(msi.features[L"Tools"].action, kLocal);
    EXPECT_EQ(product->m_features[1]->m_nAction, 2);
    EXPECT_EQ(product->m_features[1]->m_nCost, 2048 * 512);
}

TEST(ComponentPanel, UntickingEverythingDisablesInstallAndLowSpaceIsRed) {
    PagesMsi msi;
    ScopedMsi scope(msi);
    // A is local already and B is absent and planned local, so both rows start ticked and Install
    // starts enabled.
    auto product =
        MakeProduct(msi, {{L"A", L"First", L"", kLocal, kLocal, 0}, {L"B", L"Second", L"", kAbsent, kLocal, 0}});
    CCustomProductDlg dialog(kCaption, product.get(), false, nullptr);
    bool enabledAtStart = false, disabledWhenNone = false, enabledAgain = false;
    COLORREF whenLow = 0, whenEnough = 0;
    int installedAction = -1;
    const INT_PTR result = RunPage([&] { return dialog.DoModal(); },
                                   [&] {
                                       const HWND d = WaitForDialog(kCaption);
                                       ASSERT_NE(d, nullptr);
                                       const HWND panel = Panel(d, IDC_FEATURE_LIST);
                                       enabledAtStart = IsEnabled(d, IDC_INSTALL);
                                       msi.properties[L"PrimaryVolumeSpaceRemaining"] =
                                           L"0";  // read again at the next tick
                                       // With both rows clear, Install is disabled; with no space
                                       // left, the required-space text turns red.
                                       SetRowChecked(panel, 0, false);
                                       SetRowChecked(panel, 1, false);
                                       disabledWhenNone = !IsEnabled(d, IDC_INSTALL);
                                       whenLow = TextColourOf(panel, IDC_COMPONENTS_REQUIRED);
                                       msi.properties[L"PrimaryVolumeSpaceRemaining"] = L"2048";
                                       // The re-tick also reads the new remaining space, so the
                                       // text goes back to black.
                                       SetRowChecked(panel, 0, true);  // installed, unticked and ticked again
                                       installedAction = product->m_features[0]->m_nAction;
                                       enabledAgain = IsEnabled(d, IDC_INSTALL);
                                       whenEnough = TextColourOf(panel, IDC_COMPONENTS_REQUIRED);
                                       Click(d, IDC_INSTALL);
                                   });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(enabledAtStart);
    EXPECT_TRUE(disabledWhenNone);
    EXPECT_TRUE(enabledAgain);
    EXPECT_EQ(whenLow, RGB(255, 0, 0));
    EXPECT_EQ(whenEnough, RGB(0, 0, 0));
    // This matches the tick rules: an installed feature that is unticked and then ticked again
    // ends at action 0.
    EXPECT_EQ(installedAction, 0);
    EXPECT_EQ(msi.features[L"A"].action, kLocal);
}

TEST(InstallFolderPanel, TextsAndOnlyDriveFoldersHandedOn) {
    PagesMsi msi;
    ScopedMsi scope(msi);
    auto product = MakeProduct(msi, {kTwoFeatures[0]});
    CCustomProductDlg dialog(kCaption, product.get(), false, nullptr);
    std::wstring description, edit, required, available, remaining, afterNetwork;
    Box refused;
    std::vector<std::string> handed;
    const INT_PTR result =
        RunPage([&] { return dialog.DoModal(); },
                [&] {
                    const HWND d = WaitForDialog(kCaption);
                    ASSERT_NE(d, nullptr);
                    const HWND panel = Panel(d, IDC_FOLDER_EDIT);
                    ASSERT_NE(panel, nullptr);
                    SaveShot(d, "custom_folder");
                    description = ItemText(panel, IDC_FOLDER_DESCRIPTION);
                    edit = ItemText(panel, IDC_FOLDER_EDIT);
                    required = ItemText(panel, IDC_FOLDER_REQUIRED);
                    available = ItemText(panel, IDC_FOLDER_AVAILABLE);
                    remaining = ItemText(panel, IDC_FOLDER_REMAINING);
                    msi.calls.clear();
                    // Each text replaces the last. Only D:\, D:\D and D:\Da are handed on, each
                    // with a trailing backslash added; D, D: and the network share are not.
                    for (const wchar_t* typed : {L"D", L"D:", L"D:\\", L"D:\\D", L"D:\\Da", L"\\\\server\\share"}) {
                        TypeText(panel, IDC_FOLDER_EDIT, typed);
                    }
                    handed = msi.CallsStartingWith("SetTargetPath");
                    // The share text is not taken, so the product keeps the last accepted folder,
                    // without its trailing backslash.
                    afterNetwork = product->m_strInstallFolder;
                    // From here the fake refuses any target path that starts with Q:.
                    msi.refusedPathPrefix = L"Q:";
                    // The refusal's box holds the typing until it is answered.
                    std::thread typist([&] { TypeText(panel, IDC_FOLDER_EDIT, L"Q:\\Nowhere"); });
                    // This thread finds the refusal box by title and answers it, which lets the
                    // typist thread return.
                    refused = AnswerBox(L"Kestrova Driver", IDOK);
                    typist.join();
                    Click(d, IDC_INSTALL);
                });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(description,
              L"Kestrova Driver will be installed to the folder on your disk. If you whant install "
              L"Kestrova Driver to other location push \"Browse\" and change location.  ");
    // The edit starts with the package's folder, ending in a backslash.
    EXPECT_EQ(edit, L"C:\\Program Files\\Kestrova\\");
    EXPECT_EQ(required, L"Space required: 10240 KB");
    EXPECT_EQ(available, L"Space available:  200 MB");
    EXPECT_EQ(remaining, L"Space available after product installation: 190 MB");
    EXPECT_EQ(handed,
              (std::vector<std::string>{"SetTargetPath INSTALLLOCATION=D:\\", "SetTargetPath INSTALLLOCATION=D:\\D\\",
                                        "SetTargetPath INSTALLLOCATION=D:\\Da\\"}));
    EXPECT_EQ(afterNetwork, L"D:\\Da");
    EXPECT_TRUE(refused.found);
    EXPECT_NE(refused.text.find(L"Error occurred during the operation. Error number: 1606."), std::wstring::npos);
    // The refused path is not kept; the folder stays at the last one that was accepted.
    EXPECT_EQ(product->m_strInstallFolder, L"D:\\Da");
}

TEST(StartMenuPanel, TreeOfTheFoldersBesideWithoutFollowingTheLinkCycle) {
    PagesMsi msi;
    ScopedMsi scope(msi);
    auto product = MakeProduct(msi, {kTwoFeatures[0]});
    // The shortcut is offered and on, so the box is shown ticked.
    product->m_bDesktopShortcutOffered = true;
    product->m_bDesktopShortcut = true;
    // The product's folder without its last nine characters, which the final path check expects to
    // be the root that both the tree and the stored path start from.
    const std::wstring programs = product->m_strStartMenuFolder.substr(0, product->m_strStartMenuFolder.size() - 9);
    CCustomProductDlg dialog(kCaption, product.get(), false, nullptr);
    std::wstring name, rootText, text, place;
    std::vector<std::wstring> children, underA, underB;
    bool rootBoldSelectedExpanded = false, desktopTicked = false;
    Box badName;
    std::vector<std::string> storedAfterBadName;
    const INT_PTR result =
        RunPage([&] { return dialog.DoModal(); },
                [&] {
                    const HWND d = WaitForDialog(kCaption);
                    ASSERT_NE(d, nullptr);
                    // With one feature there is no Components tab, so index 1 is the start-menu
                    // tab.
                    SelectTab(d, 1);
                    const HWND panel = Panel(d, IDC_START_MENU_TREE);
                    ASSERT_NE(panel, nullptr);
                    SaveShot(d, "custom_start_menu");
                    const HWND tree = GetDlgItem(panel, IDC_START_MENU_TREE);
                    auto textOf = [&](HTREEITEM item) {
                        wchar_t buf[MAX_PATH] = {};
                        TVITEMW tv{};
                        tv.mask = TVIF_TEXT;
                        tv.hItem = item;
                        tv.pszText = buf;
                        tv.cchTextMax = MAX_PATH;
                        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
                        return std::wstring(buf);
                    };
                    auto next = [&](HTREEITEM item, UINT which) {
                        return reinterpret_cast<HTREEITEM>(
                            SendMessageW(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
                    };
                    auto kids = [&](HTREEITEM parent, std::vector<std::wstring>& out) {
                        for (HTREEITEM c = next(parent, TVGN_CHILD); c; c = next(c, TVGN_NEXT))
                            out.push_back(textOf(c));
                    };
                    // Returns a null handle when no child has that label.
                    auto find = [&](HTREEITEM parent, const std::wstring& t) {
                        for (HTREEITEM c = next(parent, TVGN_CHILD); c; c = next(c, TVGN_NEXT))
                            if (textOf(c) == t) return c;
                        return HTREEITEM{};
                    };
                    name = ItemText(panel, IDC_START_MENU_NAME);
                    text = ItemText(panel, IDC_START_MENU_TEXT);
                    place = ItemText(panel, IDC_START_MENU_PLACE_TEXT);
                    desktopTicked = IsShown(panel, IDC_DESKTOP_SHORTCUT) && IsChecked(panel, IDC_DESKTOP_SHORTCUT);
                    const HTREEITEM root = next(nullptr, TVGN_ROOT);
                    rootText = textOf(root);
                    // Asks only for the bold and expanded bits of the root's state.
                    const UINT state = static_cast<UINT>(SendMessageW(
                        tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_BOLD | TVIS_EXPANDED));
                    rootBoldSelectedExpanded =
                        (state & TVIS_BOLD) && (state & TVIS_EXPANDED) && next(nullptr, TVGN_CARET) == root;
                    kids(root, children);
                    const HTREEITEM a = find(root, L"A");
                    kids(a, underA);
                    const HTREEITEM b = find(a, L"B");
                    kids(b, underB);
                    // A name that leaves the start menu is refused and nothing is stored.
                    msi.calls.clear();
                    // A name with ".." is refused when Install is clicked, so the dialog stays
                    // open for the next steps.
                    TypeText(panel, IDC_START_MENU_NAME, L"..\\..\\Startup");
                    Click(d, IDC_INSTALL);
                    badName = AnswerBox(L"Kestrova Driver", IDOK);
                    storedAfterBadName = msi.calls;
                    TypeText(panel, IDC_START_MENU_NAME, L"X");
                    // With B selected and the name X, the stored path becomes root\A\B\X.
                    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
                    // BM_CLICK toggles the box, which was ticked, to clear.
                    SendMessageW(GetDlgItem(panel, IDC_DESKTOP_SHORTCUT), BM_CLICK, 0, 0);
                    Click(d, IDC_INSTALL);
                });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(name, L"Product");
    EXPECT_EQ(text,
              L"Folder for Kestrova Driver will be created in \"Start\" menu.\nYou can change name of this folder.");
    EXPECT_EQ(place, L"You can place folder for Kestrova Driver in other folder:");
    EXPECT_TRUE(desktopTicked);
    EXPECT_EQ(rootText, L"Programms");
    EXPECT_TRUE(rootBoldSelectedExpanded);
    // The order of the tree follows the order in which the disk lists folders, so the labels are
    // sorted before they are compared.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::wstring>{L"A", L"C", L"Product"}));
    EXPECT_EQ(underA, (std::vector<std::wstring>{L"B"}));  // the shortcut file is no folder
    EXPECT_TRUE(underB.empty());                           // the link back up is not walked
    EXPECT_TRUE(badName.found);
    EXPECT_NE(badName.text.find(L"Error number: 123."), std::wstring::npos);
    // The refusal comes before anything is stored: neither the shortcut property nor the target
    // path reaches the fake.
    EXPECT_TRUE(storedAfterBadName.empty());
    EXPECT_EQ(msi.properties[L"INSTALLDESKTOPSHORTCUT"], L"0");
    EXPECT_EQ(msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"], programs + L"\\A\\B\\X");
    // Clearing the box also updates the product's own flag.
    EXPECT_FALSE(product->m_bDesktopShortcut);
}

TEST(StartMenuPanel, DesktopBoxHiddenWhenNotOfferedAndReadAsClear) {
    PagesMsi msi;
    ScopedMsi scope(msi);
    auto product = MakeProduct(msi, {kTwoFeatures[0]});
    product->m_bDesktopShortcut = true;  // not offered: the box stays clear whatever this says
    CCustomProductDlg dialog(kCaption, product.get(), false, nullptr);
    bool hidden = false;
    const INT_PTR result = RunPage([&] { return dialog.DoModal(); },
                                   [&] {
                                       const HWND d = WaitForDialog(kCaption);
                                       ASSERT_NE(d, nullptr);
                                       hidden = !IsShown(Panel(d, IDC_START_MENU_TREE), IDC_DESKTOP_SHORTCUT);
                                       Click(d, IDC_INSTALL);
                                   });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(msi.properties[L"INSTALLDESKTOPSHORTCUT"], L"0");
    // A panel left untouched stores the product's own start-menu folder as the target path.
    EXPECT_EQ(msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"], product->m_strStartMenuFolder);
}

TEST(CustomDialog, FailedDiskCheckKeepsItOpenAndEscapeAsks) {
    PagesMsi msi;
    ScopedMsi scope(msi);
    auto product = MakeProduct(msi, kTwoFeatures);
    // The fake's disk check now fails with 112, so Install shows an error and leaves the dialog
    // open.
    msi.verifyResult = 112;
    CCustomProductDlg dialog(kCaption, product.get(), true, nullptr);
    Box diskFull, question;
    bool openAfterBox = false, openAfterNo = false;
    const INT_PTR result = RunPage([&] { return dialog.DoModal(); },
                                   [&] {
                                       const HWND d = WaitForDialog(kCaption);
                                       ASSERT_NE(d, nullptr);
                                       Click(d, IDC_INSTALL);
                                       diskFull = AnswerBox(L"Kestrova Driver", IDOK);
                                       openAfterBox = IsWindowVisible(d) != FALSE;
                                       // Escape asks the cancel question; No keeps the dialog
                                       // open, and a second Escape answered Yes ends it with
                                       // IDCANCEL.
                                       PressKey(d, IDC_INSTALL, VK_ESCAPE);
                                       question = AnswerBox(kCaption, IDNO, d);
                                       openAfterNo = IsWindowVisible(d) != FALSE;
                                       PressKey(d, IDC_INSTALL, VK_ESCAPE);
                                       AnswerBox(kCaption, IDYES, d);
                                   });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(diskFull.found);
    EXPECT_EQ(diskFull.text,
              L"Error occurred during the operation. Error number: 112. Error description: system text 112\r\n ");
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(question.text, L"Are you sure you want to cancel?");
    EXPECT_TRUE(openAfterNo);
}

}  // namespace
}  // namespace perivox
