// The start-menu tab: the name of the product's start-menu folder, the folders beside it to put
// it in, and the desktop shortcut choice. It changes nothing in the installer itself.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "installer/core/msi_product.h"
#include "installer/look/page_look.h"

class CStartMenuPanel : public appfw::CDialog, public CConnerIconMixDlg {
public:
    // The parent is not used: the custom dialog creates the panel in its tab control.
    CStartMenuPanel(perivox::CMsiProduct* product, appfw::CWnd* parent);
    ~CStartMenuPanel() override;

    // The chosen folder: rootPath, the selected tree folders and the name, no trailing backslash.
    std::wstring GetFolderPath() const;
    // The folder name as typed.
    std::wstring GetFolderName() const;

    appfw::CButton m_desktop;

protected:
    void DoDataExchange(appfw::CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void FillTexts();
    void BuildFolderTree();
    void AddSubfolders(HTREEITEM parent, const std::wstring& folder, int depth);

private:
    appfw::CStatic m_title;
    appfw::CFont m_titleFont;
    perivox::CMsiProduct* product;
    appfw::CStatic m_text;
    appfw::CStatic m_placeText;
    appfw::CWnd m_tree;
    appfw::CWnd m_name;
    HIMAGELIST m_images = nullptr;
    std::wstring rootPath;
    HICON m_folderIcon = nullptr;
};
