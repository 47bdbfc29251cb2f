/*
 * Tests the product reader, its string and number helpers, the UI-sequence runner, the
 * scheduled-reboot check and the installer exception against a FakeMsi. The fake logs each
 * installer call in `calls` and answers from its maps of properties, target paths, tables, feature
 * states and errors. The fixture fills a minimal package and gives empty tables to the feature,
 * license and UI queries, so Load runs through unless a test adds rows or errors. Failures are
 * read as the CMsiException code through RaisedCode. Most tests also check that `openHandles` is
 * back to zero, so every handle the code opened was closed, even on a throw.
 */
#include "installer/core/msi_product.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/core/msi_exception.h"
#include "installer/core/msi_strings.h"
#include "installer/core/tests/fake_msi.h"
#include "installer/core/tests/raised_code.h"

namespace perivox {
namespace {

using test::FakeMsi;

// Each query text must match what the product code sends character for character, since the fake
// keys its tables by it; a query whose table is missing from the map fails instead of returning no
// rows.
const wchar_t* const kFeatureQuery = L"SELECT `Feature`, `Title`, `Description`, `Attributes` FROM `Feature`";
const wchar_t* const kLicenseQuery = L"SELECT `Name`, `Data` FROM `Binary` WHERE `Binary`.`Name`='License'";
const wchar_t* const kUiQuery =
    L"SELECT `Action`, `Sequence`, `Condition` FROM `InstallUISequence` ORDER BY `Sequence`";
const wchar_t* const kRebootQuery =
    L"SELECT `Action`, `Sequence`, `Condition` FROM `InstallExecuteSequence` "
    L"WHERE `InstallExecuteSequence`.`Action`='ScheduleReboot'";
// FindRelatedProducts is gated on the state the fake holds for kCode, and kOlder is the code of an
// older product that OLDERFOUND can name.
const wchar_t* const kCode = L"{11111111-2222-3333-4444-555555555555}";
const wchar_t* const kOlder = L"{AAAAAAAA-2222-3333-4444-555555555555}";
// The ceiling that ParseDecimal64 and UnitsToBytes clamp to instead of wrapping.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

class Product : public ::testing::Test {
protected:
    // Members are built in declaration order, msi then use_ then product, so use_ is bound to a
    // fake that already exists and product is built while it is bound; reordering the fields would
    // hand use_ an unconstructed object.
    Product() : use_(msi) {
        test::FillMinimalPackage(msi);
        // These are empty result sets, not missing tables: Load queries all three, and an absent
        // key would make the query fail instead of yielding no rows.
        msi.tables[kFeatureQuery] = {};
        msi.tables[kLicenseQuery] = {};
        msi.tables[kUiQuery] = {};
    }
    // 0 when Load completes, otherwise the code of the CMsiException it raised; any other
    // exception type passes through to the test.
    std::uint32_t LoadCode() {
        return test::RaisedCode([&] { product.Load(); });
    }
    // Adds one Feature-table row whose title and description are the key with " title" and " text"
    // appended, and gives the fake that feature's installed state, action state and per-state
    // costs, which Load reads back by the same key.
    void AddFeature(const std::wstring& key, int attributes, FakeMsi::Feature f) {
        msi.tables[kFeatureQuery].push_back({FakeMsi::Text(key), FakeMsi::Text(key + L" title"),
                                             FakeMsi::Text(key + L" text"), FakeMsi::Number(attributes)});
        msi.features[key] = f;
    }

    FakeMsi msi;
    ScopedMsi use_;
    // Every product in these tests works on the fake's kInstall handle.
    CMsiProduct product{FakeMsi::kInstall};
};

// --- the string readers

TEST_F(Product, StringReadersAskWithTheirDeclaredSizeThenTheReportedSizePlusOne) {
    // The expected log shows two calls per reader. The first uses a fixed size: 1 for properties
    // and product info, 0 for the target path. The second uses the reported length plus one for
    // the terminator: "abcdef" is 6 so 7, the 26-character path gives 27, and "1.0.0" gives 6.
    msi.properties[L"P"] = L"abcdef";
    std::wstring text;
    EXPECT_EQ(GetPropertyString(FakeMsi::kInstall, L"P", text), 0u);
    EXPECT_EQ(text, L"abcdef");
    EXPECT_EQ(GetTargetPathString(FakeMsi::kInstall, L"INSTALLLOCATION", text), 0u);
    EXPECT_EQ(text, L"C:\\Program Files\\Kestrova\\");
    msi.productVersions[kOlder] = L"1.0.0";
    EXPECT_EQ(GetProductVersionString(kOlder, text), 0u);
    EXPECT_EQ(text, L"1.0.0");
    EXPECT_EQ(msi.calls,
              (std::vector<std::string>{"GetProperty P 1", "GetProperty P 7", "GetTargetPath INSTALLLOCATION 0",
                                        "GetTargetPath INSTALLLOCATION 27",
                                        "GetProductInfo {AAAAAAAA-2222-3333-4444-555555555555} VersionString 1",
                                        "GetProductInfo {AAAAAAAA-2222-3333-4444-555555555555} VersionString 6"}));
}

TEST_F(Product, StringReadersReturnAFirstFailureUnchangedAndKeepTheText) {
    // An unknown target path fails with 267 and a property error comes back as set; neither
    // touches `text`, so a caller's earlier value survives a failed read.
    std::wstring text = L"before";
    EXPECT_EQ(GetTargetPathString(FakeMsi::kInstall, L"NOWHERE", text), 267u);
    msi.propertyErrors[L"Q"] = 6;
    EXPECT_EQ(GetPropertyString(FakeMsi::kInstall, L"Q", text), 6u);
    EXPECT_EQ(text, L"before");
}

TEST_F(Product, StringReadersStopAtTheFirstNulAndReadEmptyValues) {
    // A value with an embedded NUL is read only up to it, and an empty value returns 0 with the
    // text cleared rather than left as "x".
    msi.properties[L"P"] = std::wstring(L"ab\0cd", 5);
    msi.properties[L"E"] = L"";
    std::wstring text = L"x";
    EXPECT_EQ(GetPropertyString(FakeMsi::kInstall, L"P", text), 0u);
    EXPECT_EQ(text, L"ab");
    EXPECT_EQ(GetPropertyString(FakeMsi::kInstall, L"E", text), 0u);
    EXPECT_EQ(text, L"");
}

// --- numbers and states

TEST(ProductRules, InstallStateMapping) {
    // Only 2 and 3 map, to 1 and 2; every other state, negative or not, maps to 0, and the Load
    // test shows kInstallStateAbsent reading as 1 and kInstallStateLocal as 2.
    const struct { int state, mapped; } cases[] = {{2, 1}, {3, 2}, {-1, 0}, {1, 0}, {4, 0}, {5, 0}, {-6, 0}};
    for (const auto& c : cases) EXPECT_EQ(MapInstallState(c.state), c.mapped) << c.state;
}

TEST(ProductRules, DecimalParsingStopsAtTheFirstOtherCharacterAndSaturates) {
    // Leading spaces are skipped, one sign is taken, digits run to the first other character, and
    // text with no digits gives 0; a value one past either limit, or far beyond it, clamps to that
    // limit.
    const struct {
        const wchar_t* text;
        std::int64_t value;
    } cases[] = {{L"", 0},
                 {L"abc", 0},
                 {L"123", 123},
                 {L"  42 units", 42},
                 {L"-7", -7},
                 {L"+9", 9},
                 {L"9223372036854775807", kMax64},
                 {L"9223372036854775808", kMax64},
                 {L"99999999999999999999999", kMax64},
                 {L"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                 {L"-99999999999999999999999", std::numeric_limits<std::int64_t>::min()}};
    for (const auto& c : cases) EXPECT_EQ(ParseDecimal64(c.text), c.value) << test::Narrow(c.text);
}

TEST(ProductRules, UnitsToBytesIsExactInRangeAndSaturatesOutside) {
    // UnitsToBytes multiplies by 512 in 64 bits: -3 gives -1536. kMax64 / 512 units is the last
    // count that fits, so one more unit clamps to kMax64, and below zero min / 512 - 1 clamps to
    // the minimum.
    EXPECT_EQ(UnitsToBytes(4194304), 2147483648LL);  // past what 32 bits hold
    EXPECT_EQ(UnitsToBytes(-3), -1536);
    EXPECT_EQ(UnitsToBytes(kMax64 / 512), kMax64 / 512 * 512);
    EXPECT_EQ(UnitsToBytes(kMax64 / 512 + 1), kMax64);
    EXPECT_EQ(UnitsToBytes(std::numeric_limits<std::int64_t>::min() / 512 - 1),
              std::numeric_limits<std::int64_t>::min());
}

// --- Load

TEST_F(Product, LoadReadsFeaturesWithMappedStatesCostsInBytesAndAttributes) {
    // Driver is absent with a Local action and 4194304 units for Local, so it reads installed 1,
    // action 2 and 4194304 × 512 = 2147483648 bytes. Tools' -20 units for its Absent action become
    // -10240, and attributes 16 include the kFeatureUiDisallowAbsent bit.
    AddFeature(L"Driver", 16, {kInstallStateAbsent, kInstallStateLocal, {{kInstallStateLocal, 4194304}}});
    AddFeature(L"Tools", 0, {kInstallStateLocal, kInstallStateAbsent, {{kInstallStateAbsent, -20}}});
    AddFeature(L"Docs", 0, {4, 1, {}});  // source and advertised
    ASSERT_EQ(LoadCode(), 0u);
    // Features come back in table order, each pointing back at the product through m_pOwner.
    const auto items = product.GetFeatures();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->m_strFeature, L"Driver");
    EXPECT_EQ(items[0]->m_strTitle, L"Driver title");
    EXPECT_EQ(items[0]->m_strDescription, L"Driver text");
    EXPECT_EQ(items[0]->m_nAttributes & kFeatureUiDisallowAbsent, kFeatureUiDisallowAbsent);
    EXPECT_EQ(items[0]->m_nInstalled, 1);
    EXPECT_EQ(items[0]->m_nAction, 2);
    EXPECT_EQ(items[0]->m_nCost, 2147483648LL);
    EXPECT_EQ(items[1]->m_nInstalled, 2);
    EXPECT_EQ(items[1]->m_nAction, 1);
    EXPECT_EQ(items[1]->m_nCost, -10240);
    EXPECT_EQ(items[2]->m_nInstalled, 0);
    EXPECT_EQ(items[2]->m_nAction, 0);
    for (CFeatureItem* item : items) EXPECT_EQ(item->m_pOwner, &product);
    // The cost asked is the own cost for the action state just read.
    EXPECT_NE(std::find(msi.calls.begin(), msi.calls.end(), "GetFeatureCost Tools 0 2"), msi.calls.end());
    // Every handle Load opened is closed again.
    EXPECT_EQ(msi.openHandles, 0);
}

TEST_F(Product, LoadOfAMinimalPackage) {
    // With nothing but the minimal package, each optional part reads as absent: no features, no
    // start menu folder, no shortcut offer, no license buffer and no required space.
    ASSERT_EQ(LoadCode(), 0u);
    EXPECT_EQ(product.m_strProductName, L"Kestrova WBF Driver");
    EXPECT_EQ(product.m_strProductVersion, L"2.0.0");
    EXPECT_EQ(product.m_strInstallFolder, L"C:\\Program Files\\Kestrova\\");
    EXPECT_TRUE(product.GetFeatures().empty());
    EXPECT_FALSE(product.m_bHasStartMenuFolder);
    EXPECT_FALSE(product.m_bDesktopShortcutOffered);
    EXPECT_EQ(product.m_pLicenseText, nullptr);
    EXPECT_EQ(product.m_nLicenseTextSize, 0u);
    EXPECT_FALSE(product.m_bOlderFound || product.m_bSimpleInstall || product.m_bSkipLicenseAgreement);
    EXPECT_EQ(product.m_nSpaceRequired, 0);
}

TEST_F(Product, RequiredReadsRaiseWithTheInstallersCode) {
    // Both required reads raise on failure: the unknown INSTALLLOCATION fails its target-path read
    // with 267, and a ProductVersion property error surfaces as 1615, with handles balanced after
    // both throws.
    msi.targetPaths.erase(L"INSTALLLOCATION");
    EXPECT_EQ(LoadCode(), 267u);
    msi.targetPaths[L"INSTALLLOCATION"] = L"C:\\X\\";
    msi.propertyErrors[L"ProductVersion"] = 1615;
    EXPECT_EQ(LoadCode(), 1615u);
    EXPECT_EQ(msi.openHandles, 0);
}

TEST_F(Product, OptionalReadsThatFailCountAsEmpty) {
    // Each optional property gets the value "1" and also a read error, so a pass proves that the
    // error wins and the value counts as empty, not merely that the property was unset.
    for (const wchar_t* name : {L"INSTALLDESKTOPSHORTCUT", L"OLDERFOUND", L"SIMPLEINSTALL", L"SKIPLICENSEAGREEDLG",
                                L"SPECIALPRODUCTNAME", L"OLDINSTALLPATH", L"OLDSTARTUPPATH"}) {
        msi.properties[name] = L"1";
        msi.propertyErrors[name] = 1627;
    }
    ASSERT_EQ(LoadCode(), 0u);
    EXPECT_FALSE(product.m_bOlderFound || product.m_bSimpleInstall || product.m_bSkipLicenseAgreement ||
                 product.m_bDesktopShortcutOffered);
    EXPECT_EQ(product.GetOldStartupPath(), L"");
    // With OLDINSTALLPATH unreadable, ApplyOldPaths leaves the install folder as loaded.
    product.ApplyOldPaths();
    EXPECT_EQ(product.m_strInstallFolder, L"C:\\Program Files\\Kestrova\\");
}

TEST_F(Product, DesktopShortcutAndStartMenuFolder) {
    const struct {
        const wchar_t* value;
        bool offered, wanted;
    } cases[] = {{L"", false, false}, {L"0", true, false}, {L"1", true, true}, {L"yes", true, false}};
    // The shortcut is offered for any non-empty INSTALLDESKTOPSHORTCUT and wanted only for exactly
    // "1", so "yes" is offered but not wanted. Each case loads a fresh product on the same fake,
    // whose known start menu target makes m_bHasStartMenuFolder true.
    for (const auto& c : cases) {
        CMsiProduct p(FakeMsi::kInstall);
        msi.properties[L"INSTALLDESKTOPSHORTCUT"] = c.value;
        msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"] = L"C:\\Menu\\Kestrova\\";
        p.Load();
        EXPECT_EQ(p.m_bDesktopShortcutOffered, c.offered) << test::Narrow(c.value);
        EXPECT_EQ(p.m_bDesktopShortcut, c.wanted) << test::Narrow(c.value);
        EXPECT_TRUE(p.m_bHasStartMenuFolder);
        EXPECT_EQ(p.m_strStartMenuFolder, L"C:\\Menu\\Kestrova\\");
    }
}

TEST_F(Product, LicenseIsReadWholeEvenInShortReads) {
    const std::string rtf = "{\\rtf1 Licence text}";
    msi.tables[kLicenseQuery] = {{FakeMsi::Text(L"License"), FakeMsi::Stream(rtf)}};
    // With the stream served in chunks of 6, the 20-byte text takes several reads, and Load must
    // keep reading until it holds the whole stream.
    msi.streamChunk = 6;
    ASSERT_EQ(LoadCode(), 0u);
    ASSERT_EQ(product.m_nLicenseTextSize, rtf.size());
    EXPECT_EQ(std::string(product.m_pLicenseText.get(), product.m_nLicenseTextSize), rtf);
}

TEST_F(Product, AnEmptyLicenseStreamIsNoLicenseAndTheReadEnds) {
    // A zero-length stream leaves no buffer and size 0. The loop checks that no logged call starts
    // with RecordReadStream, so the empty case is settled before any read.
    msi.tables[kLicenseQuery] = {{FakeMsi::Text(L"License"), FakeMsi::Stream("")}};
    ASSERT_EQ(LoadCode(), 0u);
    EXPECT_EQ(product.m_pLicenseText, nullptr);
    EXPECT_EQ(product.m_nLicenseTextSize, 0u);
    for (const std::string& call : msi.calls) EXPECT_EQ(call.rfind("RecordReadStream", 0), std::string::npos);
}

TEST_F(Product, DiskSpaceIsHeldInBytesAndAHugeFigureSaturates) {
    // Space figures come in 512-byte units: 1000 becomes 512000. The 20-digit remaining figure
    // clamps in ParseDecimal64, and 2^54 units parse exactly, but 2^54 × 512 = 2^63 is one past
    // kMax64, so UnitsToBytes clamps it.
    msi.properties[L"PrimaryVolumeSpaceAvailable"] = L"1000";
    msi.properties[L"PrimaryVolumeSpaceRemaining"] = L"99999999999999999999";
    msi.properties[L"PrimaryVolumeSpaceRequired"] = L"18014398509481984";  // 2^54 units: 2^63 bytes
    ASSERT_EQ(LoadCode(), 0u);
    EXPECT_EQ(product.m_nSpaceAvailable, 512000);
    EXPECT_EQ(product.m_nSpaceRemaining, kMax64);
    EXPECT_EQ(product.m_nSpaceRequired, kMax64);
}

TEST_F(Product, AnOlderVersionIsReadByItsCodeAndTwoCodesFail) {
    // OLDERFOUND holding one product code sets m_bOlderFound, and the old version is read through
    // product info for that code.
    msi.properties[L"OLDERFOUND"] = kOlder;
    msi.productVersions[kOlder] = L"1.0.0";
    ASSERT_EQ(LoadCode(), 0u);
    EXPECT_TRUE(product.m_bOlderFound);
    EXPECT_EQ(product.m_strOldVersion, L"1.0.0");

    CMsiProduct two(FakeMsi::kInstall);
    // Two codes joined by ';' make Load raise 87 rather than pick one; a fresh product keeps the
    // first load's state from masking the result.
    msi.properties[L"OLDERFOUND"] = std::wstring(kOlder) + L";" + kCode;
    try {
        two.Load();
        FAIL() << "two codes loaded";
    } catch (const CMsiException& e) {
        EXPECT_EQ(e.m_code, 87u);
    }
}

TEST_F(Product, FlagsAndTheSpecialName) {
    msi.properties[L"SIMPLEINSTALL"] = L"1";
    // Unlike the desktop shortcut, SKIPLICENSEAGREEDLG counts "yes" as set.
    msi.properties[L"SKIPLICENSEAGREEDLG"] = L"yes";
    msi.properties[L"SPECIALPRODUCTNAME"] = L"Scanner Driver";
    ASSERT_EQ(LoadCode(), 0u);
    EXPECT_TRUE(product.m_bSimpleInstall);
    EXPECT_TRUE(product.m_bSkipLicenseAgreement);
    EXPECT_EQ(product.m_strSpecialProductName, L"Scanner Driver");
}

TEST_F(Product, AFetchFailureIsRaisedNotTakenForTheEnd) {
    AddFeature(L"A", 0, {});
    AddFeature(L"B", 0, {});
    // Only A is kept, so the failing fetch is the one meant for B; Load raises 1627 instead of
    // taking the failure for the end of the rows, and A stays in the list.
    msi.fetchErrorAfter = 2;
    EXPECT_EQ(LoadCode(), 1627u);
    EXPECT_EQ(product.GetFeatures().size(), 1u);  // what was read before stays
}

TEST_F(Product, AMissingDatabaseWithASystemErrorRaisesIt) {
    // Without a database, Load raises the system's last error, 6 here.
    msi.noDatabase = true;
    msi.lastError = 6;
    EXPECT_EQ(LoadCode(), 6u);
}

// --- folders, features, old paths

TEST_F(Product, SetInstallFolderAddsTheBackslashToTheTargetAndKeepsThePathAsGiven) {
    // Required space is read again after the target changes, and "4" units give 2048 bytes. The
    // target gets a trailing backslash while m_strInstallFolder keeps the caller's text; "E:\\"
    // already ends in one and is not doubled.
    msi.properties[L"PrimaryVolumeSpaceRequired"] = L"4";
    EXPECT_TRUE(product.SetInstallFolder(L"D:\\Apps\\Kestrova"));
    EXPECT_EQ(msi.targetPaths[L"INSTALLLOCATION"], L"D:\\Apps\\Kestrova\\");
    EXPECT_EQ(product.m_strInstallFolder, L"D:\\Apps\\Kestrova");
    EXPECT_EQ(product.m_nSpaceRequired, 2048);
    EXPECT_TRUE(product.SetInstallFolder(L"E:\\"));
    EXPECT_EQ(msi.targetPaths[L"INSTALLLOCATION"], L"E:\\");

    msi.calls.clear();
    // An empty folder is rejected with std::invalid_argument before any installer call, as the
    // cleared log stays empty.
    EXPECT_THROW(product.SetInstallFolder(L""), std::invalid_argument);
    EXPECT_TRUE(msi.calls.empty());
}

TEST_F(Product, SetStartMenuFolderTakesThePathAsGivenAndReadsNoSpace) {
    msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"] = L"C:\\Old\\";
    msi.calls.clear();
    // The start menu path goes through unchanged in a single SetTargetPath call, with no space
    // read after it; once the directory is unknown to the fake, setting it raises CMsiException.
    EXPECT_TRUE(product.SetStartMenuFolder(L"C:\\Menu\\Kestrova"));
    EXPECT_EQ(msi.calls, (std::vector<std::string>{"SetTargetPath PRODUCTSTARTMENUFOLDER=C:\\Menu\\Kestrova"}));
    EXPECT_EQ(product.m_strStartMenuFolder, L"C:\\Menu\\Kestrova");
    msi.targetPaths.erase(L"PRODUCTSTARTMENUFOLDER");
    EXPECT_THROW(product.SetStartMenuFolder(L"C:\\X"), CMsiException);
}

TEST_F(Product, SelectAndDeselectSetTheStateAndRefreshTheCost) {
    // Costs are 10 units for Local and 0 for Absent. Selecting sets the fake's action to Local and
    // the cost to 10 × 512 = 5120, and deselecting sets Absent and the cost back to 0.
    AddFeature(L"Driver", 0,
               {kInstallStateAbsent, kInstallStateAbsent, {{kInstallStateLocal, 10}, {kInstallStateAbsent, 0}}});
    ASSERT_EQ(LoadCode(), 0u);
    CFeatureItem* item = product.GetFeatures().at(0);
    EXPECT_EQ(item->m_nCost, 0);
    EXPECT_TRUE(product.SelectFeature(item));
    EXPECT_EQ(msi.features[L"Driver"].action, kInstallStateLocal);
    EXPECT_EQ(item->m_nCost, 5120);
    EXPECT_TRUE(product.DeselectFeature(item));
    EXPECT_EQ(msi.features[L"Driver"].action, kInstallStateAbsent);
    EXPECT_EQ(item->m_nCost, 0);
    EXPECT_EQ(item->m_nAction, 1);  // the panel's to rewrite, not the product's
}

TEST_F(Product, ApplyOldPathsCarriesOverWhatIsSet) {
    // Only paths that are set are carried over. With OLDSTARTUPPATH unset the start menu target
    // keeps its value, while OLDINSTALLPATH gains a trailing backslash as SetInstallFolder adds
    // one; OLDSTARTUPPATH, once set, is applied unchanged.
    msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"] = L"C:\\Menu\\";
    msi.properties[L"OLDINSTALLPATH"] = L"D:\\Old";
    product.ApplyOldPaths();
    EXPECT_EQ(msi.targetPaths[L"INSTALLLOCATION"], L"D:\\Old\\");
    EXPECT_EQ(msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"], L"C:\\Menu\\");
    msi.properties[L"OLDSTARTUPPATH"] = L"C:\\OldMenu";
    product.ApplyOldPaths();
    EXPECT_EQ(msi.targetPaths[L"PRODUCTSTARTMENUFOLDER"], L"C:\\OldMenu");
}

// --- the user-interface sequence

using Row = FakeMsi::Row;
// A row of the three text columns the UI and reboot queries select; the condition defaults to
// empty.
Row UiRow(const std::wstring& action, const std::wstring& sequence, const std::wstring& condition = L"") {
    return {FakeMsi::Text(action), FakeMsi::Text(sequence), FakeMsi::Text(condition)};
}

TEST(UiActions, DialogsAndExecuteActionAreReplaced) {
    const struct {
        const wchar_t* action;
        bool replaced;
    } cases[] = {{L"WelcomeDlg", true},    {L"Dlg", true},
                 {L"ExecuteAction", true}, {L"DlgSetupDlg", false},
                 {L"MyDlgAction", false},  {L"CostInitialize", false},
                 {L"WelcomeDLG", false},   {L"ExecuteActionX", false}};
    // WelcomeDLG shows that the match is case-sensitive, and ExecuteActionX that ExecuteAction
    // must match whole; DlgSetupDlg and MyDlgAction are kept although both contain Dlg.
    for (const auto& c : cases) EXPECT_EQ(IsReplacedUiAction(c.action), c.replaced) << test::Narrow(c.action);
}

TEST_F(Product, UiSequenceRunsWhatItMustThenInstallValidate) {
    // WelcomeDlg and ExecuteAction are skipped as replaced actions, Hidden for its negative
    // sequence and NotNow for its false condition. Unsure runs because a condition evaluating to
    // none does not block, and MigrateFeatureStates' kErrorFunctionNotCalled does not stop the
    // sequence. InstallValidate runs last although no row names it.
    msi.tables[kUiQuery] = {UiRow(L"FindRelatedProducts", L"25"),
                            UiRow(L"AppSearch", L"50"),
                            UiRow(L"WelcomeDlg", L"100"),
                            UiRow(L"MyDlgAction", L"110"),
                            UiRow(L"Hidden", L"-1"),
                            UiRow(L"NotNow", L"120", L"NOT_NOW"),
                            UiRow(L"Unsure", L"130", L"UNSURE"),
                            UiRow(L"MigrateFeatureStates", L"140"),
                            UiRow(L"ExecuteAction", L"1300")};
    msi.conditions[L"NOT_NOW"] = kConditionFalse;
    msi.conditions[L"UNSURE"] = kConditionNone;
    msi.actionResults[L"MigrateFeatureStates"] = kErrorFunctionNotCalled;
    product.RunUiSequence();
    EXPECT_EQ(msi.actionsRun, (std::vector<std::wstring>{L"FindRelatedProducts", L"AppSearch", L"MyDlgAction",
                                                         L"Unsure", L"MigrateFeatureStates", L"InstallValidate"}));
    EXPECT_EQ(msi.openHandles, 0);
}

TEST_F(Product, FindRelatedProductsRunsOnlyForAnUnknownProduct) {
    msi.tables[kUiQuery] = {UiRow(L"FindRelatedProducts", L"25")};
    // FindRelatedProducts is skipped under each state listed here, though it ran in the test
    // above, where kCode's state was left as the fixture has it.
    for (int state : {5, 3, 1, 2, -2}) {
        msi.productStates[kCode] = state;
        msi.actionsRun.clear();
        product.RunUiSequence();
        EXPECT_EQ(msi.actionsRun, (std::vector<std::wstring>{L"InstallValidate"})) << state;
    }
}

TEST_F(Product, UiSequenceFailures) {
    const struct {
        const char* name;
        std::function<void(FakeMsi&)> arrange;
        std::uint32_t code;
    } cases[] = {
        {"AnUnevaluableCondition", [](FakeMsi& m) { m.conditions[L"BAD"] = 3; }, 87},
        {"AnActionFailing", [](FakeMsi& m) { m.actionResults[L"AppSearch"] = 1603; }, 1603},
        {"InstallValidateFailing", [](FakeMsi& m) { m.actionResults[L"InstallValidate"] = 1626; }, 1626},
        {"NoDatabase", [](FakeMsi& m) { m.noDatabase = true, m.lastError = 1400; }, 1400},
    };
    // Each case binds its own fake for the iteration, so no arrangement leaks into the next case
    // or into the fixture's msi. AppSearch comes before the BAD condition, so a failing AppSearch
    // raises before BAD is evaluated, and only the first case makes BAD unevaluable. The
    // NoDatabase lambda sets both fields through the comma operator.
    for (const auto& c : cases) {
        FakeMsi m;
        ScopedMsi use(m);
        test::FillMinimalPackage(m);
        m.tables[kUiQuery] = {UiRow(L"AppSearch", L"50"), UiRow(L"Cond", L"60", L"BAD")};
        c.arrange(m);
        CMsiProduct p(FakeMsi::kInstall);
        try {
            p.RunUiSequence();
            ADD_FAILURE() << c.name << " ran through";
        } catch (const CMsiException& e) {
            EXPECT_EQ(e.m_code, c.code) << c.name;
        }
        // Handles balance even when the sequence throws partway through.
        EXPECT_EQ(m.openHandles, 0) << c.name;
    }
}

// --- the scheduled reboot

TEST_F(Product, ScheduledRebootFollowsTheLastRowsCondition) {
    EXPECT_THROW(product.HasScheduledReboot(), CMsiException);  // no such table in this fake
    // An empty result means no reboot, and a row with no condition means one. A false condition
    // cancels it, and a condition the fake cannot evaluate (3) raises.
    msi.tables[kRebootQuery] = {};
    EXPECT_FALSE(product.HasScheduledReboot());
    msi.tables[kRebootQuery] = {UiRow(L"ScheduleReboot", L"6599")};
    EXPECT_TRUE(product.HasScheduledReboot());
    msi.tables[kRebootQuery] = {UiRow(L"ScheduleReboot", L"6599", L"NEVER")};
    msi.conditions[L"NEVER"] = kConditionFalse;
    EXPECT_FALSE(product.HasScheduledReboot());
    msi.conditions[L"NEVER"] = 3;
    EXPECT_THROW(product.HasScheduledReboot(), CMsiException);
}

// --- the exception

TEST(MsiExceptionText, TheLastErrorRecordComesFirstThenTheSystemText) {
    FakeMsi msi;
    ScopedMsi use(msi);
    msi.errorRecordText = L"Error 2732: directory manager not initialised";
    // Built with a handle, the exception takes its text from the installer's last error record,
    // and reading that record leaves no handle open.
    const CMsiException fromRecord(2732, FakeMsi::kInstall);
    EXPECT_EQ(fromRecord.m_code, 2732u);
    EXPECT_EQ(fromRecord.GetDescription(), L"Error 2732: directory manager not initialised");
    EXPECT_EQ(msi.openHandles, 0);

    // An empty record text, or no record at all, falls back to the system message for the code, as
    // the fake formats it.
    msi.errorRecordText = L"";
    EXPECT_EQ(CMsiException(1602).GetDescription(), L"system text 1602\r\n");
    msi.errorRecordText.reset();
    const CMsiException copy = CMsiException(5);
    EXPECT_EQ(copy.m_code, 5u);
    EXPECT_EQ(copy.GetDescription(), L"system text 5\r\n");
}

}  // namespace
}  // namespace perivox
