// The start-up sequence's system in the program: the unpack window thread, the message handler,
// the log file, msi.dll's own calls, the pages, the finish page and the boxes.
#pragma once

#include <windows.h>

#include <msi.h>

#include "installer/package/install_ui_handler.h"
#include "installer/package/log_file_win32.h"
#include "installer/startup/startup_sequence.h"
#include "installer/look/unpack_progress.h"
#include "installer/pages/wizard_pages.h"

// Only a reference is held, so a forward declaration outside `perivox` is enough here.
class CPerivoxApp;

namespace perivox {

class WindowsStartupSystem : public StartupSystem {
public:
    // The application object must outlive this system; `LoadBackground` writes into it.
    explicit WindowsStartupSystem(CPerivoxApp& app) : app_(app) {}

    bool Pack(const CStartupOptions& options, std::uint32_t* error) override;
    void LoadBackground() override;
    void HideInstallerUi() override;
    void RestoreInstallerUi() override;
    bool StartUnpackWindow() override;
    void ShowUnpackPreparing() override;
    void EndUnpackWindow() override;
    std::wstring MakeLogPath() override;
    bool CreateLogFile(const std::wstring& path) override;
    void EnableInstallerLog(const std::wstring& path) override;
    std::uint32_t ExtractAndOpenPackage(bool withUnpackWindow, MsiHandle* install) override;
    std::uint32_t RegisterMessageHandler() override;
    void UnregisterMessageHandler() override;
    void StartProgress(std::int32_t operation, const std::wstring& title) override;
    void StopProgress(MsiHandle install) override;
    // Returns a copy of the text the handler collected during the action.
    std::wstring FinalText() override { return handler_.m_finalText; }
    // Either a reboot need or a scheduled reboot makes the question appear.
    bool RebootWanted() override { return handler_.m_rebootNeeded || handler_.m_rebootScheduled; }
    WizardPages& Pages() override { return pages_; }
    void ShowFinishPage(const std::wstring& title, const std::wstring& productName, std::int32_t operation,
                        FinishResult result, const std::wstring& finalText) override;
    void ShowErrorBox(const std::wstring& text) override;
    bool AskReboot(const std::wstring& question, const std::wstring& title) override;
    bool RebootSystem() override;
    std::wstring String(unsigned id) override;

private:
    CPerivoxApp& app_;
    // Shared by registration, progress start and stop, and the final text and reboot queries.
    CInstallUIHandler handler_;
    // Used by the unpack window calls and passed to extraction when the window runs.
    CProgressThread thread_;
    HeldLogFile log_;
    DialogWizardPages pages_;
    // Stays `INSTALLUILEVEL_NOCHANGE` until `HideInstallerUi` saves the real previous level.
    INSTALLUILEVEL previousUiLevel_ = INSTALLUILEVEL_NOCHANGE;
};

}  // namespace perivox
