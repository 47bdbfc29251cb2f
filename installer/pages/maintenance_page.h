// The maintenance page of an installed product: change the components, repair, or remove all.
#pragma once

#include <cstdint>
#include <string>

#include "installer/look/page_look.h"

class CMaintenaceDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CMaintenaceDlg(const std::wstring& caption, bool singleFeature, bool simpleMode, appfw::CWnd* parent);

    // Read by the flow after IDOK: 3 modify, 2 repair, 4 remove.
    std::int32_t choice = 0;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnBnClickedModify();
    void OnBnClickedRepair();
    void OnBnClickedRemoveAll();

    DECLARE_MESSAGE_MAP()

private:
    void CheckOnly(int id);
    // Repair, Remove all and their descriptions up into the hidden first choice's place.
    void MoveChoicesUp();

    std::wstring m_caption;
    bool singleFeature;
    bool simpleMode;
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;
    appfw::CButton m_modify;
    appfw::CButton m_repair;
    appfw::CButton m_remove;
    appfw::CFont m_choiceFont;
    appfw::CStatic m_modifyText;
    appfw::CStatic m_repairText;
    appfw::CStatic m_removeText;
};
