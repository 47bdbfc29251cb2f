/*
 * Fills a check-box list view with the product's features and passes each tick to the product at
 * once, keeping the space labels, the description and the Install button in step. OnInitDialog
 * runs InitFeatureList under the page error box; it adds one column, fills the rows and sets the
 * space labels. The list's notifications arrive through OnNotify. OnItemChanging can veto a check
 * change based on the feature's attributes. OnItemChanged turns an accepted change into a Select
 * or Deselect call and a new action, refreshes the labels, enables Install while any row is
 * checked and shows the selected feature's description. UpdateSpaceLabels sets lowSpace, and
 * OnCtlColor reads it to colour the required-space label.
 */
#include "installer/pages/component_panel.h"

#include "installer/look/look_text.h"
#include "installer/pages/page_guard.h"
#include "installer/pages/page_rules.h"
#include "installer/pages/pages_resource_ids.h"

namespace {

// A row's lParam is its feature pointer, or zero while FillFeatureList has not yet stored it, so
// callers must test the result for null.
perivox::CFeatureItem* FeatureOf(LPARAM data) { return reinterpret_cast<perivox::CFeatureItem*>(data); }

// FormatSize splits the byte count into a whole figure and a unit, and FillTextFields puts both,
// in that order, into the fields of the loaded format string.
std::wstring SizeText(UINT formatId, std::int64_t bytes) {
    std::wstring unit;
    const std::int32_t figure = CConnerIconMixDlg::FormatSize(bytes, unit);
    return perivox::FillTextFields(appfw::LoadResourceString(formatId), {std::int64_t{figure}, unit});
}

}  // namespace

BEGIN_MESSAGE_MAP(CComponentPanel, appfw::CDialog)
ON_MESSAGE(WM_NOTIFY, &CComponentPanel::OnNotify)
ON_MESSAGE(WM_SHOWWINDOW, &CComponentPanel::OnShowWindow)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CComponentPanel::CComponentPanel(perivox::CMsiProduct* product, appfw::CButton* installButton, appfw::CWnd*)
    : appfw::CDialog(IDD_COMPONENT_PANEL, nullptr),
      CConnerIconMixDlg(this),
      product(product),
      m_pInstall(installButton) {}

void CComponentPanel::DoDataExchange(appfw::CDataExchange* dx) {
    appfw::CDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_COMPONENTS_TITLE, m_title);
    appfw::DDX_Control(dx, IDC_FEATURE_LIST, m_list);
    appfw::DDX_Control(dx, IDC_FEATURE_DESCRIPTION, m_description);
    appfw::DDX_Control(dx, IDC_COMPONENTS_REQUIRED, m_spaceRequired);
    appfw::DDX_Control(dx, IDC_COMPONENTS_AVAILABLE, m_spaceAvailable);
}

BOOL CComponentPanel::OnInitDialog() {
    appfw::CDialog::OnInitDialog();
    CreateCornerIcon(IDI_COMPONENTS_CORNER);
    // The negative height asks for a character height of 24 logical units, and 700 is the bold
    // weight.
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    perivox::GuardWithPageErrorBox(m_hWnd, product, [this] { InitFeatureList(); });
    return TRUE;
}

void CComponentPanel::InitFeatureList() {
    // With check boxes on, state image 1 draws an unchecked box and state image 2 a checked one;
    // FillFeatureList sets these and CheckValueOf reads them back.
    m_list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
    RECT client{};
    GetClientRect(m_list.m_hWnd, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    // A single column spans the list's whole client width, so there is no horizontal scroll for
    // the titles.
    column.cx = client.right - client.left;
    column.pszText = const_cast<wchar_t*>(L"Components");
    column.iSubItem = 0;
    m_list.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    FillFeatureList();
    UpdateSpaceLabels();
}

void CComponentPanel::FillFeatureList() {
    m_list.SendMessage(LVM_DELETEALLITEMS);
    for (perivox::CFeatureItem* feature : product->GetFeatures()) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // Inserting at the current item count appends, so rows keep the order in which GetFeatures
        // returns them.
        item.iItem = static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT));
        item.pszText = const_cast<wchar_t*>(feature->m_strTitle.c_str());
        const int index = static_cast<int>(m_list.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // A failed insert returns -1; that feature is left out rather than setting state on a row
        // that does not exist.
        if (index < 0) continue;
        const bool checked = perivox::FeatureStartsChecked(feature->m_nInstalled, feature->m_nAction);
        LVITEMW state{};
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
        m_list.SendMessage(LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
        // The data comes last, so the first check mark of a feature that must stay passes.
        LVITEMW data{};
        data.mask = LVIF_PARAM;
        data.iItem = index;
        data.lParam = reinterpret_cast<LPARAM>(feature);
        m_list.SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    }
}

void CComponentPanel::UpdateSpaceLabels() {
    // lowSpace is only read when the required-space label is next painted; setting its text just
    // below makes that happen.
    lowSpace = perivox::IsLowSpace(product->m_nSpaceRemaining);
    SetWindowTextW(m_spaceRequired.m_hWnd, SizeText(IDS_SPACE_REQUIRED, product->m_nSpaceRequired).c_str());
    SetWindowTextW(m_spaceAvailable.m_hWnd, SizeText(IDS_SPACE_AVAILABLE, product->m_nSpaceAvailable).c_str());
}

// Checks every row, not just the one that changed, because Install must stay enabled while any
// feature is still ticked.
bool CComponentPanel::AnyChecked() const {
    const int count = static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT));
    for (int i = 0; i < count; ++i) {
        const auto state = static_cast<std::uint32_t>(m_list.SendMessage(LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
        if (perivox::CheckValueOf(state) != 0) return true;
    }
    return false;
}

LRESULT CComponentPanel::OnNotify(WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Notifications from other controls, or a null header, get default handling and a zero result.
    if (!header || header->idFrom != IDC_FEATURE_LIST) {
        Default();
        return 0;
    }
    auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
    if (header->code == LVN_ITEMCHANGING) return OnItemChanging(change);
    if (header->code == LVN_ITEMCHANGED) return OnItemChanged(change);
    Default();
    return 0;
}

LRESULT CComponentPanel::OnItemChanging(NMLISTVIEW* change) {
    const perivox::CFeatureItem* feature = FeatureOf(change->lParam);
    // For LVN_ITEMCHANGING, returning TRUE makes the list view drop the change, so a refused tick
    // never shows a mark.
    return perivox::RefusesStateChange((change->uChanged & LVIF_STATE) != 0, change->uOldState, change->uNewState,
                                       feature != nullptr, feature ? feature->m_nAttributes : 0)
               ? TRUE
               : FALSE;
}

LRESULT CComponentPanel::OnItemChanged(NMLISTVIEW* change) {
    perivox::CFeatureItem* feature = FeatureOf(change->lParam);
    // A change of text or lParam only, such as the LVM_SETITEMW in FillFeatureList, has zero old
    // and new states and skips all tick handling.
    const bool carriesState = change->uOldState != 0 || change->uNewState != 0;
    perivox::GuardWithPageErrorBox(m_hWnd, product, [&] {
        if (carriesState) {
            const int before = perivox::CheckValueOf(change->uOldState);
            const int after = perivox::CheckValueOf(change->uNewState);
            // A pure selection change keeps the same check value before and after, so the product
            // is left alone.
            if (before != after && feature) {
                // FeatureTickStep chooses the product call and the action to record from the
                // installed state, the current action and the new tick.
                const perivox::FeatureTick step =
                    perivox::FeatureTickStep(feature->m_nInstalled, feature->m_nAction, after != 0);
                if (step.call == perivox::FeatureCall::Select) product->SelectFeature(feature);
                if (step.call == perivox::FeatureCall::Deselect) product->DeselectFeature(feature);
                feature->m_nAction = step.action;
                UpdateSpaceLabels();
            }
            // This does not depend on the row having a feature, so Install follows the ticks even
            // during the fill.
            if (before != after && m_pInstall && m_pInstall->m_hWnd) EnableWindow(m_pInstall->m_hWnd, AnyChecked());
        }
        // A row only describes its feature once it holds it: during the fill it has none yet.
        const bool selected = (change->uNewState & LVIS_SELECTED) != 0 ||
                              (carriesState && m_list.SendMessage(LVM_GETSELECTIONMARK) == change->iItem);
        // The row counts as selected if it just became selected, or if it carries a state change
        // and is the selection mark.
        if (selected && feature) {
            const std::wstring text = feature->m_strDescription + SizeText(IDS_FEATURE_COST, feature->m_nCost);
            SetWindowTextW(m_description.m_hWnd, text.c_str());
        }
    });
    return 0;
}

LRESULT CComponentPanel::OnShowWindow(WPARAM, LPARAM) {
    perivox::GuardWithPageErrorBox(m_hWnd, product, [this] { UpdateSpaceLabels(); });
    // WM_SHOWWINDOW still gets default handling after the labels are refreshed.
    Default();
    return 0;
}

HBRUSH CComponentPanel::OnCtlColor(HDC dc, HWND control, UINT kind) {
    // The CTLCOLOR_* kinds follow the WM_CTLCOLOR* messages in order from WM_CTLCOLORMSGBOX; for
    // example, CTLCOLOR_STATIC (6) gives 0x132 + 6 = WM_CTLCOLORSTATIC, so the default brush is
    // kept.
    const HBRUSH brush = reinterpret_cast<HBRUSH>(DefWindowProcW(
        m_hWnd, WM_CTLCOLORMSGBOX + kind, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // Only the required-space label changes colour: red while lowSpace is set, black otherwise.
    if (kind == CTLCOLOR_STATIC && control == m_spaceRequired.m_hWnd) {
        SetTextColor(dc, lowSpace ? RGB(255, 0, 0) : RGB(0, 0, 0));
    }
    return brush;
}
