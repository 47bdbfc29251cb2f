// The product object and the silent modes on real packages through msi.dll (Wine's), built in
// the tree from test_packages/. The update pair is installed for the tests that need an
// installed product and removed again.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <string>

#include "installer/core/install_operation.h"
#include "installer/core/msi_api_win32.h"
#include "installer/core/msi_exception.h"
#include "installer/core/msi_product.h"
#include "installer/core/msi_strings.h"
#include "installer/core/setup_flows.h"
#include "installer/core/startup_options.h"
#include "installer/core/tests/raised_code.h"

namespace perivox {
namespace {

// The product code of the older package, which the newer package reports back in OLDERFOUND.
const wchar_t* const kOlderCode = L"{6A4B0C11-3F2E-4C61-9A1D-0B1C2D3E4F01}";

std::wstring PackagePath(const wchar_t* name) {
    wchar_t full[MAX_PATH] = {};
    // The path is relative to the current directory; if GetFullPathNameW fails, `full` stays
    // empty.
    GetFullPathNameW((std::wstring(L"test_packages\\") + name + L".msi").c_str(), MAX_PATH, full, nullptr);
    return full;
}

void RemoveOlder() {
    // The product is uninstalled only when fully installed, so the suite starts and ends without
    // it.
    if (MsiQueryProductStateW(kOlderCode) == INSTALLSTATE_DEFAULT)
        MsiConfigureProductW(kOlderCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
}

// One opened package: the user-interface sequence run and the product loaded.
class Opened {
public:
    // If the open fails, only `rc` is set and `product` stays null. If loading raises, `rc` and
    // `description` come from the exception while `product` stays allocated, and `state` stays 0
    // when the raise comes before the state query.
    explicit Opened(const wchar_t* name) {
        rc = MsiOpenPackageW(PackagePath(name).c_str(), &install);
        if (rc != 0) return;
        product = std::make_unique<CMsiProduct>(install);
        try {
            product->RunUiSequence();
            product->Load();
            state = product->QueryProductState();
        } catch (const CMsiException& e) {
            rc = e.m_code;
            description = e.GetDescription();
        }
    }
    ~Opened() {
        // The product is destroyed before the handle it was built on is closed.
        product.reset();
        if (install) MsiCloseHandle(install);
    }
    std::wstring Property(const wchar_t* name) const {
        std::wstring value;
        // The return code is ignored, so a failed read looks the same as an empty property.
        GetPropertyString(install, name, value);
        return value;
    }

    MSIHANDLE install = 0;
    UINT rc = 0;
    int state = 0;
    std::wstring description;
    std::unique_ptr<CMsiProduct> product;
};

class Packages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // All calls go through the real installer, its internal UI is switched off so packages run
        // without dialogs, and any leftover older install is removed.
        SetMsi(&api_);
        MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
        RemoveOlder();
    }
    static void TearDownTestSuite() {
        RemoveOlder();
        SetMsi(nullptr);
    }
    static WindowsMsiApi api_;
};
WindowsMsiApi Packages::api_;

TEST_F(Packages, OneFeatureWithLicenceFoldersAndShortcut) {
    Opened p(L"older");
    ASSERT_EQ(p.rc, 0u) << std::string(p.description.begin(), p.description.end());
    const CMsiProduct& m = *p.product;
    EXPECT_EQ(p.state, INSTALLSTATE_UNKNOWN);
    EXPECT_EQ(m.m_strProductName, L"Perivox Test");
    EXPECT_EQ(m.m_strProductVersion, L"1.0.0");
    EXPECT_EQ(m.m_strInstallFolder, L"C:\\Program Files\\PerivoxTest\\");
    EXPECT_TRUE(m.m_bHasStartMenuFolder);
    EXPECT_NE(m.m_strStartMenuFolder.find(L"Perivox Test"), std::wstring::npos);
    EXPECT_TRUE(m.m_bDesktopShortcutOffered);
    EXPECT_TRUE(m.m_bDesktopShortcut);
    ASSERT_EQ(m.m_features.size(), 1u);
    EXPECT_EQ(m.m_features[0]->m_strFeature, L"Driver");
    EXPECT_EQ(m.m_features[0]->m_strTitle, L"Driver");
    EXPECT_EQ(m.m_features[0]->m_strDescription, L"The driver files");
    EXPECT_EQ(m.m_features[0]->m_nAction, 2);
    // The licence is built from its pointer and byte size, and the rfind at position 0 checks for
    // the RTF prefix.
    const std::string licence(m.m_pLicenseText.get(), m.m_nLicenseTextSize);
    EXPECT_EQ(licence.rfind("{\\rtf1", 0), 0u) << licence;
    EXPECT_FALSE(m.m_bOlderFound);
    EXPECT_FALSE(m.m_bSimpleInstall);
    EXPECT_FALSE(m.m_bSkipLicenseAgreement);
}

TEST_F(Packages, SeveralFeaturesWithAttributeAndScheduledReboot) {
    Opened p(L"newer");
    ASSERT_EQ(p.rc, 0u);
    // The features are copied once and then indexed in package order.
    const auto features = p.product->GetFeatures();
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0]->m_nAttributes, kFeatureUiDisallowAbsent);
    EXPECT_EQ(features[1]->m_strFeature, L"Tools");
    EXPECT_EQ(features[2]->m_strTitle, L"Documents");
    EXPECT_EQ(features[0]->m_nAction, 2);
    EXPECT_NE(features[2]->m_nAction, 2);  // level 1000: not installed by default
    EXPECT_TRUE(p.product->HasScheduledReboot());
    // Features are set through the installer and their cost read back (Wine's costs are 0).
    EXPECT_TRUE(p.product->DeselectFeature(features[1]));
    int installed = 0, action = 0;
    ASSERT_EQ(api_.GetFeatureState(p.install, L"Tools", &installed, &action), 0u);
    EXPECT_EQ(action, INSTALLSTATE_ABSENT);
    EXPECT_TRUE(p.product->SelectFeature(features[2]));
    ASSERT_EQ(api_.GetFeatureState(p.install, L"Docs", &installed, &action), 0u);
    EXPECT_EQ(action, INSTALLSTATE_LOCAL);
    // A folder without its backslash gets one in the installer, not in the product.
    EXPECT_TRUE(p.product->SetInstallFolder(L"C:\\Kestrova\\Elsewhere"));
    std::wstring target;
    ASSERT_EQ(GetTargetPathString(p.install, L"INSTALLLOCATION", target), 0u);
    EXPECT_EQ(target, L"C:\\Kestrova\\Elsewhere\\");
    EXPECT_EQ(p.product->m_strInstallFolder, L"C:\\Kestrova\\Elsewhere");
}

TEST_F(Packages, SimpleInstallRunsAndSkipsTheRightRowsAndSaturatesTheDiskFigures) {
    Opened p(L"simple");
    ASSERT_EQ(p.rc, 0u);
    const CMsiProduct& m = *p.product;
    EXPECT_TRUE(m.m_bSimpleInstall);
    EXPECT_EQ(m.m_strSpecialProductName, L"Kestrova Scanner");
    EXPECT_FALSE(m.m_bHasStartMenuFolder);
    EXPECT_TRUE(m.m_bDesktopShortcutOffered);
    EXPECT_FALSE(m.m_bDesktopShortcut);
    EXPECT_EQ(m.m_pLicenseText, nullptr);  // the empty stream
    EXPECT_EQ(m.m_nLicenseTextSize, 0u);
    EXPECT_EQ(p.Property(L"WELCOME_RAN"), L"");
    EXPECT_EQ(p.Property(L"DLG_MIDDLE_RAN"), L"1");
    EXPECT_EQ(p.Property(L"NEGATIVE_RAN"), L"");
    EXPECT_EQ(p.Property(L"FALSE_RAN"), L"");
    EXPECT_EQ(p.Property(L"TRUE_RAN"), L"1");
    EXPECT_EQ(m.m_nSpaceRequired, INT64_MAX);
    EXPECT_EQ(m.m_nSpaceAvailable, 512000);
    EXPECT_EQ(m.m_nSpaceRemaining, INT64_MAX);
    EXPECT_FALSE(p.product->HasScheduledReboot());
}

TEST_F(Packages, NoFeaturesNoLicenceAndNoLicencePage) {
    Opened p(L"nofeatures");
    ASSERT_EQ(p.rc, 0u);
    EXPECT_TRUE(p.product->GetFeatures().empty());
    EXPECT_EQ(p.product->m_pLicenseText, nullptr);
    EXPECT_TRUE(p.product->m_bSkipLicenseAgreement);
    EXPECT_FALSE(p.product->m_bDesktopShortcutOffered);
}

TEST_F(Packages, MissingInstallFolderAndTwoRelatedProductsFailTheLoad) {
    // The temporary Opened is destroyed at the end of this statement.
    EXPECT_EQ(Opened(L"noinstalldir").rc, 267u);
    Opened two(L"tworelated");
    // `two.product` is usable here because the load raised only after the product object was
    // created.
    EXPECT_EQ(two.rc, 87u);
    EXPECT_TRUE(two.product->m_bOlderFound);
    EXPECT_FALSE(two.description.empty());
}

// Every page cancels, so any page a silent run reached would raise kErrorInstallUserExit; the
// silent branch of SelectMode shows none.
class ScriptlessPages : public WizardPages {
    int SimpleInstallWelcome(const std::wstring&, const std::wstring&) override { return kPageCancel; }
    int LicenseAgreement(const std::wstring&, const char*, std::uint32_t) override { return kPageCancel; }
    int SetupType(const std::wstring&, bool*) override { return kPageCancel; }
    int CustomProduct(const std::wstring&, CMsiProduct&, bool) override { return kPageCancel; }
    int UpdateProduct(const std::wstring&, const std::wstring&, const std::wstring&) override { return kPageCancel; }
    int Maintenance(const std::wstring&, bool, bool, std::int32_t*) override { return kPageCancel; }
};

// `operation` is reset to kOperationInstall on each call, so any other value afterwards was set by
// this run; the result is the raised code, which the tests compare with 0 for a normal return.
std::uint32_t SilentMode(Opened& p, const wchar_t* option, std::int32_t& operation) {
    CStartupOptions options;
    // The braces build a one-argument vector, so the option gets no value.
    options.ParseArguments({option});
    ScriptlessPages pages;
    const std::wstring title = L"Perivox Test Setup";
    operation = kOperationInstall;
    SetupFlows flows(operation, title, true, pages);
    return test::RaisedCode([&] { flows.SelectMode(p.state, p.install, *p.product, options); });
}

TEST_F(Packages, InstalledOlderVersionIsMaintainedOrUpdated) {
    // The older package is really installed, with an empty command line, for the maintenance half
    // of the test.
    ASSERT_EQ(MsiInstallProductW(PackagePath(L"older").c_str(), L""), 0u);
    {
        Opened p(L"older");
        ASSERT_EQ(p.rc, 0u);
        EXPECT_EQ(p.state, INSTALLSTATE_DEFAULT);
        EXPECT_EQ(p.product->m_features.at(0)->m_nInstalled, 2);
        EXPECT_FALSE(p.product->m_bOlderFound);  // FindRelatedProducts skipped for a known product
        std::int32_t operation = 0;
        // Installing an installed product silently takes the kErrorFunctionNotCalled branch of
        // SelectMode.
        EXPECT_EQ(SilentMode(p, L"-silentinstall", operation), 1626u);
        // The three silent runs share one handle in order, so the repair properties are still set
        // when remove runs.
        EXPECT_EQ(SilentMode(p, L"-silentrepair", operation), 0u);
        EXPECT_EQ(operation, kOperationRepair);
        EXPECT_EQ(p.Property(L"REINSTALL"), L"ALL");
        EXPECT_EQ(p.Property(L"REINSTALLMODE"), L"ecmus");
        EXPECT_EQ(SilentMode(p, L"-silentremove", operation), 0u);
        EXPECT_EQ(operation, kOperationRemove);
        EXPECT_EQ(p.Property(L"REMOVE"), L"ALL");
    }
    {
        // The newer package sees the installed older one: its own state is unknown and an older
        // product is found.
        Opened p(L"newer");
        ASSERT_EQ(p.rc, 0u);
        EXPECT_EQ(p.state, INSTALLSTATE_UNKNOWN);
        EXPECT_TRUE(p.product->m_bOlderFound);
        EXPECT_EQ(p.Property(L"OLDERFOUND"), kOlderCode);
        EXPECT_EQ(p.product->m_strOldVersion, L"1.0.0");
        EXPECT_EQ(p.Property(L"OLDINSTALLPATH"), L"C:\\Program Files\\PerivoxTest\\");
        std::int32_t operation = 0;
        // A silent remove of an unknown product takes the kErrorUnknownProduct branch.
        EXPECT_EQ(SilentMode(p, L"-silentremove", operation), 1605u);
        EXPECT_EQ(SilentMode(p, L"-silentinstall", operation), 0u);
        EXPECT_EQ(operation, kOperationUpdate);
        // The update takes the older product's folder instead of the newer package's default.
        EXPECT_EQ(p.product->m_strInstallFolder, L"C:\\Program Files\\PerivoxTest\\");
        EXPECT_EQ(p.product->m_strStartMenuFolder, p.Property(L"OLDSTARTUPPATH"));
    }
    // The older product is removed here as well as in the suite teardown, and the state check
    // confirms it is gone.
    RemoveOlder();
    EXPECT_EQ(MsiQueryProductStateW(kOlderCode), INSTALLSTATE_UNKNOWN);
}

}  // namespace
}  // namespace perivox
