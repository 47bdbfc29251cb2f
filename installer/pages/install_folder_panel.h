// The "Installation folder" tab: where the product goes, typed or browsed, handed to the product
// as it changes, with the disk space needed, free and left.
#pragma once

#include "installer/core/msi_product.h"
#include "installer/look/page_look.h"

class CInstallFolderPanel : public appfw::CDialog, public CConnerIconMixDlg {
public:
    // The parent is not used: the custom dialog creates the panel in its tab control.
    CInstallFolderPanel(perivox::CMsiProduct* product, appfw::CWnd* parent);

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void FillTexts();
    void UpdateSpaceLabels();
    void OnFolderChange();
    void OnBrowse();
    LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);

    DECLARE_MESSAGE_MAP()

private:
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;
    perivox::CMsiProduct* product;
    appfw::CStatic m_description;
    appfw::CWnd m_folder;
    appfw::CStatic m_spaceRequired;
    appfw::CStatic m_spaceAvailable;
    appfw::CStatic m_spaceRemaining;
    bool lowSpace = false;
};
