/*
 * Starts a command line as a child process and polls it until it exits or the time limit passes.
 * Each of the child's dialogs is offered to the test's answer, and any message box the answer
 * leaves is closed and its text kept. Dialogs are remembered by handle and text, so each is acted
 * on once per caption and first text. A child still running at the limit is terminated, and its
 * exit code is read either way.
 */
#include "installer/startup/tests/startup_test_driver.h"

#include <set>

#include "platform/app_framework/testing/dialog_driver.h"

namespace perivox::test {

// Text past 4095 characters is cut off, and a window without text gives an empty string.
std::wstring WindowText(HWND window) {
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, 4096);
    return text;
}

std::wstring DialogItemText(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? WindowText(item) : std::wstring();
}

ChildRun RunChild(const std::wstring& line, const WindowAnswer& answer, DWORD limitMs) {
    ChildRun run;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line buffer, so it is given a writable copy
    // instead of the caller's string.
    std::wstring command = line;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        run.startError = GetLastError();
        return run;
    }
    run.started = true;
    std::set<std::pair<HWND, std::wstring>> handled;
    const ULONGLONG end = GetTickCount64() + appfw::test::Patient(limitMs);
    while (GetTickCount64() < end) {
        // Each pass waits up to 100 ms for the child, which also paces how often its dialogs are
        // polled.
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) {
            run.ended = true;
            break;
        }
        for (HWND dialog : appfw::test::Dialogs(pi.dwProcessId)) {
            // A window is offered again once its caption or first text changed.
            const auto key = std::make_pair(dialog, WindowText(dialog) + L"|" + DialogItemText(dialog, 0xFFFF));
            if (handled.count(key)) continue;
            if (answer && answer(dialog)) {
                handled.insert(key);
                continue;
            }
            if (appfw::test::IsMessageBox(dialog)) {
                run.boxTexts.push_back(DialogItemText(dialog, 0xFFFF));
                // The choice tries OK first, then No, then Cancel, so a Yes/No box is answered No.
                const int button = GetDlgItem(dialog, IDOK) ? IDOK : GetDlgItem(dialog, IDNO) ? IDNO : IDCANCEL;
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                handled.insert(key);
            }
        }
    }
    if (!run.ended) {
        // Exit code 99 marks the forced end, and the wait lets the termination finish before the
        // exit code is read.
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, appfw::test::Patient(5000));
    }
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return run;
}

}  // namespace perivox::test
