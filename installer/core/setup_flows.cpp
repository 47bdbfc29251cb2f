/*
 * Turns the product's installation state and the startup options into an operation, and in
 * interactive runs walks the wizard pages. Every failure leaves as a CMsiException: a page result
 * other than OK, a failed property write, or a state the flows do not handle. The chosen operation
 * is written through the reference that SetupFlows holds. Repair and remove take effect only as
 * REINSTALL/REINSTALLMODE or REMOVE properties on the installation handle.
 */
#include "installer/core/setup_flows.h"

#include "installer/core/install_operation.h"
#include "installer/core/msi_exception.h"
#include "installer/core/msi_product.h"
#include "installer/core/startup_options.h"

namespace perivox {

namespace {

// Cancel maps to kErrorInstallUserExit; any other result that is not OK maps to
// kErrorInstallFailure.
void PageResult(int result) {
    if (result == kPageOk) return;
    throw CMsiException(result == kPageCancel ? kErrorInstallUserExit : kErrorInstallFailure);
}

// Any nonzero installer code is raised unchanged, so the first failed write stops the flow.
void SetProperty(MsiHandle install, const wchar_t* name, const wchar_t* value) {
    const std::uint32_t rc = Msi().SetProperty(install, name, value);
    if (rc != kErrorSuccess) throw CMsiException(rc);
}

void Remove(MsiHandle install) { SetProperty(install, L"REMOVE", L"ALL"); }

void Repair(MsiHandle install) {
    // The two writes run in order, so when REINSTALL fails, REINSTALLMODE is never set.
    SetProperty(install, L"REINSTALL", L"ALL");
    SetProperty(install, L"REINSTALLMODE", L"ecmus");
}

// Only local and default count as installed; any other state except unknown ends in
// kErrorInstallFailure in SelectMode.
bool Installed(int state) { return state == kInstallStateLocal || state == kInstallStateDefault; }

}  // namespace

void SetupFlows::SelectMode(int state, MsiHandle install, CMsiProduct& product, const CStartupOptions& options) {
    if (silent_) {
        if (Installed(state)) {
            // A product that is already installed cannot be installed silently, and the handle
            // travels with the exception.
            if (options.m_bSilentInstall) throw CMsiException(kErrorFunctionNotCalled, install);
            // Remove is tested before repair, so remove wins when both flags are set; with neither
            // flag, the operation stays as the caller set it and no property is written.
            if (options.m_bSilentRemove) {
                operation_ = kOperationRemove;
                Remove(install);
            } else if (options.m_bSilentRepair) {
                operation_ = kOperationRepair;
                Repair(install);
            }
            return;
        }
        if (state == kInstallStateUnknown) {
            // For an unknown product only a silent install is accepted; a silent remove or repair
            // raises kErrorUnknownProduct.
            if (!options.m_bSilentInstall) throw CMsiException(kErrorUnknownProduct, install);
            if (product.m_bOlderFound) {
                operation_ = kOperationUpdate;
                product.ApplyOldPaths();
            } else {
                operation_ = kOperationInstall;
            }
            return;
        }
        throw CMsiException(kErrorInstallFailure, install);
    }
    if (Installed(state)) {
        // Modify is set first and then replaced by the page's choice inside RunMaintenanceWizard.
        operation_ = kOperationModify;
        RunMaintenanceWizard(product, install);
        // A non-empty old startup path is applied after the maintenance wizard, whatever the
        // choice was.
        const std::wstring startup = product.GetOldStartupPath();
        if (!startup.empty()) product.SetStartMenuFolder(startup);
    } else if (state == kInstallStateUnknown) {
        if (product.m_bOlderFound) {
            operation_ = kOperationUpdate;
            // ApplyOldPaths runs only after the update page returns OK, because a cancel throws
            // first.
            RunUpdateWizard(product);
            product.ApplyOldPaths();
        } else {
            operation_ = kOperationInstall;
            RunInstallWizard(product);
        }
    } else {
        throw CMsiException(kErrorInstallFailure, install);
    }
}

void SetupFlows::RunInstallWizard(CMsiProduct& product) {
    // A simple install shows only the welcome page and skips the licence, setup type and custom
    // pages.
    if (product.m_bSimpleInstall) {
        const std::wstring& name =
            product.m_strSpecialProductName.empty() ? product.m_strProductName : product.m_strSpecialProductName;
        PageResult(pages_.SimpleInstallWelcome(title_, name));
        return;
    }
    if (!product.m_bSkipLicenseAgreement) {
        // The licence page is skipped only by the product flag, not by an empty or null licence
        // text.
        PageResult(pages_.LicenseAgreement(title_, product.m_pLicenseText.get(), product.m_nLicenseTextSize));
    }
    // `custom` starts false, so a page that leaves it untouched means the custom page is not
    // shown.
    bool custom = false;
    PageResult(pages_.SetupType(title_, &custom));
    if (custom) PageResult(pages_.CustomProduct(title_, product, false));
}

void SetupFlows::RunUpdateWizard(CMsiProduct& product) {
    PageResult(pages_.UpdateProduct(title_, product.m_strOldVersion, product.m_strProductVersion));
}

void SetupFlows::RunMaintenanceWizard(CMsiProduct& product, MsiHandle install) {
    const bool singleFeature = product.GetFeatures().size() == 1;
    std::int32_t choice = 0;
    PageResult(pages_.Maintenance(title_, singleFeature, product.m_bSimpleInstall, &choice));
    // The choice is stored before it is acted on, so a value outside the three cases is kept and
    // writes nothing.
    operation_ = choice;
    switch (choice) {
    case kOperationRepair:
        Repair(install);
        break;
    case kOperationModify:
        // The custom page is shown in modify mode here, unlike in the install wizard.
        PageResult(pages_.CustomProduct(title_, product, true));
        break;
    case kOperationRemove:
        Remove(install);
        break;
    default:
        break;
    }
}

}  // namespace perivox
