// The "Components" tab: the package's features with check boxes, each tick handed to the
// installer at once, the selected feature's description and the disk space needed.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "installer/core/msi_product.h"
#include "installer/look/page_look.h"

class CComponentPanel : public appfw::CDialog, public CConnerIconMixDlg {
public:
    // The parent is not used: the custom dialog creates the panel in its tab control.
    CComponentPanel(perivox::CMsiProduct* product, appfw::CButton* installButton, appfw::CWnd* parent);

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void InitFeatureList();
    void FillFeatureList();
    void UpdateSpaceLabels();
    bool AnyChecked() const;
    LRESULT OnItemChanging(NMLISTVIEW* change);
    LRESULT OnItemChanged(NMLISTVIEW* change);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);

    DECLARE_MESSAGE_MAP()

private:
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;
    perivox::CMsiProduct* product;
    appfw::CWnd m_list;
    appfw::CStatic m_description;
    bool lowSpace = false;
    appfw::CStatic m_spaceRequired;
    appfw::CStatic m_spaceAvailable;
    appfw::CButton* m_pInstall;
};
