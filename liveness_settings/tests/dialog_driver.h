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
// The focus of `dialog`'s thread once it is `expected` or `timeoutMs` has passed. Wine with no
// window manager may take a box's focus-out in only after the box has gone and then gives the
// foreground to the desktop; the dialog is then activated again, as a user's click would, and
// shows the focus it kept.
HWND WaitForFocus(HWND dialog, HWND expected, DWORD timeoutMs);

}  // namespace ondralt::test
