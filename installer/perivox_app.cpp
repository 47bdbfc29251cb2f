/*
 * Runs the whole setup program from the framework's InitInstance and records the outcome in
 * m_nExitCode. Pack mode builds a package from the command line and stops there. Otherwise it
 * starts the unpack window thread, opens a log, extracts and opens the package, and registers the
 * install UI handler. It then reads the product, lets the wizard flows pick the operation, runs
 * ExecuteAction and shows the finish dialog. Failures thrown as CMsiException or bad_alloc become
 * an exit code and, unless silent, a dialog or message box. The handler, the internal UI level and
 * the package handle are then restored or released in that order.
 */
#include "installer/perivox_app.h"

#include <commctrl.h>
#include <objbase.h>

#include <msi.h>
#include <msiquery.h>

#include <exception>
#include <new>

#include "installer/finish_dlg.h"
#include "installer/install_ui_handler.h"
#include "installer/log_file_win32.h"
#include "installer/look_resource_ids.h"
#include "installer/look_text.h"
#include "installer/msi_api_win32.h"
#include "installer/msi_exception.h"
#include "installer/msi_product.h"
#include "installer/pack_mode_win32.h"
#include "installer/package_extraction_win32.h"
#include "installer/page_look.h"
#include "installer/png_resource_bitmap.h"
#include "installer/reboot_win32.h"
#include "installer/resource.h"
#include "installer/setup_flows.h"
#include "installer/startup_options.h"
#include "installer/startup_resource_ids.h"
#include "installer/unpack_progress.h"
#include "installer/wizard_pages.h"
#include "support/library_load_win32.h"

using namespace appfw;

// Routes the help command to the framework's own handler; no other command is mapped.
BEGIN_MESSAGE_MAP(CPerivoxApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name: the framework takes the program's file name.
CPerivoxApp::CPerivoxApp() : CWinApp(nullptr) {}

// The one application object the framework requires; ApplicationBackground reads its background
// members.
CPerivoxApp theApp;

namespace {

// The MSI API object handed to the perivox code through SetMsi; it lives for the whole process.
perivox::WindowsMsiApi g_msi;

// Handed out as the pages' background source. In a silent run nothing is attached, so these are
// the members as they stood before InitInstance.
perivox::PageBackground ApplicationBackground() {
    return {theApp.m_bmpBackground.GetSafeHandle(), theApp.m_nBackgroundWidth, theApp.m_nBackgroundHeight,
            theApp.m_brBackground.GetSafeHandle()};
}

// Any failure becomes a CMsiException carrying the install handle, so the caller's catch handles
// it like every other installer error.
void SetInstallProperty(MSIHANDLE install, const wchar_t* name, const wchar_t* value) {
    const UINT rc = MsiSetPropertyW(install, name, value);
    if (rc != ERROR_SUCCESS) throw perivox::CMsiException(rc, install);
}

}  // namespace

// Delegates to the free function of the same name.
std::wstring CPerivoxApp::MakeLogPath() { return perivox::MakeLogPath(); }

// Delegates to the free function; a null thread means extraction reports to no window.
perivox::ExtractedPackage CPerivoxApp::ExtractPackage(CProgressThread* thread) { return perivox::ExtractPackage(thread); }

BOOL CPerivoxApp::InitInstance() {
    // The common control classes are registered before any wizard page or progress window is
    // created.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&classes);
    CoInitialize(nullptr);
    CWinApp::InitInstance();
    // The licence page's rich edit 2.0; the framework has no ActiveX controls to contain.
    support::LoadSystemLibrary(L"riched20.dll");
    // Both hooks are set before any page or installer call needs them.
    perivox::SetMsi(&g_msi);
    perivox::SetPageBackgroundSource(&ApplicationBackground);

    perivox::CStartupOptions options;
    // The parsed options drive every later branch: pack mode, silence and the wizard's choices.
    options.Parse(perivox::ApplicationCommandLine(GetCommandLineW()).c_str());
    if (options.m_bPack) {
        if (!options.m_bPackComplete) {
            AfxMessageBox(perivox::kPackInvalidParameters, MB_ICONERROR);
            m_nExitCode = ERROR_INVALID_PARAMETER;
        } else if (!perivox::PackPackage(options)) {
            // Read straight after PackPackage, before the message box can overwrite the thread's
            // last error.
            const DWORD error = GetLastError();
            AfxMessageBox(perivox::PackFailedText(options.m_strMsi, options.m_strOut, error).c_str(), MB_ICONERROR);
            // A build that packs must see the failure even when the code says nothing.
            m_nExitCode = error ? error : ERROR_GEN_FAILURE;
        }
        // Pack mode never opens or installs anything.
        return FALSE;
    }
    m_bSilent = options.m_bSilent;

    if (!m_bSilent) {
        // A failed load or GetObjectW leaves width and height as they were; the handle check stops
        // GetObjectW seeing a null bitmap.
        m_bmpBackground.Attach(perivox::LoadPngResourceBitmap());
        BITMAP bitmap{};
        if (m_bmpBackground.GetSafeHandle() && GetObjectW(m_bmpBackground.GetSafeHandle(), sizeof bitmap, &bitmap)) {
            m_nBackgroundWidth = bitmap.bmWidth;
            m_nBackgroundHeight = bitmap.bmHeight;
        }
        m_brBackground.Attach(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), true);
    }

    perivox::CInstallUIHandler handler;
    // The previous level is kept so that the cleanup after the try can restore it.
    const INSTALLUILEVEL previousLevel = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    // Zero means not opened; only a nonzero handle is closed at the end.
    MSIHANDLE install = 0;
    m_nOperation = perivox::kOperationInstall;
    CProgressThread thread;
    // These flags tell the cleanup and endUnpackWindow what was actually set up, since a throw can
    // come at any step.
    bool handlerRegistered = false;
    bool threadStarted = false;
    // Declared at function scope, so the log file stays held until after the package handle is
    // closed.
    perivox::HeldLogFile log;
    // Ends the unpack window when it runs; harmless once it has ended.
    auto endUnpackWindow = [&] {
        if (threadStarted) thread.StopWindowThread();
    };
    auto showFinish = [&](perivox::FinishResult result, const std::wstring& finalText) {
        CFinishDlg(m_strTitle, m_strProductName, m_nOperation, result, finalText, nullptr).DoModal();
    };

    try {
        // Without a window the run goes on: extraction is then told of no thread.
        if (!m_bSilent) threadStarted = thread.StartWindowThread();

        const std::wstring logPath = MakeLogPath();
        // The installer writes only into a file of ours, made new at the name.
        if (log.Create(logPath) == ERROR_SUCCESS) {
            // Only reached when Create succeeded; otherwise the run goes on with no installer log.
            MsiEnableLogW(INSTALLLOGMODE_VERBOSE | INSTALLLOGMODE_PROPERTYDUMP, logPath.c_str(), 0);
        }

        UINT rc = ERROR_SUCCESS;
        {
            // Writers stay out of the package file until the installer has opened it.
            const perivox::ExtractedPackage package = ExtractPackage(threadStarted ? &thread : nullptr);
            // The package object is destroyed at the closing brace, after the open has returned. A
            // failed open throws without a handle, since none exists.
            rc = MsiOpenPackageW(package.Path().c_str(), &install);
        }
        if (rc != ERROR_SUCCESS) throw perivox::CMsiException(rc);

        if (!m_bSilent) {
            // SendMessageW waits for the window thread to handle the message, so the window has
            // changed before the handler is registered.
            if (threadStarted) SendMessageW(thread.DialogWindow(), WM_UNPACK_MODE, 2, 0);
            // The handler's address is the callback context; handlerRegistered makes the cleanup
            // unregister it even after a throw.
            rc = MsiSetExternalUIRecord(perivox::InstallUIHandlerProc, perivox::kInstallUIMessageFilter, &handler, nullptr);
            if (rc != ERROR_SUCCESS) throw perivox::CMsiException(rc);
            handlerRegistered = true;
        }

        {
            // The product wrapper is scoped so that it ends before the exception handlers and the
            // cleanup run.
            perivox::CMsiProduct product(install);
            m_strProductName = product.GetProductName();
            m_strTitle = perivox::FillTextFields(LoadResourceString(IDS_SETUP_TITLE), {m_strProductName});
            // Target paths and costs exist only after the sequence has run.
            product.RunUiSequence();
            product.Load();
            const int state = product.QueryProductState();
            // The unpack window is closed before SelectMode brings up any wizard page.
            endUnpackWindow();

            perivox::DialogWizardPages pages;
            SelectMode(state, install, product, options, pages);
            // Both properties are set just before ExecuteAction, after the wizard has chosen the
            // operation.
            SetInstallProperty(install, L"CLIENTUILEVEL", L"0");
            SetInstallProperty(install, L"EXECUTEACTION", L"INSTALL");
            handler.Start(m_nOperation, m_strTitle);
            // The handler brackets the action, and the action's return code becomes the exit code
            // as it is.
            const UINT result = MsiDoActionW(install, L"ExecuteAction");
            handler.Stop(install);
            m_nExitCode = result;

            if (!m_bSilent) {
                showFinish(perivox::FinishResultOf(result), handler.m_finalText);
                // A failed reboot request throws with the system's error and so reaches the catch
                // below. This happens after the finish dialog has already been shown.
                if (handler.m_rebootNeeded || handler.m_rebootScheduled) {
                    const std::wstring question = LoadResourceString(IDS_REBOOT_QUESTION);
                    if (MessageBoxW(nullptr, question.c_str(), m_strTitle.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES &&
                        !perivox::RebootSystem()) {
                        throw perivox::CMsiException(GetLastError());
                    }
                }
            }
        }
    } catch (const perivox::CMsiException& e) {
        endUnpackWindow();
        m_nExitCode = e.m_code;
        if (!m_bSilent) {
            // A user exit and an install failure each get the finish dialog; every other code gets
            // a message box with the code and its description.
            if (e.m_code == ERROR_INSTALL_USEREXIT) {
                showFinish(perivox::FinishResult::CancelledByUser, std::wstring());
            } else if (e.m_code == ERROR_INSTALL_FAILURE) {
                showFinish(perivox::FinishResult::Interrupted, std::wstring());
            } else {
                // An exception without description text shows the IDS_NONE string instead of an
                // empty field.
                const std::wstring description = e.GetDescription().empty() ? LoadResourceString(IDS_NONE) : e.GetDescription();
                AfxMessageBox(perivox::FillTextFields(LoadResourceString(IDS_ERROR_OCCURRED),
                                                      {std::int64_t{e.m_code}, description})
                                  .c_str(),
                              MB_ICONERROR);
            }
        }
    } catch (const std::bad_alloc&) {
        // Not the installer's failure, but one that ends the run the same way.
        endUnpackWindow();
        // The exit code says out of memory even though no installer call failed.
        m_nExitCode = ERROR_NOT_ENOUGH_MEMORY;
        if (!m_bSilent) {
            AfxMessageBox(perivox::FillTextFields(LoadResourceString(IDS_ERROR_OCCURRED),
                                                  {std::int64_t{ERROR_NOT_ENOUGH_MEMORY}, LoadResourceString(IDS_NONE)})
                              .c_str(),
                          MB_ICONERROR);
        }
    }

    // Undone in reverse order of setup: the handler first, then the UI level, then the handle.
    if (handlerRegistered) MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    MsiSetInternalUI(previousLevel, nullptr);
    if (install) MsiCloseHandle(install);
    // Always FALSE, so the framework never enters a message loop; the result is in m_nExitCode.
    return FALSE;
}

// A temporary SetupFlows is built over the app's operation, title, silent flag and the caller's
// pages, and does the mode selection.
void CPerivoxApp::SelectMode(int productState, perivox::MsiHandle install, perivox::CMsiProduct& product,
                             const perivox::CStartupOptions& options, perivox::WizardPages& pages) {
    perivox::SetupFlows(m_nOperation, m_strTitle, m_bSilent, pages).SelectMode(productState, install, product, options);
}
