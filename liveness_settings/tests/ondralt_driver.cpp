// Waits for Ondralt's dialog and prints its screen rectangle ("x y w h"), or closes it with
// Esc: for the screenshot script. ondralt_driver wait|escape
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "liveness_settings/resource.h"
#include "liveness_settings/tests/dialog_driver.h"

namespace {
// Stops the enumeration by returning FALSE at the first visible top-level window of the standard
// dialog class "#32770" whose text is the program's title, handing it back through the HWND that
// `param` points to.
BOOL CALLBACK findAny(HWND window, LPARAM param) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (IsWindowVisible(window) && wcscmp(cls, L"#32770") == 0 &&
        ondralt::test::Text(window) == L"Kestrova WBF Driver") {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}
HWND waitForAny(DWORD timeoutMs) {
    timeoutMs = appfw::test::Patient(timeoutMs);
    const DWORD start = GetTickCount();
    HWND found = nullptr;
    // The unsigned subtraction keeps the elapsed time right across a GetTickCount wrap, and the
    // scan repeats every 50 ms until a window is found or the time is up.
    while (!found && GetTickCount() - start < timeoutMs) {
        EnumWindows(findAny, reinterpret_cast<LPARAM>(&found));
        if (!found) Sleep(50);
    }
    return found;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ondralt_driver wait|escape\n");
        return 2;
    }
    const HWND dialog = waitForAny(20000);
    if (!dialog) {
        std::fprintf(stderr, "ondralt_driver: no dialog\n");
        return 1;
    }
    // Any argument other than "wait" falls through to pressing Esc, and exit code 1 then means
    // WaitGone gave false.
    if (wcscmp(argv[1], L"wait") == 0) {
        Sleep(500);  // let it paint
        RECT r;
        GetWindowRect(dialog, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    ondralt::test::PressEscape(dialog, IDC_MQRV_THRESHOLD);
    return ondralt::test::WaitGone(dialog, 10000) ? 0 : 1;
}
