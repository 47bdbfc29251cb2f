/*
 * DialogProc ties the window to its CDialog through DWLP_USER at WM_INITDIALOG, then routes
 * messages through Dispatch. Dispatch first drops control notifications during a data exchange,
 * then tries the message map (IDOK to OnOK, IDCANCEL to OnCancel), then owner-draw reflection to a
 * bound control, and last OnUnmappedMessage. Results go back either as the procedure's return
 * value or through DWLP_MSGRESULT. A modal dialog ends with EndDialog; a modeless one is only
 * hidden, and its window is destroyed with the object. UpdateData turns a failed exchange into
 * FALSE.
 */
#include "platform/app_framework/app_framework.h"

namespace appfw {

// Only OK and Cancel are mapped here; other entries come from maps that name this one as their
// base.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {
// A control's object must not outlive its window unnoticed: the dialog lets go of them all.
BOOL CALLBACK releaseControl(HWND child, LPARAM) {
    // Every child bound to an object is let go; unbound children are skipped, and TRUE keeps the
    // enumeration going.
    if (CWnd* bound = CWnd::FromHandlePermanent(child)) bound->Detach();
    return TRUE;
}

// Messages whose dialog-procedure result is the value itself, not DWLP_MSGRESULT.
bool returnsValueDirectly(UINT message) {
    // For these messages, Win32 dialog rules take the procedure's own return value as the result.
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}
}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
    // A modeless dialog still open goes with its object.
    if (m_hWnd && !modal_) ::DestroyWindow(m_hWnd);
}

INT_PTR CDialog::DoModal() {
    // Set before the box opens, so that an EndDialog called while it runs takes the modal path.
    modal_ = true;
    const INT_PTR result =
        DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId_), parent_ ? parent_->m_hWnd : nullptr,
                        DialogProc, reinterpret_cast<LPARAM>(this));
    modal_ = false;
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    // A zero id or a null parent keeps the one given to the constructor.
    if (templateId) templateId_ = templateId;
    if (parent) parent_ = parent;
    modal_ = false;
    return CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId_),
                              parent_ ? parent_->m_hWnd : nullptr, DialogProc,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

BOOL CDialog::OnInitDialog() {
    // Loads the controls from the data; TRUE lets the system set the initial focus.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed validation leaves the dialog open, with the focus already moved by Fail.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
    if (!m_hWnd) return;
    if (modal_) {
        ::EndDialog(m_hWnd, result);
    } else {
        // A modeless dialog is hidden, not destroyed; its window stays until DestroyWindow is
        // called or the object goes.
        ShowWindow(m_hWnd, SW_HIDE);
    }
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // The earlier state is restored afterwards, so an UpdateData nested inside another one does
    // not clear the outer lockout.
    const bool wasLocked = lockoutNotify_;
    lockoutNotify_ = true;
    CDataExchange dx(this, saveAndValidate);
    BOOL ok = TRUE;
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        ok = FALSE;
    }
    lockoutNotify_ = wasLocked;
    return ok;
}

bool CDialog::OnUnmappedMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void CDialog::ReleaseControls() { EnumChildWindows(m_hWnd, releaseControl, 0); }

bool CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A control's notification while the data are exchanged is the exchange's own doing.
    if (message == WM_COMMAND && lParam && lockoutNotify_) return true;
    bool found = false;
    const bool handled = DispatchMapped(message, wParam, lParam, result, found);
    // Once an entry is found, its answer is final, even when the handler asked for the default
    // processing.
    if (found) return handled;
    // An unmapped WM_DRAWITEM is offered to the bound control that it draws.
    if (message == WM_DRAWITEM && lParam) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (CWnd* bound = CWnd::FromHandlePermanent(item->hwndItem)) {
            if (bound->OnReflectDrawItem(item)) {
                result = TRUE;
                return true;
            }
        }
    }
    return OnUnmappedMessage(message, wParam, lParam, result);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CDialog*>(lParam);
        // Storing the object here lets later messages find it. Messages that come before
        // WM_INITDIALOG find null and return FALSE below.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_hWnd = window;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    // Bound controls are let go before the WM_DESTROY handler runs, while the children still
    // exist.
    if (message == WM_DESTROY) self->ReleaseControls();
    LRESULT result = 0;
    const bool handled = self->Dispatch(message, wParam, lParam, result);
    if (message == WM_NCDESTROY) {
        // The link is cleared only after WM_NCDESTROY has been dispatched, so the object still
        // sees it. A null m_hWnd then makes EndDialog and the destructor do nothing.
        SetWindowLongPtrW(window, DWLP_USER, 0);
        self->m_hWnd = nullptr;
    }
    // FALSE leaves the message to the system's default dialog processing.
    if (!handled) return FALSE;
    if (returnsValueDirectly(message)) return static_cast<INT_PTR>(result);
    // Other handled messages pass their result through DWLP_MSGRESULT, and the procedure returns
    // TRUE.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace appfw
