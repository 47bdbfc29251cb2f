// Drives dialogs as a user would, by window messages and the ids of the controls only: from a
// second thread of the program's own process, or from another process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace appfw::test {

// A wait of `ms`, as long as it needs to be where the programs run natively, times the whole
// number in KESTROVA_TIME_FACTOR (set where they run under emulation; 1 when unset or not a
// number from 1 to 100). Every wait for a window or a program below is stretched by it.
DWORD Patient(DWORD ms);

// The visible top-level dialogs of process `pid`, message boxes among them.
std::vector<HWND> Dialogs(DWORD pid);
// A visible top-level dialog of process `pid` with `caption`, other than `except`; null when
// none came within `timeoutMs`.
HWND WaitForDialog(DWORD pid, const std::wstring& caption, HWND except, DWORD timeoutMs);
// The visible dialog that `owner` opened over itself (a message box, a question), searched
// among the windows of `owner`'s thread; null when none came within `timeoutMs`.
HWND WaitForOwnedBox(HWND owner, DWORD timeoutMs);
// Whether `dialog` is a system message box.
bool IsMessageBox(HWND dialog);
bool WaitGone(HWND window, DWORD timeoutMs);

std::wstring Text(HWND window);
// The static texts of a message box, joined by "|".
std::wstring BoxText(HWND box);

// Which of `candidates` the icon static `iconStatic` shows, read from the screen (another
// process's icon handle cannot be drawn from here): its index, or -1 when none has come there
// within `timeoutMs`. Only the pixels each candidate covers fully are compared.
int ShownIcon(HWND iconStatic, const std::vector<HICON>& candidates, DWORD timeoutMs);
// The system icon a message box shows (IDI_ERROR, IDI_INFORMATION, IDI_WARNING or
// IDI_QUESTION), or null for none of them.
LPCWSTR BoxIcon(HWND box, DWORD timeoutMs);

// A click, posted: its handler may open a modal box.
void Click(HWND dialog, int buttonId);
void PressKey(HWND dialog, int focusedId, UINT key);
// The user replaces an edit's text (the edit tells its dialog itself).
void TypeText(HWND dialog, int editId, const std::wstring& text);

}  // namespace appfw::test
