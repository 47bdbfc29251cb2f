/*
 * The dialog edits one QrvSettings pair. The constructor turns the stored threshold (x 10000) into
 * a 0.0..1.0 double and loads both icons. OnInitDialog fills the mode list from BuildQrvModeList
 * and selects the stored mode. DoDataExchange moves the threshold text and checks its range.
 * OnBnClickedOk writes the picked mode and the converted threshold into result_, which GetSettings
 * hands back. A change to either control enables OK.
 */
#include "liveness_settings/ondralt_dlg.h"

#include "liveness_settings/qrv_mode_choices.h"
#include "liveness_settings/resource.h"

using namespace appfw;

BEGIN_MESSAGE_MAP(COndraltDlg, CBCGPDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_CBN_SELCHANGE(IDC_QRV_MODE, &COndraltDlg::OnSettingChanged)
ON_EN_CHANGE(IDC_MQRV_THRESHOLD, &COndraltDlg::OnSettingChanged)
ON_BN_CLICKED(IDOK, &COndraltDlg::OnBnClickedOk)
END_MESSAGE_MAP()

namespace {
using LoadIconMetricFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);
constexpr int kLimSmall = 0;  // LIM_SMALL
}  // namespace

COndraltDlg::COndraltDlg(const ondralt::QrvSettings& settings, CWnd*)
    : CBCGPDialog(IDD_QRV_SETTINGS, nullptr), threshold_(settings.threshold / 10000.0), result_(settings) {
    const HINSTANCE instance = AfxGetResourceHandle();
    largeIcon_.reset(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 0, 0, 0)));
    // The system's small-icon size where the common controls can tell it, else 16 x 16.
    if (const HMODULE comctl = GetModuleHandleW(L"Comctl32")) {
        // Looked up at run time, so a Comctl32 without LoadIconMetric leads to the 16 x 16 load
        // below rather than a failure to start. The cast through a plain function pointer turns
        // the FARPROC into the typed pointer.
        if (const auto loadIconMetric = reinterpret_cast<LoadIconMetricFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(comctl, "LoadIconMetric")))) {
            HICON icon = nullptr;
            if (SUCCEEDED(loadIconMetric(instance, MAKEINTRESOURCEW(IDI_APP), kLimSmall, &icon)))
                smallIcon_.reset(icon);
        }
    }
    // Covers both a missing LoadIconMetric and a failed call to it.
    if (!smallIcon_.get()) {
        smallIcon_.reset(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 16, 16, 0)));
    }
    EnableVisualManagerStyle(TRUE, TRUE);
    heading_.m_clrText = kit::HotLinkTextColor();
}

COndraltDlg::~COndraltDlg() = default;

void COndraltDlg::DoDataExchange(CDataExchange* dx) {
    CBCGPDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HEADING, heading_);
    DDX_Control(dx, IDC_QRV_MODE, modeList_);
    DDX_Text(dx, IDC_MQRV_THRESHOLD, threshold_);
    // A typed value outside 0.0..1.0, such as 1.5, makes UpdateData fail, so OnBnClickedOk returns
    // and the dialog stays open.
    DDV_MinMaxDouble(dx, threshold_, 0.0, 1.0);
}

BOOL COndraltDlg::OnInitDialog() {
    CBCGPDialog::OnInitDialog();
    heading_.SetFont(kit::LargeFont(), TRUE);
    SetIcon(largeIcon_.get(), TRUE);
    SetIcon(smallIcon_.get(), FALSE);
    // `selected` is never -1: it is either the matching table entry or the appended "Mode: %lX"
    // entry.
    const ondralt::QrvModeList list = ondralt::BuildQrvModeList(result_.mode);
    for (const auto& entry : list.entries) {
        const int index = modeList_.AddString(entry.text.c_str());
        // The mode travels as item data, so OK reads the mode itself and not the list position.
        modeList_.SetItemData(index, entry.mode);
    }
    modeList_.SetCurSel(list.selected);
    return TRUE;
}

void COndraltDlg::OnPaint() {
    if (!IsIconic()) {
        CBCGPDialog::OnPaint();
        return;
    }
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Centres the icon. With a 32-pixel-wide client area and a 32-pixel icon, (32 - 32 + 1) / 2
    // gives 0.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, largeIcon_.get());
    EndPaint(m_hWnd, &paint);
}

// Hands out the same handle; largeIcon_ still owns it and destroys it.
HCURSOR COndraltDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(largeIcon_.get()); }

void COndraltDlg::OnSettingChanged() { EnableWindow(GetDlgItem(IDOK), TRUE); }

void COndraltDlg::OnBnClickedOk() {
    // Reads and validates the controls first; on a bad threshold nothing is written and the dialog
    // stays open.
    if (!UpdateData(TRUE)) return;
    result_.mode = static_cast<std::uint32_t>(modeList_.GetItemData(modeList_.GetCurSel()));
    // Truncates, so 0.12345 is stored as 1234.
    result_.threshold = ondralt::StoredThreshold(threshold_);
    CBCGPDialog::OnOK();
}
