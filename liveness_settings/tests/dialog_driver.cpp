#include "liveness_settings/tests/dialog_driver.h"

namespace ondralt::driver {

namespace {
struct Search {
    DWORD pid;
    const wchar_t* caption;
    HWND except;
    HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (pid == s->pid && window != s->except && IsWindowVisible(window) && std::wstring(cls) == L"#32770" &&
        Text(window) == s->caption) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectStatic(HWND window, LPARAM param) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    const std::wstring text = Text(window);
    if (_wcsicmp(cls, L"Static") == 0 && !text.empty()) {
        auto* all = reinterpret_cast<std::wstring*>(param);
        if (!all->empty()) *all += L"|";
        *all += text;
    }
    return TRUE;
}
}  // namespace

HWND WaitForDialog(DWORD pid, const wchar_t* caption, HWND except, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        Search s{pid, caption, except, nullptr};
        EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(20);
    }
}

bool WaitGone(HWND window, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

std::wstring Text(HWND window) {
    wchar_t text[512] = {};
    // WM_GETTEXT reaches the other process's control; GetWindowTextW would not read its text.
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

std::wstring BoxText(HWND box) {
    std::wstring all;
    EnumChildWindows(box, collectStatic, reinterpret_cast<LPARAM>(&all));
    return all;
}

std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t text[256] = {};
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 255) SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

void PickComboEntry(HWND dialog, int comboId, int index) {
    const HWND combo = GetDlgItem(dialog, comboId);
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void TypeText(HWND dialog, int editId, const wchar_t* text) {
    SendMessageW(GetDlgItem(dialog, editId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void Click(HWND dialog, int buttonId) { PostMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0); }

void PressEscape(HWND dialog, int focusedControlId) {
    const HWND control = GetDlgItem(dialog, focusedControlId);
    PostMessageW(control, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(control, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

}  // namespace ondralt::driver
