// Drives a program's dialogs from another process, by window messages only: what a user
// sees and does, through the ids of the controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/app_framework/testing/dialog_driver.h"

namespace ondralt::test {

using appfw::test::BoxText;
using appfw::test::Click;
using appfw::test::Text;
using appfw::test::TypeText;
using appfw::test::WaitForDialog;
using appfw::test::WaitGone;

std::vector<std::wstring> ComboItems(HWND combo);

// The user picks entry `index` of a drop-down list (the list tells its dialog).
void PickComboEntry(HWND dialog, int comboId, int index);
void PressEscape(HWND dialog, int focusedControlId);
HWND FocusOf(HWND window);

}  // namespace ondralt::test
