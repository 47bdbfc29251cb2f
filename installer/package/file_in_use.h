// The files-in-use page: shown while the installer runs when files it must replace are held
// by other programs; lists them and lets the user retry, continue (the files are replaced at
// the next restart) or cancel.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "installer/look/page_look.h"

class CFileInUse : public CBitmapDialog, public CConnerIconMixDlg {
public:
    // `fields`: every field of the installer's record, field 0 first (not shown).
    CFileInUse(const std::wstring& caption, const std::vector<std::wstring>& fields, appfw::CWnd* parent);
    ~CFileInUse() override = default;

    appfw::CWnd m_list;
    std::vector<std::pair<std::wstring, std::wstring>> processPairs;
    std::wstring m_caption;
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnBnClickedRetry();
    void FillProcessList();

    DECLARE_MESSAGE_MAP()
};
