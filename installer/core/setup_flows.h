// The mode of a run, chosen from the product's installation state and the command line, and
// the wizard flows of the interactive modes. The pages are a seam: each shows one modal page
// and answers its dialog result (1 OK goes on, 2 Cancel raises 1602, anything else 1603).
#pragma once

#include <cstdint>
#include <string>

#include "installer/core/msi_api.h"

namespace perivox {

class CMsiProduct;
class CStartupOptions;

inline constexpr int kPageOk = 1;      // IDOK
inline constexpr int kPageCancel = 2;  // IDCANCEL

class WizardPages {
public:
    virtual ~WizardPages() = default;
    virtual int SimpleInstallWelcome(const std::wstring& title, const std::wstring& name) = 0;
    virtual int LicenseAgreement(const std::wstring& title, const char* text, std::uint32_t size) = 0;
    virtual int SetupType(const std::wstring& title, bool* customSelected) = 0;
    virtual int CustomProduct(const std::wstring& title, CMsiProduct& product, bool modifyMode) = 0;
    virtual int UpdateProduct(const std::wstring& title, const std::wstring& oldVersion,
                              const std::wstring& newVersion) = 0;
    // `choice`: 2 repair, 3 modify, 4 remove.
    virtual int Maintenance(const std::wstring& title, bool singleFeature, bool simpleMode, std::int32_t* choice) = 0;
};

// The application object's mode selection and flows over its operation, title and silent flag.
class SetupFlows {
public:
    SetupFlows(std::int32_t& operation, const std::wstring& title, bool silent, WizardPages& pages)
        : operation_(operation), title_(title), silent_(silent), pages_(pages) {}

    // Leaves the operation and its properties in the installation handle, or raises.
    void SelectMode(int productState, MsiHandle install, CMsiProduct& product, const CStartupOptions& options);
    void RunInstallWizard(CMsiProduct& product);
    void RunUpdateWizard(CMsiProduct& product);
    void RunMaintenanceWizard(CMsiProduct& product, MsiHandle install);

private:
    std::int32_t& operation_;
    const std::wstring& title_;
    bool silent_;
    WizardPages& pages_;
};

}  // namespace perivox
