// Drives dialogs as a user would, by window messages and the ids of the controls only: from a
// second thread of the program's own process, or from another process.
#pragma once

#include <windows.h>

#include <string>

namespace appfw::driver {

// A visible top-level dialog of process `pid` with `caption`, other than `except`; null when
// none came within `timeoutMs`.
HWND WaitForDialog(DWORD pid, const std::wstring& caption, HWND except, DWORD timeoutMs);
bool WaitGone(HWND window, DWORD timeoutMs);

std::wstring Text(HWND window);
// The static texts of a message box, joined by "|".
std::wstring BoxText(HWND box);

// A click, posted: its handler may open a modal box.
void Click(HWND dialog, int buttonId);
void PressKey(HWND dialog, int focusedId, UINT key);
// The user replaces an edit's text (the edit tells its dialog itself).
void TypeText(HWND dialog, int editId, const std::wstring& text);

}  // namespace appfw::driver
