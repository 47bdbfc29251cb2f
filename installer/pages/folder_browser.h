// One browse of the shell's folder browser, started at a folder, with its chosen folder's path.
#pragma once

#include <windows.h>
#include <shlobj.h>

class CFolderBrowser {
public:
    CFolderBrowser();
    ~CFolderBrowser();
    CFolderBrowser(const CFolderBrowser&) = delete;
    CFolderBrowser& operator=(const CFolderBrowser&) = delete;

    // IDOK when a folder was chosen (and, with BIF_RETURNONLYFSDIRS, its path found), else
    // IDCANCEL. Without an owner in the record, `fallbackOwner` owns the browser.
    INT_PTR DoModal(HWND fallbackOwner);
    static int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM param, LPARAM object);

    BROWSEINFOW m_bi{};
    const wchar_t* m_initialPath = nullptr;
    PCIDLIST_ABSOLUTE m_initialList = nullptr;  // wins over the path
    bool m_expand = false;
    wchar_t m_displayName[MAX_PATH] = {};
    wchar_t m_path[MAX_PATH] = {};
    PIDLIST_ABSOLUTE m_result = nullptr;
    HWND m_browseWindow = nullptr;

    void FreeResult();
};
