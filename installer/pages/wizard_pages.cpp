/*
 * Puts each wizard page behind the WizardPages interface. Every method builds the page on its
 * stack with no parent, runs DoModal and narrows the result to int. When an out pointer is
 * non-null, the page's field is copied into it after the page closes, whatever the result,
 * including IDCANCEL.
 */
#include "installer/pages/wizard_pages.h"

#include "installer/pages/custom_product_dlg.h"
#include "installer/pages/license_page.h"
#include "installer/pages/maintenance_page.h"
#include "installer/pages/setup_type_page.h"
#include "installer/pages/welcome_page.h"

namespace perivox {

int DialogWizardPages::SimpleInstallWelcome(const std::wstring& title, const std::wstring& name) {
    CSimpleInstallWelcomeDlg page(title, name, nullptr);
    return static_cast<int>(page.DoModal());
}

int DialogWizardPages::LicenseAgreement(const std::wstring& title, const char* text, std::uint32_t size) {
    CLicenseAgreementDlg page(title, text, size, nullptr);
    return static_cast<int>(page.DoModal());
}

int DialogWizardPages::SetupType(const std::wstring& title, bool* customSelected) {
    CSetupTypeDlg page(title, nullptr);
    const int result = static_cast<int>(page.DoModal());
    // Converts the page's BOOL to bool, so any nonzero value reads as true.
    if (customSelected) *customSelected = page.customSelected != FALSE;
    return result;
}

int DialogWizardPages::CustomProduct(const std::wstring& title, CMsiProduct& product, bool modifyMode) {
    // The page gets the caller's product by address, so the product must outlive the modal page.
    CCustomProductDlg page(title, &product, modifyMode, nullptr);
    return static_cast<int>(page.DoModal());
}

int DialogWizardPages::UpdateProduct(const std::wstring& title, const std::wstring& oldVersion,
                                     const std::wstring& newVersion) {
    // The update page ignores its parent argument, so passing nullptr changes nothing.
    CUpdateProductDlg page(title, oldVersion, newVersion, nullptr);
    return static_cast<int>(page.DoModal());
}

int DialogWizardPages::Maintenance(const std::wstring& title, bool singleFeature, bool simpleMode,
                                   std::int32_t* choice) {
    CMaintenaceDlg page(title, singleFeature, simpleMode, nullptr);
    const int result = static_cast<int>(page.DoModal());
    // Copied even when the page was cancelled; callers should check the result first.
    if (choice) *choice = page.choice;
    return result;
}

}  // namespace perivox
