// Runs the program as a child process and answers its windows from the test: every visible
// dialog of the child is handed to the test's answer until the child ends.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace perivox::test {

struct ChildRun {
    bool started = false;
    DWORD startError = 0;  // CreateProcessW's, when it was not started
    bool ended = false;    // false: not started, or still running at the time limit (then ended by force)
    DWORD exitCode = 0;
    std::vector<std::wstring> boxTexts;  // the text of every message box answered, in order
};

// Called for each visible dialog of the child; true when it did something to the window (it
// is not offered again until it changes).
using WindowAnswer = std::function<bool(HWND dialog)>;

std::wstring WindowText(HWND window);
std::wstring DialogItemText(HWND dialog, int id);

// `line` is the whole command line. Message boxes that the answer leaves are answered with
// IDOK (IDNO when they have no OK) and their texts kept.
ChildRun RunChild(const std::wstring& line, const WindowAnswer& answer = {}, DWORD limitMs = 60000);

}  // namespace perivox::test
