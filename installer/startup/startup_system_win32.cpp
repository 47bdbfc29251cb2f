/*
 * Implements the start-up system on Win32 by forwarding each call to msi.dll, the application
 * object, the unpack window thread, the message handler, the held log file or a dialog. Members
 * carry state between calls. The saved UI level links the hide and restore calls, and the handler
 * links registration, progress and the final text and reboot queries. The window thread links the
 * unpack window calls with extraction, which reports to it when present.
 */
#include "installer/startup/startup_system_win32.h"

#include <msiquery.h>

#include "installer/package/finish_dlg.h"
#include "installer/startup/pack_mode_win32.h"
#include "installer/package/package_extraction_win32.h"
#include "installer/startup/perivox_app.h"
#include "installer/look/png_resource_bitmap.h"
#include "installer/package/reboot_win32.h"
#include "platform/app_framework/app_framework.h"

namespace perivox {

// `GetLastError` is read straight after `PackPackage`, so `error` is whatever the last failing
// system call left, possibly zero.
bool WindowsStartupSystem::Pack(const CStartupOptions& options, std::uint32_t* error) {
    if (PackPackage(options)) return true;
    *error = GetLastError();
    return false;
}

void WindowsStartupSystem::LoadBackground() {
    app_.m_bmpBackground.Attach(LoadPngResourceBitmap());
    // Width and height are set only when a picture loaded and `GetObjectW` could read it;
    // otherwise the app's previous values stay.
    BITMAP bitmap{};
    if (app_.m_bmpBackground.GetSafeHandle() &&
        GetObjectW(app_.m_bmpBackground.GetSafeHandle(), sizeof bitmap, &bitmap)) {
        app_.m_nBackgroundWidth = bitmap.bmWidth;
        app_.m_nBackgroundHeight = bitmap.bmHeight;
    }
    // The white brush is attached whether or not the picture loaded.
    app_.m_brBackground.Attach(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), true);
}

// `MsiSetInternalUI` returns the previous level, saved so that `RestoreInstallerUi` can put it
// back. If the hide never ran, the saved `INSTALLUILEVEL_NOCHANGE` makes the restore change
// nothing.
void WindowsStartupSystem::HideInstallerUi() { previousUiLevel_ = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr); }

void WindowsStartupSystem::RestoreInstallerUi() { MsiSetInternalUI(previousUiLevel_, nullptr); }

bool WindowsStartupSystem::StartUnpackWindow() { return thread_.StartWindowThread(); }

// `SendMessageW` waits until the window thread has handled the mode switch.
void WindowsStartupSystem::ShowUnpackPreparing() { SendMessageW(thread_.DialogWindow(), WM_UNPACK_MODE, 2, 0); }

void WindowsStartupSystem::EndUnpackWindow() { thread_.StopWindowThread(); }

std::wstring WindowsStartupSystem::MakeLogPath() { return CPerivoxApp::MakeLogPath(); }

bool WindowsStartupSystem::CreateLogFile(const std::wstring& path) { return log_.Create(path) == ERROR_SUCCESS; }

void WindowsStartupSystem::EnableInstallerLog(const std::wstring& path) {
    // The return value of `MsiEnableLogW` is ignored, so logging can silently stay off.
    MsiEnableLogW(INSTALLLOGMODE_VERBOSE | INSTALLLOGMODE_PROPERTYDUMP, path.c_str(), 0);
}

std::uint32_t WindowsStartupSystem::ExtractAndOpenPackage(bool withUnpackWindow, MsiHandle* install) {
    // Writers stay out of the package file until the installer has opened it.
    const ExtractedPackage package = CPerivoxApp::ExtractPackage(withUnpackWindow ? &thread_ : nullptr);
    MSIHANDLE handle = 0;
    // The extracted package object lives until the return, past the open. The handle is copied out
    // even when `rc` reports a failure.
    const UINT rc = MsiOpenPackageW(package.Path().c_str(), &handle);
    *install = handle;
    return rc;
}

std::uint32_t WindowsStartupSystem::RegisterMessageHandler() {
    // The handler's address goes to msi.dll as the callback context, so `handler_` must stay alive
    // and in place while registered.
    return MsiSetExternalUIRecord(InstallUIHandlerProc, kInstallUIMessageFilter, &handler_, nullptr);
}

// Null callback and zero filter remove the external handler.
void WindowsStartupSystem::UnregisterMessageHandler() { MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr); }

void WindowsStartupSystem::StartProgress(std::int32_t operation, const std::wstring& title) {
    handler_.Start(operation, title);
}

void WindowsStartupSystem::StopProgress(MsiHandle install) { handler_.Stop(install); }

void WindowsStartupSystem::ShowFinishPage(const std::wstring& title, const std::wstring& productName,
                                          std::int32_t operation, FinishResult result, const std::wstring& finalText) {
    CFinishDlg(title, productName, operation, result, finalText, nullptr).DoModal();
}

void WindowsStartupSystem::ShowErrorBox(const std::wstring& text) { appfw::AfxMessageBox(text.c_str(), MB_ICONERROR); }

bool WindowsStartupSystem::AskReboot(const std::wstring& question, const std::wstring& title) {
    // Only Yes returns true; closing the box counts as No.
    return MessageBoxW(nullptr, question.c_str(), title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool WindowsStartupSystem::RebootSystem() { return perivox::RebootSystem(); }

std::wstring WindowsStartupSystem::String(unsigned id) { return appfw::LoadResourceString(id); }

}  // namespace perivox
