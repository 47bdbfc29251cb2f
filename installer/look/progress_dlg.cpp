/*
 * Runs the progress window. It maps an operation code to its title string and corner icon, and
 * updates the action line, the bar and the close button while work runs. SetOperation fixes the
 * operation once and ignores later calls. The setters check valid() and the control handles, so
 * they do nothing while the window or its control is absent. A close from the window's menu or
 * caption only sets m_cancelRequested, and only after the user answers Yes.
 */
#include "installer/look/progress_dlg.h"

#include "installer/look/look_resource_ids.h"
#include "installer/look/look_text.h"

std::wstring GetOperationText(std::int32_t operation) {
    switch (operation) {
    case perivox::kOperationInstall:
        return appfw::LoadResourceString(IDS_TITLE_INSTALL);
    case perivox::kOperationRepair:
        return appfw::LoadResourceString(IDS_TITLE_REPAIR);
    case perivox::kOperationModify:
        return appfw::LoadResourceString(IDS_TITLE_MODIFY);
    case perivox::kOperationRemove:
        return appfw::LoadResourceString(IDS_TITLE_REMOVE);
    case perivox::kOperationUpdate:
        return appfw::LoadResourceString(IDS_TITLE_UPDATE);
    default:
        // An unknown operation gives an empty title here, and GetOperationIcon gives 0 for it,
        // which leaves the corner icon empty.
        return std::wstring();
    }
}

UINT GetOperationIcon(std::int32_t operation) {
    switch (operation) {
    case perivox::kOperationInstall:
    // An update shares the install icon but has its own title string.
    case perivox::kOperationUpdate:
        return IDI_OPERATION_INSTALL;
    case perivox::kOperationRepair:
        return IDI_OPERATION_REPAIR;
    case perivox::kOperationModify:
        return IDI_OPERATION_MODIFY;
    case perivox::kOperationRemove:
        return IDI_OPERATION_REMOVE;
    default:
        return 0;
    }
}

BEGIN_MESSAGE_MAP(CProgressDlg, CBitmapDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg() : CBitmapDialog(IDD_PROGRESS, nullptr), CConnerIconMixDlg(this) {}

CProgressDlg::~CProgressDlg() {
    // The window goes with its object.
    if (m_hWnd) DestroyWindow();
}

void CProgressDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_PROGRESS_BAR, m_progress);
    appfw::DDX_Control(dx, IDC_PROGRESS_ACTION, m_actionText);
    appfw::DDX_Control(dx, IDC_PROGRESS_HEADER, m_header);
}

BOOL CProgressDlg::OnInitDialog() {
    // The base runs first so that its data exchange binds the controls before they are used below.
    CBitmapDialog::OnInitDialog();
    // The caption comes from m_caption, so it must be set before the window is created.
    SetWindowTextW(m_hWnd, m_caption.c_str());
    SetActionText(appfw::LoadResourceString(IDS_PLEASE_WAIT));
    SetTitleFont(m_header, m_headerFont, -24, FW_BOLD, L"Tahoma");
    return TRUE;
}

void CProgressDlg::SetOperation(std::int32_t operation) {
    // Only the first non-zero operation is taken. A call with 0 leaves the operation open for a
    // later call.
    if (m_operation != 0) return;
    m_operation = operation;
    if (m_header.m_hWnd) SetWindowTextW(m_header.m_hWnd, GetOperationText(operation).c_str());
    CreateCornerIcon(GetOperationIcon(operation));
}

void CProgressDlg::SetActionText(const std::wstring& text) {
    if (!valid() || !m_actionText.m_hWnd) return;
    // The text fills the first field of the IDS_ACTION_FORMAT string.
    const std::wstring line = perivox::FillTextFields(appfw::LoadResourceString(IDS_ACTION_FORMAT), {text});
    SetWindowTextW(m_actionText.m_hWnd, line.c_str());
}

void CProgressDlg::SetProgressPos(int position) {
    if (!valid() || !m_progress.m_hWnd) return;
    m_progress.SetPos(position);
}

void CProgressDlg::ShowCloseButton(bool show) {
    if (!valid()) return;
    if (show && m_closeRemoved) {
        // Back to the system's own menu, whose close command works again.
        GetSystemMenu(m_hWnd, TRUE);
        DrawMenuBar(m_hWnd);
        m_closeRemoved = false;
    } else if (!show && !m_closeRemoved) {
        RemoveMenu(GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
        DrawMenuBar(m_hWnd);
        m_closeRemoved = true;
    }
}

void CProgressDlg::OnSysCommand(UINT command, LPARAM) {
    // Every system command ends here: the window is never closed, moved or minimised
    // through its menu or caption; a close only asks for a cancel.
    if (command == SC_CLOSE && ConfirmCancel()) m_cancelRequested = true;
}
