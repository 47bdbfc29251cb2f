// The application object of Perivox: its start-up runs one installation (or pack mode) and
// ends, so the framework never enters a message loop.
#pragma once

#include "platform/app_framework/app_framework.h"

#include <cstdint>
#include <string>

#include "installer/core/msi_api.h"

class CProgressThread;

namespace perivox {
class CMsiProduct;
class ExtractedPackage;
class CStartupOptions;
class WizardPages;
}  // namespace perivox

// A GDI object owned by the application for the whole run; stock objects are never deleted.
template <typename Handle>
class CGdiHolder {
public:
    CGdiHolder() = default;
    ~CGdiHolder() { DeleteObject(); }
    CGdiHolder(const CGdiHolder&) = delete;
    CGdiHolder& operator=(const CGdiHolder&) = delete;
    Handle GetSafeHandle() const { return handle_; }
    void Attach(Handle handle, bool stock = false) {
        DeleteObject();
        handle_ = handle;
        stock_ = stock;
    }
    void DeleteObject() {
        if (handle_ && !stock_) ::DeleteObject(handle_);
        handle_ = nullptr;
    }

private:
    Handle handle_ = nullptr;
    bool stock_ = false;
};

class CPerivoxApp : public appfw::CWinApp {
public:
    CPerivoxApp();
    BOOL InitInstance() override;
    // The process's exit code: 0, or the installer's or system's code that ended the run.
    int ExitInstance() override { return static_cast<int>(m_nExitCode); }

    // The installer's log file in the temporary folder; raises CMsiException without one.
    static std::wstring MakeLogPath();
    // The embedded package written to the temporary folder, with the unpack window of `thread`
    // (none in a silent run); held against writers until released. Raises CMsiException.
    static perivox::ExtractedPackage ExtractPackage(CProgressThread* thread);

    // Chooses the run's mode from the product's state and the options and runs its pages; leaves
    // the operation in m_nOperation and its properties in the installation handle, or raises.
    void SelectMode(int productState, perivox::MsiHandle install, perivox::CMsiProduct& product,
                    const perivox::CStartupOptions& options, perivox::WizardPages& pages);

    std::wstring m_strProductName;
    std::wstring m_strTitle;
    std::int32_t m_nOperation = 0;  // InstallOperation
    CGdiHolder<HBITMAP> m_bmpBackground;
    int m_nBackgroundWidth = 0;
    int m_nBackgroundHeight = 0;
    CGdiHolder<HBRUSH> m_brBackground;
    bool m_bSilent = false;
    std::uint32_t m_nExitCode = 0;

    DECLARE_MESSAGE_MAP()
};

extern CPerivoxApp theApp;
