// Drives a program's dialogs from another process, by window messages only: what a user
// sees and does, through the ids of the controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ondralt::driver {

// A visible top-level dialog of process `pid` with caption `caption`, other than `except`;
// null when none came within `timeoutMs`.
HWND WaitForDialog(DWORD pid, const wchar_t* caption, HWND except, DWORD timeoutMs);
bool WaitGone(HWND window, DWORD timeoutMs);

std::wstring Text(HWND window);
// The static texts of a message box, joined by "|".
std::wstring BoxText(HWND box);
std::vector<std::wstring> ComboItems(HWND combo);

// The user picks entry `index` of a drop-down list (the list tells its dialog).
void PickComboEntry(HWND dialog, int comboId, int index);
// The user replaces an edit's text (the edit tells its dialog itself).
void TypeText(HWND dialog, int editId, const wchar_t* text);
// A click, posted: the handler may open a modal box.
void Click(HWND dialog, int buttonId);
void PressEscape(HWND dialog, int focusedControlId);
HWND FocusOf(HWND window);

}  // namespace ondralt::driver
