/*
 * Holds the window-free decisions that the pages call. Each function maps its arguments straight
 * to a result with no shared state, so the pages themselves keep only the Windows calls.
 */
#include "installer/pages/page_rules.h"

namespace perivox {

namespace {

constexpr std::int32_t kAbsent = 1;
constexpr std::int32_t kLocal = 2;
constexpr std::int32_t kDisallowAbsent = 0x10;

}  // namespace

MaintenanceLayout MaintenanceLayoutFor(bool singleFeature, bool simpleMode) {
    // The fields in declaration order: Modify is shown unless there is a single feature, Repair
    // unless simple mode, and Remove always. Repair is preselected for a single feature, Modify
    // otherwise.
    MaintenanceLayout l{!singleFeature, !simpleMode, true, singleFeature ? 2 : 3, singleFeature};
    // Simple mode preselects Remove, whatever the feature count.
    if (simpleMode) l.preselected = 4;
    return l;
}

std::int32_t MaintenanceChoice(bool modifyChecked, bool repairChecked, bool removeChecked) {
    std::int32_t choice = 0;
    // Later checks overwrite earlier ones, so Remove wins over Repair and Repair wins over Modify.
    if (modifyChecked) choice = 3;
    if (repairChecked) choice = 2;
    if (removeChecked) choice = 4;
    return choice;
}

int CheckValueOf(std::uint32_t state) {
    // The check mark sits in bits 12 to 15 of the state, stored one higher. For example, 0x2000
    // gives 1 (ticked), 0x1000 gives 0, and no image gives -1, which is clamped to 0.
    const int index = static_cast<int>((state & kStateImageMask) >> 12) - 1;
    return index < 0 ? 0 : index;
}

bool RefusesStateChange(bool stateChanged, std::uint32_t oldState, std::uint32_t newState, bool hasFeature,
                        std::int32_t attributes) {
    if (!stateChanged || !hasFeature || !(attributes & kDisallowAbsent)) return false;
    // The list also reports focus and selection here: only the check mark's own change counts.
    if (((oldState ^ newState) & kStateImageMask) == 0) return false;
    // A change is refused only when the mark goes from set to clear; ticking such a feature
    // passes.
    return CheckValueOf(oldState) != 0 && CheckValueOf(newState) == 0;
}

FeatureTick FeatureTickStep(std::int32_t installed, std::int32_t action, bool nowChecked) {
    if (nowChecked) {
        // Ticking an absent feature asks for a local install. Ticking a local feature that was due
        // for removal only drops that pending action (0).
        if (installed == kAbsent) return {FeatureCall::Select, kLocal};
        if (installed == kLocal && action == kAbsent) return {FeatureCall::Select, 0};
    } else {
        if (installed == kLocal) return {FeatureCall::Deselect, kAbsent};
        if (installed == kAbsent && action == kLocal) return {FeatureCall::Deselect, 0};
    }
    // Any other pair asks nothing of the installer and keeps the action as it was.
    return {FeatureCall::None, action};
}

bool FeatureStartsChecked(std::int32_t installed, std::int32_t action) {
    return action == kLocal || installed == kLocal;
}

bool IsLowSpace(std::int64_t remainingBytes) { return remainingBytes <= 0; }

bool IsAcceptedInstallFolder(const std::wstring& text) {
    // For example, C:\Apps passes, while C:, Apps and \\server\share do not.
    return text.size() >= 3 && text[1] == L':' && text[2] == L'\\';
}

std::wstring BrowsedFolderText(const std::wstring& path) {
    if (!path.empty() && path.back() == L'\\') return path;
    return path + L'\\';
}

StartMenuSplit SplitStartMenuFolder(const std::wstring& startMenuFolder) {
    std::wstring copy = startMenuFolder;
    if (!copy.empty() && copy.back() == L'\\') copy.pop_back();
    const std::size_t last = copy.rfind(L'\\');
    if (last == std::wstring::npos) return {std::wstring(), copy};
    return {copy.substr(0, last), copy.substr(last + 1)};
}

std::wstring AssembleStartMenuPath(const std::wstring& rootPath, const std::vector<std::wstring>& levels,
                                   const std::wstring& name) {
    std::wstring path = rootPath;
    for (const std::wstring& level : levels) path += L'\\' + level;
    return path + L'\\' + name;
}

bool IsSafeStartMenuName(const std::wstring& name) {
    if (name == L"." || name == L"..") return false;
    return name.find_first_of(L"\\/:") == std::wstring::npos;
}

bool IsListedStartMenuFolder(std::uint32_t attributes, const std::wstring& name) {
    if (!(attributes & kAttributeDirectory) || (attributes & kAttributeReparsePoint)) return false;
    return name != L"." && name != L"..";
}

}  // namespace perivox
