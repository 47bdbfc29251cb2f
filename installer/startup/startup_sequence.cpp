/*
 * Runs one start-up of the bootstrapper: either pack mode, or one installation driven through
 * `StartupSystem` and the installer seam. `RunStartup` picks the mode, hides the installer's own
 * interface and hands the run to an `Installation`. `Installation::Run` opens the package, loads
 * the product, selects the mode and executes the install; any `CMsiException` or `std::bad_alloc`
 * it raises ends the run. The failure is then passed to `ReportFailure` while the `Installation`
 * still holds its window, handler and handle. Its destructor releases these last, so
 * `StartupOutcome` holds both the normal and the failed results.
 */
#include "installer/startup/startup_sequence.h"

#include <new>

#include "installer/core/install_operation.h"
#include "installer/look/look_resource_ids.h"
#include "installer/look/look_text.h"
#include "installer/core/msi_exception.h"
#include "installer/core/msi_product.h"
#include "installer/startup/pack_mode.h"
#include "installer/resource.h"
#include "installer/core/setup_flows.h"
#include "installer/core/startup_options.h"
#include "installer/startup/startup_resource_ids.h"

namespace perivox {
namespace {

// Exit code used when packing fails but the system left no error code of its own.
constexpr std::uint32_t kErrorGenFailure = 31;

// An incomplete option set only shows the invalid-parameters box; a failed `Pack` shows a box
// naming the package, the output and the system's code.
std::uint32_t RunPackMode(StartupSystem& system, const CStartupOptions& options) {
    if (!options.m_bPackComplete) {
        system.ShowErrorBox(kPackInvalidParameters);
        return kErrorInvalidParameter;
    }
    std::uint32_t error = 0;
    if (system.Pack(options, &error)) return kErrorSuccess;
    system.ShowErrorBox(PackFailedText(options.m_strMsi, options.m_strOut, error));
    // A build that packs must see the failure even when the code says nothing.
    return error ? error : kErrorGenFailure;
}

// Throws with the installation handle attached, so the failure reaches `RunStartup`'s catch and
// then `ReportFailure` like any other installer error.
void SetInstallProperty(MsiHandle install, const wchar_t* name, const wchar_t* value) {
    const std::uint32_t rc = Msi().SetProperty(install, name, value);
    if (rc != kErrorSuccess) throw CMsiException(rc, install);
}

// One installation, from the open package to the reboot question; raises what ends it early.
class Installation {
public:
    // `options` and `outcome` are held by reference, so both must outlive the object; `silent_` is
    // fixed here for the whole run.
    Installation(StartupSystem& system, const CStartupOptions& options, StartupOutcome& outcome)
        : system_(system), options_(options), outcome_(outcome), silent_(options.m_bSilent) {}

    // Runs after `ReportFailure` when the run failed, because the object lives to the end of
    // `RunStartup`. It unregisters only a handler that really registered, restores the level saved
    // by `HideInstallerUi`, and closes any non-zero handle, even one from a failed open.
    ~Installation() {
        if (handlerRegistered_) system_.UnregisterMessageHandler();
        system_.RestoreInstallerUi();
        if (install_) Msi().CloseHandle(install_);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    void Run() {
        // Without a window the run goes on: extraction is then told of none.
        if (!silent_) unpackWindow_ = system_.StartUnpackWindow();

        const std::wstring logPath = system_.MakeLogPath();
        // The installer writes only into a file of ours, made new at the name.
        if (system_.CreateLogFile(logPath)) system_.EnableInstallerLog(logPath);

        // The out-parameter may already hold a handle when this throws; the destructor closes it.
        std::uint32_t rc = system_.ExtractAndOpenPackage(unpackWindow_, &install_);
        if (rc != kErrorSuccess) throw CMsiException(rc);

        if (!silent_) {
            if (unpackWindow_) system_.ShowUnpackPreparing();
            // The flag is set only after success, so the destructor never unregisters a handler
            // that failed to register.
            rc = system_.RegisterMessageHandler();
            if (rc != kErrorSuccess) throw CMsiException(rc);
            handlerRegistered_ = true;
        }

        CMsiProduct product(install_);
        // Name and title are stored before any later step can throw, so the failure page can show
        // them.
        outcome_.productName = product.GetProductName();
        outcome_.title = FillTextFields(system_.String(IDS_SETUP_TITLE), {outcome_.productName});
        // Target paths and costs exist only after the sequence has run.
        product.RunUiSequence();
        product.Load();
        const int state = product.QueryProductState();
        // The unpack window goes before mode selection shows its pages.
        EndUnpackWindow();

        SetupFlows(outcome_.operation, outcome_.title, silent_, system_.Pages())
            .SelectMode(state, install_, product, options_);
        // Both properties must be set before `ExecuteAction` runs; a failed set throws instead of
        // running the action.
        SetInstallProperty(install_, L"CLIENTUILEVEL", L"0");
        SetInstallProperty(install_, L"EXECUTEACTION", L"INSTALL");
        system_.StartProgress(outcome_.operation, outcome_.title);
        // A failing result is not thrown: it becomes the exit code and picks the finish page's
        // result through `FinishResultOf`.
        const std::uint32_t result = Msi().DoAction(install_, L"ExecuteAction");
        system_.StopProgress(install_);
        outcome_.exitCode = result;
        // A silent run shows no finish page and never asks about a reboot.
        if (silent_) return;

        system_.ShowFinishPage(outcome_.title, outcome_.productName, outcome_.operation, FinishResultOf(result),
                               system_.FinalText());
        // The question comes only when the handler saw a reboot need and the user answered Yes. A
        // failed reboot throws, so `ReportFailure` replaces the exit code with the system error.
        if (system_.RebootWanted() && system_.AskReboot(system_.String(IDS_REBOOT_QUESTION), outcome_.title) &&
            !system_.RebootSystem()) {
            throw CMsiException(Msi().LastSystemError());
        }
    }

    // What the user is told of a failure that ended the run, and its exit code.
    void ReportFailure(std::uint32_t code, const std::wstring& description) {
        EndUnpackWindow();
        outcome_.exitCode = code;
        if (silent_) return;
        if (code == kErrorInstallUserExit) {
            system_.ShowFinishPage(outcome_.title, outcome_.productName, outcome_.operation,
                                   FinishResult::CancelledByUser, std::wstring());
        } else if (code == kErrorInstallFailure) {
            system_.ShowFinishPage(outcome_.title, outcome_.productName, outcome_.operation, FinishResult::Interrupted,
                                   std::wstring());
        } else {
            system_.ShowErrorBox(
                FillTextFields(system_.String(IDS_ERROR_OCCURRED),
                               {std::int64_t{code}, description.empty() ? system_.String(IDS_NONE) : description}));
        }
    }

private:
    // Once: a failure after the window's normal end does not end it again.
    void EndUnpackWindow() {
        if (unpackWindow_) system_.EndUnpackWindow();
        unpackWindow_ = false;
    }

    StartupSystem& system_;
    const CStartupOptions& options_;
    StartupOutcome& outcome_;
    const bool silent_;
    bool unpackWindow_ = false;
    bool handlerRegistered_ = false;
    MsiHandle install_ = 0;
};

}  // namespace

StartupOutcome RunStartup(StartupSystem& system, const CStartupOptions& options) {
    StartupOutcome outcome;
    if (options.m_bPack) {
        outcome.exitCode = RunPackMode(system, options);
        return outcome;
    }
    if (!options.m_bSilent) system.LoadBackground();

    // Set before the run so a failure page has an operation even if mode selection never ran.
    outcome.operation = kOperationInstall;
    // Must precede the `Installation`, whose destructor restores the level saved here.
    system.HideInstallerUi();
    Installation installation(system, options, outcome);
    bool failed = false;
    std::uint32_t failure = kErrorSuccess;
    std::wstring description;
    try {
        installation.Run();
    } catch (const CMsiException& e) {
        failed = true;
        failure = e.m_code;
        description = e.GetDescription();
    } catch (const std::bad_alloc&) {
        // Not the installer's failure, but one that ends the run the same way.
        failed = true;
        // Leaves `description` empty, so the error box shows the `IDS_NONE` text.
        failure = kErrorNotEnoughMemory;
    }
    if (failed) {
        // Reporting can itself run out of memory; then only the exit code is kept, so this path
        // does not throw out of `RunStartup`.
        try {
            installation.ReportFailure(failure, description);
        } catch (const std::bad_alloc&) {
            outcome.exitCode = failure;
        }
    }
    return outcome;
}

}  // namespace perivox
