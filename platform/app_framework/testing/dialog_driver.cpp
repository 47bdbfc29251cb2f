#include "platform/app_framework/testing/dialog_driver.h"

namespace appfw::driver {

namespace {

struct Search {
    DWORD pid;
    const std::wstring* caption;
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
        Text(window) == *s->caption) {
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

HWND WaitForDialog(DWORD pid, const std::wstring& caption, HWND except, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        Search s{pid, &caption, except, nullptr};
        EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(10);
    }
}

bool WaitGone(HWND window, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

std::wstring Text(HWND window) {
    wchar_t text[1024] = {};
    // WM_GETTEXT reaches another process's control too; GetWindowTextW would not read its text.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

std::wstring BoxText(HWND box) {
    std::wstring all;
    EnumChildWindows(box, collectStatic, reinterpret_cast<LPARAM>(&all));
    return all;
}

void Click(HWND dialog, int buttonId) { PostMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0); }

void PressKey(HWND dialog, int focusedId, UINT key) {
    const HWND control = GetDlgItem(dialog, focusedId);
    PostMessageW(control, WM_KEYDOWN, key, 0x00010001);
    PostMessageW(control, WM_KEYUP, key, 0xC0010001);
}

void TypeText(HWND dialog, int editId, const std::wstring& text) {
    SendMessageW(GetDlgItem(dialog, editId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace appfw::driver
