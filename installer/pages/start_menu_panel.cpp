/*
 * Shows the product's start-menu folder as an editable name above a tree of the folders that sit
 * beside it, and rebuilds the chosen path when asked. OnInitDialog runs FillTexts under the page
 * error guard. FillTexts fills the texts and the desktop box, loads the folder icon and then calls
 * BuildFolderTree. BuildFolderTree splits the product's folder into rootPath and a name, inserts a
 * bold root item and fills it from disk through AddSubfolders. GetFolderPath later joins rootPath,
 * the labels from the root down to the selected item, and the typed name. The panel owns the image
 * list and the icon and frees them only after its window is gone.
 */
#include "installer/pages/start_menu_panel.h"

#include <algorithm>
#include <vector>

#include "installer/look/look_text.h"
#include "installer/pages/page_guard.h"
#include "installer/pages/page_rules.h"
#include "installer/pages/pages_resource_ids.h"
#include "platform/app_framework/text_exchange.h"

namespace {

// Reads an item's label into a MAX_PATH buffer, so a longer label comes back cut short; a failed
// read leaves the zeroed buffer and gives an empty string.
std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// Wraps TVM_GETNEXTITEM: `which` picks the relation (root, caret, parent, child, next) and a null
// result means there is no such item.
HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT which) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

CStartMenuPanel::CStartMenuPanel(perivox::CMsiProduct* product, appfw::CWnd*)
    : appfw::CDialog(IDD_START_MENU_PANEL, nullptr), CConnerIconMixDlg(this), product(product) {}

CStartMenuPanel::~CStartMenuPanel() {
    // The tree goes before the images it shows.
    if (m_hWnd) DestroyWindow();
    if (m_images) ImageList_Destroy(m_images);
    if (m_folderIcon) DestroyIcon(m_folderIcon);
}

void CStartMenuPanel::DoDataExchange(appfw::CDataExchange* dx) {
    appfw::CDialog::DoDataExchange(dx);
    appfw::DDX_Control(dx, IDC_PAGE_TITLE, m_title);
    appfw::DDX_Control(dx, IDC_START_MENU_TEXT, m_text);
    appfw::DDX_Control(dx, IDC_START_MENU_NAME, m_name);
    appfw::DDX_Control(dx, IDC_START_MENU_PLACE_TEXT, m_placeText);
    appfw::DDX_Control(dx, IDC_START_MENU_TREE, m_tree);
    appfw::DDX_Control(dx, IDC_DESKTOP_SHORTCUT, m_desktop);
}

BOOL CStartMenuPanel::OnInitDialog() {
    appfw::CDialog::OnInitDialog();
    CreateCornerIcon(IDI_START_MENU_CORNER);
    // A negative height asks for a character height of 24 logical units, and a weight of 700 is
    // bold.
    SetTitleFont(m_title, m_titleFont, -24, 700, L"Tahoma");
    perivox::GuardWithPageErrorBox(m_hWnd, product, [this] { FillTexts(); });
    return TRUE;
}

void CStartMenuPanel::FillTexts() {
    const std::wstring name = product->GetProductName();
    // The product name fills the single field of each resource template.
    SetWindowTextW(m_text.m_hWnd,
                   perivox::FillTextFields(appfw::LoadResourceString(IDS_START_MENU_TEXT), {name}).c_str());
    SetWindowTextW(m_placeText.m_hWnd,
                   perivox::FillTextFields(appfw::LoadResourceString(IDS_START_MENU_PLACE), {name}).c_str());
    // When the shortcut is not offered the box is hidden and its check state is left alone.
    if (product->m_bDesktopShortcutOffered) {
        m_desktop.SendMessage(BM_SETCHECK, product->m_bDesktopShortcut ? BST_CHECKED : BST_UNCHECKED);
    } else {
        ShowWindow(m_desktop.m_hWnd, SW_HIDE);
    }
    // The icon is freed before it is loaded again, so a second FillTexts does not leak the first
    // one; the icon is kept for the image list and for the destructor.
    if (m_folderIcon) DestroyIcon(m_folderIcon);
    m_folderIcon = static_cast<HICON>(LoadImageW(appfw::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_TREE_FOLDER),
                                                 IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    BuildFolderTree();
}

void CStartMenuPanel::BuildFolderTree() {
    // The list holds only the folder icon, so image index 0 is the one every item uses; if the
    // icon failed to load, the list is empty.
    if (m_images) ImageList_Destroy(m_images);
    m_images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    if (m_images && m_folderIcon) ImageList_AddIcon(m_images, m_folderIcon);
    m_tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));

    // For example, "C:\Programs\Product" splits into rootPath "C:\Programs" and the name
    // "Product"; rootPath is kept because GetFolderPath builds on it.
    const perivox::StartMenuSplit split = perivox::SplitStartMenuFolder(product->m_strStartMenuFolder);
    SetWindowTextW(m_name.m_hWnd, split.name.c_str());
    rootPath = split.rootPath;

    const std::wstring rootText = appfw::LoadResourceString(IDS_START_MENU_ROOT);
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(rootText.c_str());
    insert.item.iImage = 0;
    insert.item.iSelectedImage = 0;
    insert.item.lParam = 0;
    const auto root =
        reinterpret_cast<HTREEITEM>(m_tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // Without a root item the tree stays empty, but the name and rootPath are already set.
    if (!root) return;
    AddSubfolders(root, rootPath, 1);
    m_tree.SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    // The root is made bold and selected so that, until the user picks another item, GetFolderPath
    // gives rootPath\name.
    TVITEMW bold{};
    bold.mask = TVIF_STATE;
    bold.hItem = root;
    bold.state = TVIS_BOLD;
    bold.stateMask = TVIS_BOLD;
    m_tree.SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&bold));
    m_tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
}

void CStartMenuPanel::AddSubfolders(HTREEITEM parent, const std::wstring& folder, int depth) {
    // Links and junctions are not followed and the depth is bounded, so a cycle on disk cannot
    // keep the walk going.
    if (depth > perivox::kStartMenuWalkDepth) return;
    WIN32_FIND_DATAW entry{};
    // The pattern folder\* lists every entry; if the folder is missing or unreadable the parent
    // simply gets no children.
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // Going by its tests, this drops "." and "..", plain files and reparse points such as
        // links and junctions.
        if (!perivox::IsListedStartMenuFolder(entry.dwFileAttributes, entry.cFileName)) continue;
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = entry.cFileName;
        insert.item.lParam = 0;
        const auto child =
            reinterpret_cast<HTREEITEM>(m_tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (!child) continue;
        TVITEMW image{};
        image.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        image.hItem = child;
        image.iImage = 0;
        image.iSelectedImage = 0;
        m_tree.SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&image));
        // The walk is depth first: a child's whole subtree is filled before its next sibling is
        // read.
        AddSubfolders(child, folder + L"\\" + entry.cFileName, depth + 1);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

std::wstring CStartMenuPanel::GetFolderName() const { return appfw::WindowText(m_name.m_hWnd); }

// Walks up from the selected item to the root, collecting labels, then reverses them. With B
// selected under A, the walk collects B and then A, reverses them to A, B, and gives
// rootPath\A\B\name. With the root or nothing selected, the list is empty and the result is
// rootPath\name.
std::wstring CStartMenuPanel::GetFolderPath() const {
    const std::wstring name = GetFolderName();
    const HWND tree = m_tree.m_hWnd;
    const HTREEITEM root = NextItem(tree, nullptr, TVGN_ROOT);
    HTREEITEM item = NextItem(tree, nullptr, TVGN_CARET);
    std::vector<std::wstring> levels;
    if (item && item != root) {
        for (; item && item != root; item = NextItem(tree, item, TVGN_PARENT)) levels.push_back(ItemText(tree, item));
        std::reverse(levels.begin(), levels.end());
    }
    return perivox::AssembleStartMenuPath(rootPath, levels, name);
}
