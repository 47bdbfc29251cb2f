/*
 * Finds and drives dialogs from outside their thread. Enumeration callbacks collect visible
 * "#32770" windows by process or by owner, and polling loops wait for them under timeouts
 * stretched by Patient. Posted or sent messages click buttons, press keys and set text. A message
 * box's icon is identified from screen pixels: Picture gives a 32-bit DIB on a memory DC,
 * IconMatch scores each candidate's opaque pixels against a screen capture, and ShownIcon takes
 * the best score above 0.9.
 */
#include "platform/app_framework/testing/dialog_driver.h"

namespace appfw::test {

namespace {

// "#32770" is the system dialog class. A longer class name is cut off at 15 characters, so it can
// never compare equal.
bool IsVisibleDialog(HWND window) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    return IsWindowVisible(window) && std::wstring(cls) == L"#32770";
}

struct ProcessDialogs {
    DWORD pid;
    std::vector<HWND> found;
};

// Always returns TRUE, so EnumWindows visits every top-level window.
BOOL CALLBACK collectDialog(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<ProcessDialogs*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s->pid && IsVisibleDialog(window)) s->found.push_back(window);
    return TRUE;
}

struct OwnedBox {
    HWND owner;
    HWND found;
};

// Returns FALSE on the first match, which ends the enumeration.
BOOL CALLBACK matchOwnedBox(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<OwnedBox*>(param);
    if (IsVisibleDialog(window) && GetWindow(window, GW_OWNER) == s->owner) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectStatic(HWND window, LPARAM param) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    const std::wstring text = Text(window);
    // Statics with no text, such as the icon static, are skipped, so the join has no empty parts.
    if (_wcsicmp(cls, L"Static") == 0 && !text.empty()) {
        auto* all = reinterpret_cast<std::wstring*>(param);
        if (!all->empty()) *all += L"|";
        *all += text;
    }
    return TRUE;
}

// A top-down 32-bit picture of w x h pixels on a memory DC of its own.
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        // The negative height makes the DIB top-down: pixel i lies at row i / w and column i % w
        // from the top-left, the same layout as the screen capture.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<const DWORD*>(bits);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    HDC dc() const { return dc_; }
    // Only the low 24 colour bits are returned; the top byte is masked off.
    DWORD at(int i) const { return bits_[i] & 0xFFFFFF; }
    void fill(COLORREF colour) {
        const HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, w_, h_};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    const DWORD* bits_ = nullptr;
};

// True when each of the three low bytes differs by at most 8. For example, 0x102030 and 0x182838
// are near, while 0x102030 and 0x192030 are not, since 0x19 - 0x10 = 9.
bool Near(DWORD a, DWORD b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

// The share of the candidate's opaque pixels that the screen shows, drawn at the static's size.
double IconMatch(const Picture& screen, HICON candidate, int w, int h) {
    // Drawing on black and on white reveals opacity: a pixel that comes out the same on both is
    // fully covered by the icon, while any blend with the background differs.
    Picture onBlack(w, h), onWhite(w, h);
    onBlack.fill(RGB(0, 0, 0));
    onWhite.fill(RGB(255, 255, 255));
    DrawIconEx(onBlack.dc(), 0, 0, candidate, w, h, 0, nullptr, DI_NORMAL);
    DrawIconEx(onWhite.dc(), 0, 0, candidate, w, h, 0, nullptr, DI_NORMAL);
    int opaque = 0, same = 0;
    for (int i = 0; i < w * h; ++i) {
        if (onBlack.at(i) != onWhite.at(i)) continue;
        ++opaque;
        if (Near(onBlack.at(i), screen.at(i))) ++same;
    }
    // A candidate with no opaque pixel scores 0 and so never passes the threshold.
    return opaque ? static_cast<double>(same) / opaque : 0.0;
}

}  // namespace

DWORD Patient(DWORD ms) {
    wchar_t text[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"KESTROVA_TIME_FACTOR", text, 8);
    DWORD factor = 0;
    // The loop runs only for values of up to 7 characters. A longer one, or any non-digit, leaves
    // factor 0, and an unset variable gives length 0; all of these fall back to 1 below.
    for (DWORD i = 0; i < length && length < 8; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            factor = 0;
            break;
        }
        factor = factor * 10 + (text[i] - L'0');
    }
    if (factor < 1 || factor > 100) factor = 1;
    // Capped at MAXDWORD - 1 instead of wrapping, so a stretched wait never equals INFINITE. For
    // example, 300 ms with factor 4 gives 1200.
    return ms > MAXDWORD / factor ? MAXDWORD - 1 : ms * factor;
}

int ShownIcon(HWND iconStatic, const std::vector<HICON>& candidates, DWORD timeoutMs) {
    timeoutMs = Patient(timeoutMs);
    // Unsigned subtraction keeps the elapsed time right across GetTickCount's wraparound.
    const DWORD start = GetTickCount();
    for (;;) {
        RECT r{};
        // A hidden or empty static is not captured; the loop just waits and tries again.
        if (iconStatic && IsWindowVisible(iconStatic) && GetWindowRect(iconStatic, &r) && r.right > r.left &&
            r.bottom > r.top) {
            const int w = r.right - r.left, h = r.bottom - r.top;
            Picture screen(w, h);
            const HDC desktop = GetDC(nullptr);
            // The static's rectangle is copied from the screen, so any window covering it spoils
            // the match.
            BitBlt(screen.dc(), 0, 0, w, h, desktop, r.left, r.top, SRCCOPY);
            ReleaseDC(nullptr, desktop);
            int best = -1;
            // A candidate must beat the best score so far strictly; on a tie, the earlier
            // candidate keeps it.
            double bestMatch = 0.9;  // a few pixels may differ in how the edges are blended
            for (size_t i = 0; i < candidates.size(); ++i) {
                const double m = IconMatch(screen, candidates[i], w, h);
                if (m > bestMatch) {
                    bestMatch = m;
                    best = static_cast<int>(i);
                }
            }
            if (best >= 0) return best;
        }
        // Checked only after a full attempt, so at least one capture is tried even with a zero
        // timeout.
        if (GetTickCount() - start > timeoutMs) return -1;
        Sleep(50);
    }
}

LPCWSTR BoxIcon(HWND box, DWORD timeoutMs) {
    const LPCWSTR kinds[] = {IDI_ERROR, IDI_INFORMATION, IDI_WARNING, IDI_QUESTION};
    std::vector<HICON> icons;
    for (LPCWSTR kind : kinds) icons.push_back(LoadIconW(nullptr, kind));
    // The system box's icon static.
    const int shown = ShownIcon(GetDlgItem(box, 1088), icons, timeoutMs);
    return shown < 0 ? nullptr : kinds[shown];
}

std::vector<HWND> Dialogs(DWORD pid) {
    ProcessDialogs s{pid, {}};
    EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitForDialog(DWORD pid, const std::wstring& caption, HWND except, DWORD timeoutMs) {
    timeoutMs = Patient(timeoutMs);
    const DWORD start = GetTickCount();
    for (;;) {
        // The dialogs are enumerated again on every 10 ms poll, so one that appears later is
        // found.
        for (HWND dialog : Dialogs(pid)) {
            if (dialog != except && Text(dialog) == caption) return dialog;
        }
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(10);
    }
}

HWND WaitForOwnedBox(HWND owner, DWORD timeoutMs) {
    timeoutMs = Patient(timeoutMs);
    // Only the owner thread's windows are searched, since EnumThreadWindows lists a single thread.
    const DWORD thread = GetWindowThreadProcessId(owner, nullptr);
    const DWORD start = GetTickCount();
    for (;;) {
        OwnedBox s{owner, nullptr};
        EnumThreadWindows(thread, matchOwnedBox, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(10);
    }
}

// The system box's text static 0xFFFF and icon static 1088 (pages may have statics of id -1).
bool IsMessageBox(HWND dialog) { return GetDlgItem(dialog, 0xFFFF) && GetDlgItem(dialog, 1088); }

bool WaitGone(HWND window, DWORD timeoutMs) {
    timeoutMs = Patient(timeoutMs);
    const DWORD start = GetTickCount();
    // A window that still exists but is hidden counts as gone.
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

// Posted, not sent, so the caller is not held up by a modal loop that the click starts.
void Click(HWND dialog, int buttonId) { PostMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0); }

void PressKey(HWND dialog, int focusedId, UINT key) {
    const HWND control = GetDlgItem(dialog, focusedId);
    // The lParam values give a repeat count of 1 and a scan code of 1; the key-up also sets the
    // previous-state and transition bits.
    PostMessageW(control, WM_KEYDOWN, key, 0x00010001);
    PostMessageW(control, WM_KEYUP, key, 0xC0010001);
}

void TypeText(HWND dialog, int editId, const std::wstring& text) {
    // Sent, not posted, so the new text is in place when the call returns.
    SendMessageW(GetDlgItem(dialog, editId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace appfw::test
