/*
 * CDataExchange remembers the last control it prepared, so that Fail can put the focus there
 * (selecting the whole text in an edit) before throwing DataExchangeFailure. DDX_Text writes a
 * double into an edit when loading, and parses the edit's leading number when saving.
 * DDV_MinMaxDouble checks bounds only when saving. Both show their prompt in a box owned by the
 * dialog before failing.
 */
#include "platform/app_framework/app_framework.h"

#include <string>

#include "platform/app_framework/number_text.h"

namespace appfw {

namespace {
// The framework's own prompts: they belong to the layer, not to a program's string table.
constexpr const wchar_t* kPromptNumber = L"Enter a number.";
// The bounds go through FormatDouble, so 0 and 1 give "Enter a number between 0 and 1."
constexpr const wchar_t* kPromptNumberRange = L"Enter a number between %1 and %2.";

std::wstring windowText(HWND window) {
    const int n = GetWindowTextLengthW(window);
    // One extra place is kept for the terminator; the resize then keeps only the characters
    // actually copied.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), n + 1)));
    return text;
}
}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
    lastControl_ = m_pDlgWnd->GetDlgItem(id);
    lastIsEdit_ = false;
    return lastControl_;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    PrepareCtrl(id);
    lastIsEdit_ = true;
    return lastControl_;
}

void CDataExchange::Fail() {
    if (lastControl_ && lastIsEdit_) {
        SetFocus(lastControl_);
        // Selecting 0 to -1 marks the whole text, so the user's next typing replaces it.
        SendMessageW(lastControl_, EM_SETSEL, 0, -1);
    } else if (lastControl_) {
        SetFocus(lastControl_);
    }
    // The throw unwinds out of DoDataExchange up to UpdateData, which turns it into FALSE.
    throw DataExchangeFailure{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control that is already bound is left alone, so repeated exchanges attach it only once.
    if (control.m_hWnd) return;
    control.Attach(dx->PrepareCtrl(id));
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    const HWND edit = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        SetWindowTextW(edit, FormatDouble(value).c_str());
        return;
    }
    double read = 0.0;
    if (!ParseLeadingDouble(windowText(edit).c_str(), read)) {
        AfxMessageBox(kPromptNumber, MB_OK, dx->m_pDlgWnd->m_hWnd);
        // Fail does not return, so on unreadable text the value keeps what it held before.
        dx->Fail();
    }
    value = read;
}

void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minValue, double maxValue) {
    // When loading, and for values within range, nothing is checked or shown.
    if (!dx->m_bSaveAndValidate || WithinRange(value, minValue, maxValue)) return;
    const std::wstring prompt = FormatPrompt(kPromptNumberRange, FormatDouble(minValue), FormatDouble(maxValue));
    AfxMessageBox(prompt.c_str(), MB_OK, dx->m_pDlgWnd->m_hWnd);
    dx->Fail();
}

}  // namespace appfw
