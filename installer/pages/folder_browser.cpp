/*
 * Runs one shell folder browse for a caller that fills m_bi and the start folder first. The
 * constructor points the browse record back at this object, and DoModal clears the last result and
 * runs the browser. The static callback gets the object through lParam and, once the browser is
 * ready, selects and optionally expands the start folder. The chosen item list stays owned here
 * until FreeResult or the destructor releases it.
 */
#include "installer/pages/folder_browser.h"

CFolderBrowser::CFolderBrowser() {
    // The callback reaches this object through lParam, so the object must outlive the modal
    // browse; copying is deleted in the class for the same reason.
    m_bi.pszDisplayName = m_displayName;
    m_bi.lpfn = BrowseCallback;
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
}

CFolderBrowser::~CFolderBrowser() { FreeResult(); }

void CFolderBrowser::FreeResult() {
    if (m_result) CoTaskMemFree(m_result);
    m_result = nullptr;
}

INT_PTR CFolderBrowser::DoModal(HWND fallbackOwner) {
    if (!m_bi.hwndOwner) m_bi.hwndOwner = fallbackOwner;
    m_displayName[0] = L'\0';
    m_path[0] = L'\0';
    // An item list left from an earlier browse is released first, so a second DoModal does not
    // leak it.
    FreeResult();
    m_result = SHBrowseForFolderW(&m_bi);
    if (!m_result) return IDCANCEL;
    // With BIF_RETURNONLYFSDIRS, a pick that has no file-system path counts as a cancel, so an
    // IDOK with that flag always comes with m_path filled.
    if ((m_bi.ulFlags & BIF_RETURNONLYFSDIRS) && !SHGetPathFromIDListW(m_result, m_path)) return IDCANCEL;
    return IDOK;
}

int CALLBACK CFolderBrowser::BrowseCallback(HWND browser, UINT message, LPARAM param, LPARAM object) {
    (void)param;
    auto* self = reinterpret_cast<CFolderBrowser*>(object);
    // m_browseWindow holds the browser's window only while a callback runs: the outermost call
    // records it and clears it on leaving, and a nested call leaves it alone.
    const bool held = self->m_browseWindow == nullptr;
    if (held) self->m_browseWindow = browser;
    int result = 0;
    if (message == BFFM_INITIALIZED) {
        if (self->m_initialList) {
            // FALSE marks lParam as an item list and TRUE as a path string; the list is tried
            // before the path.
            SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(self->m_initialList));
        } else if (self->m_initialPath) {
            SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->m_initialPath));
        }
        // Expansion is asked for only when m_expand is set and the new dialog style is on.
        if (self->m_expand && (self->m_bi.ulFlags & BIF_NEWDIALOGSTYLE)) {
            if (self->m_initialList) {
                SendMessageW(browser, BFFM_SETEXPANDED, FALSE, reinterpret_cast<LPARAM>(self->m_initialList));
            } else if (self->m_initialPath) {
                SendMessageW(browser, BFFM_SETEXPANDED, TRUE, reinterpret_cast<LPARAM>(self->m_initialPath));
            }
        }
    } else if (message == BFFM_VALIDATEFAILEDW) {
        result = 1;  // keeps the browser open
    }
    if (held) self->m_browseWindow = nullptr;
    return result;
}
