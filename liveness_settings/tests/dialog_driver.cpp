/*
 * Helpers that read and act on another process's dialog through window messages. ComboItems reads
 * a list's texts, PickComboEntry selects an entry as a user would, and FocusOf with WaitForFocus
 * polls which control of the dialog's thread has the focus.
 */
#include "liveness_settings/tests/dialog_driver.h"

namespace ondralt::test {

std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t text[256] = {};
        // An entry of 255 or more characters is added as an empty string, since the buffer holds
        // 255 characters plus the terminator.
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 255)
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

void PickComboEntry(HWND dialog, int comboId, int index) {
    const HWND combo = GetDlgItem(dialog, comboId);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification the dialog expects is posted next.
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void PressEscape(HWND dialog, int focusedControlId) { appfw::test::PressKey(dialog, focusedControlId, VK_ESCAPE); }

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Returns the focus of the window's thread, not of the window; null when the call fails.
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

HWND WaitForFocus(HWND dialog, HWND expected, DWORD timeoutMs) {
    timeoutMs = appfw::test::Patient(timeoutMs);
    const DWORD start = GetTickCount();
    HWND focus = FocusOf(dialog);
    // The unsigned subtraction stays correct when the tick count wraps around.
    while (focus != expected && GetTickCount() - start <= timeoutMs) {
        if (GetForegroundWindow() == GetDesktopWindow()) SetForegroundWindow(dialog);
        Sleep(20);
        focus = FocusOf(dialog);
    }
    return focus;
}

}  // namespace ondralt::test
