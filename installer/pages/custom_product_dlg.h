// The custom installation dialog: tabs for the components, the installation folder and the
// start-menu folder; Install stores the shortcut choices and has the disk space verified.
#pragma once

#include <string>

#include "installer/pages/component_panel.h"
#include "installer/pages/install_folder_panel.h"
#include "installer/core/msi_product.h"
#include "installer/look/page_look.h"
#include "installer/pages/start_menu_panel.h"

class CCustomProductDlg : public CBitmapDialog, public CConnerIconMixDlg {
public:
    CCustomProductDlg(const std::wstring& caption, perivox::CMsiProduct* product, bool modifyMode, appfw::CWnd* parent);

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnBnClickedInstall();
    // True when everything chosen is in the installer and the disk space is enough; raises
    // CMsiException otherwise.
    bool OnInstall();
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnTabSelChange();

    DECLARE_MESSAGE_MAP()

private:
    void AddTab(UINT textId, LPARAM panel);

    std::wstring m_caption;
    CComponentPanel m_components;
    CInstallFolderPanel m_folder;
    CStartMenuPanel m_startMenu;
    perivox::CMsiProduct* product;
    bool modifyMode;
    CBackgroundTabCtrl m_tabs;
    appfw::CButton m_install;
};
