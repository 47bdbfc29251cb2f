// The wizard pages as the flows meet them: each call shows its page modally and answers with
// the page's result and choice.
#pragma once

#include "installer/core/setup_flows.h"

namespace perivox {

class DialogWizardPages : public WizardPages {
public:
    int SimpleInstallWelcome(const std::wstring& title, const std::wstring& name) override;
    int LicenseAgreement(const std::wstring& title, const char* text, std::uint32_t size) override;
    int SetupType(const std::wstring& title, bool* customSelected) override;
    int CustomProduct(const std::wstring& title, CMsiProduct& product, bool modifyMode) override;
    int UpdateProduct(const std::wstring& title, const std::wstring& oldVersion,
                      const std::wstring& newVersion) override;
    int Maintenance(const std::wstring& title, bool singleFeature, bool simpleMode, std::int32_t* choice) override;
};

}  // namespace perivox
