/*
 * Runs the maintenance page. Initialisation takes its layout from MaintenanceLayoutFor: which
 * choices and descriptions are shown, whether Repair and Remove move up, and which choice starts
 * checked. CheckOnly keeps the three choice buttons mutually exclusive. OK turns the checks into
 * the code in choice and ends the dialog only when one is checked.
 */
#include "installer/pages/maintenance_page.h"

#include "installer/pages/page_rules.h"
#include "installer/pages/pages_resource_ids.h"

BEGIN_MESSAGE_MAP(CMaintenaceDlg, CBitmapDialog)
ON_BN_CLICKED(IDC_CHOICE_MODIFY, &CMaintenaceDlg::OnBnClickedModify)
ON_BN_CLICKED(IDC_CHOICE_REPAIR, &CMaintenaceDlg::OnBnClickedRepair)
ON_BN_CLICKED(IDC_CHOICE_REMOVE, &CMaintenaceDlg::OnBnClickedRemoveAll)
END_MESSAGE_MAP()

CMaintenaceDlg::CMaintenaceDlg(const std::wstring& caption, bool singleFeature, bool simpleMode, appfw::CWnd* parent)
    : CBitmapDialog(IDD_MAINTENANCE, parent),
      CConnerIconMixDlg(this),
      m_caption(caption),
      singleFeature(singleFeature),
      simpleMode(simpleMode) {}

void CMaintenaceDlg::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_MAINTENANCE_TITLE, m_title);
    appfw::DDX_Control(dx, IDC_CHOICE_MODIFY, m_modify);
    appfw::DDX_Control(dx, IDC_CHOICE_REPAIR, m_repair);
    appfw::DDX_Control(dx, IDC_CHOICE_REMOVE, m_remove);
    appfw::DDX_Control(dx, IDC_CHOICE_MODIFY_TEXT, m_modifyText);
    appfw::DDX_Control(dx, IDC_CHOICE_REPAIR_TEXT, m_repairText);
    appfw::DDX_Control(dx, IDC_CHOICE_REMOVE_TEXT, m_removeText);
}

BOOL CMaintenaceDlg::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, m_caption.c_str());
    CreateCornerIcon(IDI_MAINTENANCE_CORNER);
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    // The choice font is created once, on Modify, and then shared by Repair and Remove.
    SetTitleFont(m_modify, m_choiceFont, -12, 700, L"Tahoma");
    m_repair.SetFont(m_choiceFont, TRUE);
    m_remove.SetFont(m_choiceFont, TRUE);

    const perivox::MaintenanceLayout layout = perivox::MaintenanceLayoutFor(singleFeature, simpleMode);
    // Only Modify and Repair, with their descriptions, are shown or hidden; Remove always stays
    // visible.
    ShowWindow(m_modify.m_hWnd, layout.modifyShown ? SW_SHOW : SW_HIDE);
    ShowWindow(m_modifyText.m_hWnd, layout.modifyShown ? SW_SHOW : SW_HIDE);
    ShowWindow(m_repair.m_hWnd, layout.repairShown ? SW_SHOW : SW_HIDE);
    ShowWindow(m_repairText.m_hWnd, layout.repairShown ? SW_SHOW : SW_HIDE);
    if (layout.movedUp) MoveChoicesUp();
    // Example: a single feature without simple mode hides Modify, preselects Repair (2) and moves
    // the choices up.
    CheckOnly(layout.preselected == 3   ? IDC_CHOICE_MODIFY
              : layout.preselected == 2 ? IDC_CHOICE_REPAIR
                                        : IDC_CHOICE_REMOVE);
    return TRUE;
}

void CMaintenaceDlg::MoveChoicesUp() {
    // The choices stand 38 dialog units apart: one step up puts Repair where Add/Remove was.
    RECT step = {0, 0, 0, 38};
    // MapDialogRect turns the 38 dialog units into pixels for this page's font, so step.bottom is
    // the shift in pixels.
    MapDialogRect(m_hWnd, &step);
    for (int id : {IDC_CHOICE_REMOVE, IDC_CHOICE_REMOVE_TEXT, IDC_CHOICE_REPAIR, IDC_CHOICE_REPAIR_TEXT}) {
        const HWND control = GetDlgItem(id);
        RECT r{};
        GetWindowRect(control, &r);
        // A window rectangle is on the screen; the move wants the page's client coordinates.
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Only the position changes; the size and z-order are kept, and the control is not
        // activated.
        SetWindowPos(control, nullptr, r.left, r.top - step.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CMaintenaceDlg::CheckOnly(int id) {
    for (appfw::CButton* b : {&m_modify, &m_repair, &m_remove}) {
        // Each button is matched by its control ID, so exactly the named button ends up checked.
        b->SendMessage(BM_SETCHECK, GetDlgCtrlID(b->m_hWnd) == id ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CMaintenaceDlg::OnBnClickedModify() { CheckOnly(IDC_CHOICE_MODIFY); }
void CMaintenaceDlg::OnBnClickedRepair() { CheckOnly(IDC_CHOICE_REPAIR); }
void CMaintenaceDlg::OnBnClickedRemoveAll() { CheckOnly(IDC_CHOICE_REMOVE); }

void CMaintenaceDlg::OnOK() {
    choice = perivox::MaintenanceChoice(m_modify.SendMessage(BM_GETCHECK) == BST_CHECKED,
                                        m_repair.SendMessage(BM_GETCHECK) == BST_CHECKED,
                                        m_remove.SendMessage(BM_GETCHECK) == BST_CHECKED);
    // With no button checked, the page stays open and choice stays 0.
    if (choice != 0) EndDialog(IDOK);
}

void CMaintenaceDlg::OnCancel() { SharedPageCancel(*this, *this); }
