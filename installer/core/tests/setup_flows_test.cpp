/*
 * Tests the mode that SetupFlows selects from the product state and the parsed startup options,
 * silently or through the wizard pages. Each Select builds fresh options and flows over the
 * fixture's operation, title and ScriptedPages, then runs SelectMode against the FakeMsi and
 * returns the raised code. The chosen operation comes back through `operation`. Effects are read
 * from the pages shown, the properties the fake's call log records and the target paths left in
 * the fake.
 */
#include "installer/core/setup_flows.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "installer/core/install_operation.h"
#include "installer/core/msi_exception.h"
#include "installer/core/msi_product.h"
#include "installer/core/startup_options.h"
#include "installer/core/tests/fake_msi.h"
#include "installer/core/tests/raised_code.h"
#include "installer/core/tests/scripted_pages.h"

namespace perivox {
namespace {

using test::FakeMsi;
using test::ScriptedPages;

CStartupOptions Options(std::vector<std::wstring> arguments) {
    CStartupOptions o;
    o.ParseArguments(arguments);
    return o;
}

class Flows : public ::testing::Test {
protected:
    Flows() : use_(msi) {
        test::FillMinimalPackage(msi);
        // A known start menu directory lets the flows that apply an old start menu path succeed.
        msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"] = L"C:\\Menu\\";
    }
    // The code raised, 0 when the selection ran through.
    std::uint32_t Select(int state, const std::vector<std::wstring>& arguments) {
        const CStartupOptions options = Options(arguments);
        // SelectMode's choice of operation reaches the fixture's `operation`, which the tests read
        // after the call.
        SetupFlows flows(operation, title, options.m_bSilent, pages);
        return test::RaisedCode([&] { flows.SelectMode(state, FakeMsi::kInstall, product, options); });
    }
    std::vector<std::string> PropertiesSet() const {
        std::vector<std::string> set;
        for (const std::string& c : msi.calls)
            if (c.rfind("SetProperty ", 0) == 0) set.push_back(c.substr(12));
        return set;
    }

    FakeMsi msi;
    ScopedMsi use_;
    CMsiProduct product{FakeMsi::kInstall};
    ScriptedPages pages;
    std::int32_t operation = kOperationInstall;
    std::wstring title = L"Kestrova WBF Driver Setup";
};

using Props = std::vector<std::string>;

TEST_F(Flows, SilentModeTable) {
    // A repair writes REINSTALL=ALL and then REINSTALLMODE=ecmus, and a remove writes REMOVE=ALL.
    const std::vector<std::string> repair = {"REINSTALL=ALL", "REINSTALLMODE=ecmus"};
    const struct {
        const char* name;
        int state;
        std::vector<std::wstring> arguments;
        std::uint32_t code;
        std::int32_t operation;
        Props properties;
    } cases[] = {
        {"InstallOnInstalled", 5, {L"-silentinstall"}, 1626, 1, {}},
        {"InstallTestedBeforeRemove", 3, {L"-silentremove", L"-silentinstall"}, 1626, 1, {}},
        {"Remove", 5, {L"-silentremove"}, 0, 4, {"REMOVE=ALL"}},
        {"RemoveBeforeRepair", 3, {L"-silentrepair", L"-silentremove"}, 0, 4, {"REMOVE=ALL"}},
        {"Repair", 3, {L"-silentrepair"}, 0, 2, repair},
        {"FirstInstall", -1, {L"-silentinstall"}, 0, 1, {}},
        {"RemoveOnAbsent", -1, {L"-silentremove"}, 1605, 1, {}},
        {"RepairOnAbsent", -1, {L"-silentrepair"}, 1605, 1, {}},
        {"Advertised", 1, {L"-silentinstall"}, 1603, 1, {}},
        {"OtherUser", 2, {L"-silentremove"}, 1603, 1, {}},
        {"InvalidArgument", -2, {L"-silentrepair"}, 1603, 1, {}},
    };
    for (const auto& c : cases) {
        // The table shows that install is tested before remove, and remove before repair.
        // Installing over state 5 or 3 fails with 1626, removing or repairing an absent product
        // fails with 1605, and states 1, 2 and -2 fail with 1603. Every failure leaves the
        // operation at install with no property written, no case shows a page, and the operation
        // is reset each pass because Select writes into it.
        operation = kOperationInstall;
        msi.calls.clear();
        EXPECT_EQ(Select(c.state, c.arguments), c.code) << c.name;
        EXPECT_EQ(operation, c.operation) << c.name;
        EXPECT_EQ(PropertiesSet(), c.properties) << c.name;
        EXPECT_TRUE(pages.shown.empty()) << c.name;
    }
}

TEST_F(Flows, SilentInstallOverAnOlderVersionUpdatesAndCarriesItsFoldersOver) {
    // With an older version found, a silent install becomes an update, and the old install path is
    // applied with a trailing backslash and the old start menu path as given.
    product.m_bOlderFound = true;
    msi.properties[L"OLDINSTALLPATH"] = L"D:\\Kestrova";
    msi.properties[L"OLDSTARTUPPATH"] = L"C:\\Menu\\Old";
    EXPECT_EQ(Select(-1, {L"-silentinstall"}), 0u);
    EXPECT_EQ(operation, kOperationUpdate);
    EXPECT_EQ(msi.targetPaths[L"INSTALLLOCATION"], L"D:\\Kestrova\\");
    EXPECT_EQ(msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"], L"C:\\Menu\\Old");
}

TEST_F(Flows, InteractiveStateOutsideTheGroupsFails) {
    // Interactively only states 5, 3 and -1 lead anywhere in these tests; each state here fails
    // with 1603 before any page is shown.
    for (int state : {1, 2, -2, 4}) {
        EXPECT_EQ(Select(state, {}), 1603u) << state;
        EXPECT_TRUE(pages.shown.empty());
    }
}

TEST_F(Flows, FirstInstallPageSequences) {
    const struct {
        const char* name;
        bool simple, skipLicense, custom;
        std::deque<int> results;
        std::uint32_t code;
        std::vector<std::string> shown;
    } cases[] = {
        {"Default", false, false, false, {}, 0, {"license", "setuptype"}},
        {"Custom", false, false, true, {}, 0, {"license", "setuptype", "custom"}},
        {"SkipLicense", false, true, false, {}, 0, {"setuptype"}},
        {"Simple", true, false, true, {}, 0, {"welcome"}},
        {"SimpleCancelled", true, false, false, {kPageCancel}, 1602, {"welcome"}},
        {"LicenseCancelled", false, false, false, {kPageCancel}, 1602, {"license"}},
        {"LicenseOtherResult", false, false, false, {3}, 1603, {"license"}},
        {"SetupTypeFailed", false, false, true, {kPageOk, -1}, 1603, {"license", "setuptype"}},
        {"CustomCancelled", false, true, true, {kPageOk, kPageCancel}, 1602, {"setuptype", "custom"}},
    };
    // Traced from the table: the simple mode shows only the welcome page, even with custom picked.
    // Otherwise the license page comes first unless skipped, then setup type, then the custom page
    // when custom is picked. A cancel gives 1602 and any other non-ok answer (3 or -1 here) gives
    // 1603, stopping at that page.
    for (const auto& c : cases) {
        product.m_bSimpleInstall = c.simple;
        product.m_bSkipLicenseAgreement = c.skipLicense;
        // A fresh ScriptedPages per case clears `shown` and the previous script.
        pages = ScriptedPages{};
        pages.custom = c.custom;
        pages.results = c.results;
        // Starting at 0 shows that the first-install path writes kOperationInstall itself.
        operation = 0;
        EXPECT_EQ(Select(-1, {}), c.code) << c.name;
        EXPECT_EQ(operation, kOperationInstall) << c.name;
        EXPECT_EQ(pages.shown, c.shown) << c.name;
        EXPECT_FALSE(pages.modifyMode) << c.name;
    }
}

TEST_F(Flows, TheSimpleWelcomeShowsTheSpecialNameWhenThereIsOne) {
    product.m_bSimpleInstall = true;
    product.m_strProductName = L"Kestrova WBF Driver";
    // Without a special name the welcome page shows the product name; once one is set, it replaces
    // the product name.
    EXPECT_EQ(Select(-1, {}), 0u);
    EXPECT_EQ(pages.name, L"Kestrova WBF Driver");
    product.m_strSpecialProductName = L"Scanner Driver";
    EXPECT_EQ(Select(-1, {}), 0u);
    EXPECT_EQ(pages.name, L"Scanner Driver");
}

TEST_F(Flows, UpdateShowsBothVersionsThenCarriesTheFoldersOver) {
    product.m_bOlderFound = true;
    product.m_strOldVersion = L"1.0.0";
    product.m_strProductVersion = L"2.0.0";
    msi.properties[L"OLDINSTALLPATH"] = L"D:\\Kestrova";
    // An older version leads to the update page alone, given the old and new versions; on ok the
    // old install path is carried into m_strInstallFolder as given.
    EXPECT_EQ(Select(-1, {}), 0u);
    EXPECT_EQ(operation, kOperationUpdate);
    EXPECT_EQ(pages.shown, (std::vector<std::string>{"update"}));
    EXPECT_EQ(pages.oldVersion, L"1.0.0");
    EXPECT_EQ(pages.newVersion, L"2.0.0");
    EXPECT_EQ(product.m_strInstallFolder, L"D:\\Kestrova");

    pages.results = {kPageCancel};
    // After a cancel the new OLDINSTALLPATH is not applied and the folder keeps its earlier value,
    // while the operation still reads update.
    msi.properties[L"OLDINSTALLPATH"] = L"E:\\Elsewhere";
    EXPECT_EQ(Select(-1, {}), 1602u);
    EXPECT_EQ(operation, kOperationUpdate);
    EXPECT_EQ(product.m_strInstallFolder, L"D:\\Kestrova");  // nothing carried over after a cancel
}

TEST_F(Flows, MaintenanceChoices) {
    const std::vector<std::string> repair = {"REINSTALL=ALL", "REINSTALLMODE=ecmus"};
    const struct {
        const char* name;
        std::int32_t choice;
        std::deque<int> results;
        std::uint32_t code;
        std::int32_t operation;
        Props properties;
        std::vector<std::string> shown;
    } cases[] = {
        {"Repair", 2, {}, 0, 2, repair, {"maintenance"}},
        {"Modify", 3, {}, 0, 3, {}, {"maintenance", "custom"}},
        {"Remove", 4, {}, 0, 4, {"REMOVE=ALL"}, {"maintenance"}},
        {"PageCancelled", 4, {kPageCancel}, 1602, 3, {}, {"maintenance"}},
        {"PageFailed", 2, {7}, 1603, 3, {}, {"maintenance"}},
        {"ModifyThenCustomCancelled", 3, {kPageOk, kPageCancel}, 1602, 3, {}, {"maintenance", "custom"}},
    };
    // For state 5 the maintenance page's choice becomes the operation. After a cancelled or failed
    // page the operation reads 3, the modify value, with no property written, so modify is set
    // before the page answers. Modify goes on to the custom page in modify mode, where a cancel
    // also gives 1602.
    for (const auto& c : cases) {
        pages = ScriptedPages{};
        pages.choice = c.choice;
        pages.results = c.results;
        msi.calls.clear();
        operation = kOperationInstall;
        EXPECT_EQ(Select(5, {}), c.code) << c.name;
        EXPECT_EQ(operation, c.operation) << c.name;
        EXPECT_EQ(PropertiesSet(), c.properties) << c.name;
        EXPECT_EQ(pages.shown, c.shown) << c.name;
        // modifyMode is checked only when the custom page was reached.
        if (c.choice == 3 && c.shown.size() == 2) {
            EXPECT_TRUE(pages.modifyMode) << c.name;
        }
    }
}

TEST_F(Flows, MaintenanceAppliesTheOldStartMenuFolderWhateverTheChoice) {
    // The old start menu path is applied during maintenance even when the choice is remove, and
    // the product's own start menu folder follows the target.
    msi.properties[L"OLDSTARTUPPATH"] = L"C:\\Menu\\Installed";
    pages.choice = kOperationRemove;
    EXPECT_EQ(Select(3, {}), 0u);
    EXPECT_EQ(msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"], L"C:\\Menu\\Installed");
    EXPECT_EQ(product.m_strStartMenuFolder, L"C:\\Menu\\Installed");
}

TEST_F(Flows, MaintenanceToldWhetherThereIsOneFeatureAndTheSimpleMode) {
    // Load reads one feature and an empty license table, so the maintenance page is told there is
    // a single feature; m_bSimpleInstall is set after Load, which reads that flag from the
    // package.
    const wchar_t* query = L"SELECT `Feature`, `Title`, `Description`, `Attributes` FROM `Feature`";
    msi.tables[query] = {{FakeMsi::Text(L"A"), FakeMsi::Text(L""), FakeMsi::Text(L""), FakeMsi::Number(0)}};
    msi.features[L"A"] = {};
    msi.tables[L"SELECT `Name`, `Data` FROM `Binary` WHERE `Binary`.`Name`='License'"] = {};
    product.Load();
    product.m_bSimpleInstall = true;
    pages.choice = kOperationRepair;
    EXPECT_EQ(Select(5, {}), 0u);
    EXPECT_TRUE(pages.singleFeature);
    EXPECT_TRUE(pages.simpleMode);
}

TEST_F(Flows, AFailedPropertyWriteRaisesItsCode) {
    // A failed property write raises its code: REINSTALLMODE in a silent repair, and REMOVE when
    // the maintenance page picks remove. The REINSTALLMODE error left in place does not affect the
    // remove path, which writes only REMOVE.
    msi.setPropertyErrors[L"REINSTALLMODE"] = 1627;
    EXPECT_EQ(Select(5, {L"-silentrepair"}), 1627u);
    pages.choice = kOperationRemove;
    msi.setPropertyErrors[L"REMOVE"] = 6;
    EXPECT_EQ(Select(5, {}), 6u);
}

}  // namespace
}  // namespace perivox
