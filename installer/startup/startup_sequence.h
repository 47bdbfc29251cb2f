// The start-up sequence of the bootstrapper: pack mode, or one installation from the extracted
// package to the finish page and the reboot question. Portable: it reaches the installer through
// the installer seam (msi_api.h) and everything it shows or starts through `StartupSystem`, so
// the order of its steps and every failure branch run natively.
#pragma once

#include <cstdint>
#include <string>

#include "installer/package/finish_text.h"
#include "installer/core/msi_api.h"

namespace perivox {

class CStartupOptions;
class WizardPages;

// What the sequence starts and shows beyond the product's installer calls; the program's is
// the Win32 one, a native test's a script.
class StartupSystem {
public:
    virtual ~StartupSystem() = default;

    // Pack mode over the program's own file; false with the system's code in `error`.
    virtual bool Pack(const CStartupOptions& options, std::uint32_t* error) = 0;
    // The page background picture, for an interactive run.
    virtual void LoadBackground() = 0;

    // The installer's own interface off (none), and back to what it was.
    virtual void HideInstallerUi() = 0;
    virtual void RestoreInstallerUi() = 0;

    // The unpack window on its own thread: false when it could not be shown (the run goes on
    // without it). Preparing switches it to its second mode; ending it is harmless once ended.
    virtual bool StartUnpackWindow() = 0;
    virtual void ShowUnpackPreparing() = 0;
    virtual void EndUnpackWindow() = 0;

    // The log's name in the temporary folder; raises CMsiException without one.
    virtual std::wstring MakeLogPath() = 0;
    // The log file made new and held; true when the installer may write its log there.
    virtual bool CreateLogFile(const std::wstring& path) = 0;
    // The installer's verbose log with the property dump into `path`; its result is not used.
    virtual void EnableInstallerLog(const std::wstring& path) = 0;

    // The embedded package extracted (with the unpack window when there is one) and opened:
    // the open's code, the installation handle in `install`. Extraction failures raise
    // CMsiException.
    virtual std::uint32_t ExtractAndOpenPackage(bool withUnpackWindow, MsiHandle* install) = 0;

    // The installer's messages to the program's handler, and off again.
    virtual std::uint32_t RegisterMessageHandler() = 0;
    virtual void UnregisterMessageHandler() = 0;
    virtual void StartProgress(std::int32_t operation, const std::wstring& title) = 0;
    virtual void StopProgress(MsiHandle install) = 0;
    // What the handler learnt during the installation.
    virtual std::wstring FinalText() = 0;
    virtual bool RebootWanted() = 0;

    virtual WizardPages& Pages() = 0;
    virtual void ShowFinishPage(const std::wstring& title, const std::wstring& productName, std::int32_t operation,
                                FinishResult result, const std::wstring& finalText) = 0;
    // A box with the error icon and the program's caption.
    virtual void ShowErrorBox(const std::wstring& text) = 0;
    // The question with Yes and No; true on Yes.
    virtual bool AskReboot(const std::wstring& question, const std::wstring& title) = 0;
    virtual bool RebootSystem() = 0;

    // A string of the program's string table.
    virtual std::wstring String(unsigned id) = 0;
};

// What one run leaves for the application object.
struct StartupOutcome {
    std::uint32_t exitCode = 0;  // 0, or the code that ended the run
    std::int32_t operation = 0;  // InstallOperation
    std::wstring productName;
    std::wstring title;
};

// The whole run; never raises.
StartupOutcome RunStartup(StartupSystem& system, const CStartupOptions& options);

}  // namespace perivox
