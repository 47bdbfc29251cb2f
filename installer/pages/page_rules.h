// The wizard pages' rules that need no window: the maintenance choices, the component list's
// tick rules, the installation folder a page hands on, the start-menu folder it assembles and
// the walk of the folders beside it. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace perivox {

// --- maintenance page

struct MaintenanceLayout {
    bool modifyShown, repairShown, removeShown;
    // The choice checked at start: 3 modify, 2 repair, 4 remove.
    std::int32_t preselected;
    // Repair and Remove all move up into the place of the hidden Add/Remove.
    bool movedUp;
};
MaintenanceLayout MaintenanceLayoutFor(bool singleFeature, bool simpleMode);
// Continue: 3, 2, 4 for the checked buttons in that order, the last checked one winning; 0
// when none is checked (the page then stays).
std::int32_t MaintenanceChoice(bool modifyChecked, bool repairChecked, bool removeChecked);

// --- component list

// List-view state bits as the list reports them.
inline constexpr std::uint32_t kStateSelected = 0x0002;
inline constexpr std::uint32_t kStateImageMask = 0xF000;

// The check mark a row state carries: its state-image index less one, never negative.
int CheckValueOf(std::uint32_t state);
// Whether the list must refuse a row's state change: only a ticked row of a feature the user
// may not remove (attribute 16) becoming unticked; selection and focus always pass.
bool RefusesStateChange(bool stateChanged, std::uint32_t oldState, std::uint32_t newState, bool hasFeature,
                        std::int32_t attributes);

enum class FeatureCall { None, Select, Deselect };
struct FeatureTick {
    FeatureCall call;
    std::int32_t action;  // the feature's action state afterwards (1 absent, 2 local, 0 other)
};
// What a tick or an untick of a row asks of the installer, by the feature's installed and
// action states (1 absent, 2 local, 0 any other).
FeatureTick FeatureTickStep(std::int32_t installed, std::int32_t action, bool nowChecked);
// Whether a row's check mark is set when the list is filled.
bool FeatureStartsChecked(std::int32_t installed, std::int32_t action);

// Space left after the installation is zero or less.
bool IsLowSpace(std::int64_t remainingBytes);

// --- installation folder

// A folder the page hands to the product: a drive letter's colon and backslash first.
bool IsAcceptedInstallFolder(const std::wstring& text);
// A folder picked in the browser, as the edit shows it: with one trailing backslash.
std::wstring BrowsedFolderText(const std::wstring& path);

// --- start menu

struct StartMenuSplit {
    std::wstring rootPath;  // the folder that holds the product's folder
    std::wstring name;      // the product's folder name
};
// The product's start-menu target path, one trailing backslash dropped, split at its last one.
StartMenuSplit SplitStartMenuFolder(const std::wstring& startMenuFolder);
// rootPath, then each folder from below the tree's root down to the selected one, then the
// name, joined with backslashes.
std::wstring AssembleStartMenuPath(const std::wstring& rootPath, const std::vector<std::wstring>& levels,
                                   const std::wstring& name);
// A folder name that stays inside the start menu: no separator, no drive colon, not "." or
// "..". An empty name is allowed (the product's folder is then the chosen folder itself).
bool IsSafeStartMenuName(const std::wstring& name);

// How deep the folder walk goes below the tree's root.
inline constexpr int kStartMenuWalkDepth = 16;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;
// Whether an enumerated entry becomes a tree item (and is walked in turn): a real directory
// other than "." and ".."; links and junctions are skipped, so a cycle cannot recur.
bool IsListedStartMenuFolder(std::uint32_t attributes, const std::wstring& name);

}  // namespace perivox
