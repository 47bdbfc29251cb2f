/*
 * Shows the modal files-in-use page. The constructor turns the installer record's fields into
 * {process, blocking application} pairs with ProcessPairs. OnInitDialog sets the caption, the
 * corner icon and the title font, then fills a two-column list from those pairs. Retry ends the
 * dialog with IDRETRY, OK ends it with IDOK, and Cancel is passed to SharedPageCancel.
 * SystemShell::RunFilesInUse returns the DoModal result to the install handler.
 */
#include "installer/package/file_in_use.h"

#include "installer/package/finish_text.h"
#include "installer/package/package_resource_ids.h"

// Only Retry is routed here; OK and Cancel arrive through the OnOK and OnCancel overrides.
BEGIN_MESSAGE_MAP(CFileInUse, CBitmapDialog)
ON_BN_CLICKED(IDC_FILE_IN_USE_RETRY, &CFileInUse::OnBnClickedRetry)
END_MESSAGE_MAP()

CFileInUse::CFileInUse(const std::wstring& caption, const std::vector<std::wstring>& fields, appfw::CWnd* parent)
    : CBitmapDialog(IDD_FILE_IN_USE, parent),
      CConnerIconMixDlg(this),
      processPairs(perivox::ProcessPairs(fields)),
      m_caption(caption) {}

void CFileInUse::DoDataExchange(appfw::CDataExchange* dx) {
    CBitmapDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_FILE_IN_USE_LIST, m_list);
    appfw::DDX_Control(dx, IDC_FILE_IN_USE_TITLE, m_title);
}

BOOL CFileInUse::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, m_caption.c_str());
    CreateCornerIcon(IDI_FILE_IN_USE);
    SetTitleFont(m_title, m_titleFont, -24, FW_BOLD, L"Tahoma");
    // Runs after the base class's initialisation and fills the list once per showing; it does
    // nothing while m_list has no window.
    FillProcessList();
    return TRUE;
}

// The handler treats IDOK as "continue" and marks a reboot as needed.
void CFileInUse::OnOK() { EndDialog(IDOK); }

void CFileInUse::OnCancel() { SharedPageCancel(*this, *this); }

// IDRETRY becomes the installer callback's result, asking the installer to check the files again.
void CFileInUse::OnBnClickedRetry() { EndDialog(IDRETRY); }

void CFileInUse::FillProcessList() {
    const HWND list = m_list.m_hWnd;
    if (!list) return;
    std::wstring process = appfw::LoadResourceString(IDS_COLUMN_PROCESS);
    std::wstring blocking = appfw::LoadResourceString(IDS_COLUMN_BLOCKING);
    // Reads the current extended styles and adds full-row selection, so the styles already set are
    // kept.
    const LPARAM extended = ::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extended | LVS_EX_FULLROWSELECT);

    RECT client{};
    GetClientRect(list, &client);
    // Counts the rows that fit, e.g. a 300-pixel-wide list showing 10 rows: 3 pairs give widths of
    // 100 and 200, and 12 pairs give 100 and 200 minus the scroll bar's width.
    const int perPage = static_cast<int>(::SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    const perivox::ColumnWidths widths = perivox::FileInUseColumns(client.right - client.left, processPairs.size(),
                                                                   perPage, GetSystemMetrics(SM_CXHSCROLL));

    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = widths.first;
    // The message needs a non-const pointer; the local strings outlive both sends.
    column.pszText = &process[0];
    column.iSubItem = 0;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // The same struct is reused; only the width, text and sub-item change for the second column.
    column.cx = widths.second;
    column.pszText = &blocking[0];
    column.iSubItem = 1;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));

    for (auto& [name, application] : processPairs) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        // Uses the current count as the index, so each pair is appended in processPairs order.
        item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = &name[0];
        item.iImage = 0;
        const int at = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // LVM_INSERTITEMW returns -1 on failure; the row is then skipped.
        if (at < 0) continue;  // skipped together with its second column
        LVITEMW sub{};
        // LVM_SETITEMTEXTW reads only iSubItem and pszText, so no mask is needed, and it targets
        // the row by the returned index.
        sub.iSubItem = 1;
        sub.pszText = &application[0];
        ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
}
