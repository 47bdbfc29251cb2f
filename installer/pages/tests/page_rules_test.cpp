/*
 * Table-driven checks of the page rules that need no window. They cover the maintenance page's
 * layout and the choice it returns, the list-view check bits, when an untick is refused, and how
 * ticking steps a feature's action. They also cover low space, which folder texts are accepted,
 * and the start-menu split, path assembly, name check and folder walk filter.
 */
#include "installer/pages/page_rules.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace perivox {
namespace {

TEST(MaintenanceRules, ChoicesShownAndPreselectedByFlags) {
    struct Case {
        bool single, simple;
        bool modify, repair, remove;
        std::int32_t preselected;
        bool movedUp;
    };
    // Single hides modify and moves the rest up, and simple hides repair; preselected uses the
    // same values MaintenanceChoice returns: 3 modify, 2 repair, 4 remove.
    const Case cases[] = {
        {false, false, true, true, true, 3, false},
        {true, false, false, true, true, 2, true},
        {false, true, true, false, true, 4, false},
        {true, true, false, false, true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "single " << c.single << " simple " << c.simple);
        const MaintenanceLayout l = MaintenanceLayoutFor(c.single, c.simple);
        EXPECT_EQ(l.modifyShown, c.modify);
        EXPECT_EQ(l.repairShown, c.repair);
        EXPECT_EQ(l.removeShown, c.remove);
        EXPECT_EQ(l.preselected, c.preselected);
        EXPECT_EQ(l.movedUp, c.movedUp);
    }
}

TEST(MaintenanceRules, ContinueTakesTheLastCheckedButton) {
    // The later checked button wins: modify with repair gives 2, modify with remove gives 4, and
    // none checked gives 0.
    EXPECT_EQ(MaintenanceChoice(true, false, false), 3);
    EXPECT_EQ(MaintenanceChoice(false, true, false), 2);
    EXPECT_EQ(MaintenanceChoice(false, false, true), 4);
    EXPECT_EQ(MaintenanceChoice(true, true, false), 2);
    EXPECT_EQ(MaintenanceChoice(true, false, true), 4);
    EXPECT_EQ(MaintenanceChoice(false, false, false), 0);
}

TEST(ComponentRules, CheckValueIsTheStateImageLessOne) {
    // Index 0 also gives 0, not -1; 0xF003 has index 15 and gives 14, with the low selection bits
    // ignored.
    EXPECT_EQ(CheckValueOf(0x0000), 0);
    EXPECT_EQ(CheckValueOf(0x1000), 0);
    EXPECT_EQ(CheckValueOf(0x2000 | kStateSelected), 1);
    EXPECT_EQ(CheckValueOf(0xF003), 14);
}

TEST(ComponentRules, OnlyUntickingAFeatureThatMustStayIsRefused) {
    constexpr std::uint32_t ticked = 0x2000, unticked = 0x1000, focused = 0x0001;
    struct Case {
        const char* what;
        bool stateChanged;
        std::uint32_t oldState, newState;
        bool hasFeature;
        std::int32_t attributes;
        bool refused;
    };
    // Refused only when the state changed, the row already has its feature, the attributes are
    // 0x10, and the tick goes from ticked to unticked; selection and focus bits play no part.
    const Case cases[] = {
        {"untick, must stay", true, ticked, unticked, true, 0x10, true},
        {"untick, must stay, selected too", true, ticked | kStateSelected, unticked | kStateSelected, true, 0x10, true},
        {"untick, other attributes", true, ticked, unticked, true, 0x08, false},
        {"tick, must stay", true, unticked, ticked, true, 0x10, false},
        {"selection and focus of a ticked row", true, ticked, ticked | kStateSelected | focused, true, 0x10, false},
        {"selection only, bits masked", true, 0, kStateSelected | focused, true, 0x10, false},
        {"no state in the change", false, ticked, unticked, true, 0x10, false},
        {"row without its feature yet", true, ticked, unticked, false, 0x10, false},
        {"first check mark of a new row", true, 0, ticked, true, 0x10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RefusesStateChange(c.stateChanged, c.oldState, c.newState, c.hasFeature, c.attributes), c.refused);
    }
}

TEST(ComponentRules, TickAndUntickByInstalledAndActionState) {
    struct Case {
        std::int32_t installed, action;
        bool checked;
        FeatureCall call;
        std::int32_t after;
    };
    // Each row gives the installed state, the current action and the new tick, followed by the
    // installer call and the action that results. For example, installed 2 with action 0 is
    // already ticked, so ticking it makes no call.
    const Case cases[] = {
        {1, 1, true, FeatureCall::Select, 2},    {1, 0, true, FeatureCall::Select, 2},
        {1, 2, false, FeatureCall::Deselect, 0}, {1, 1, false, FeatureCall::None, 1},
        {2, 1, true, FeatureCall::Select, 0},    {2, 0, true, FeatureCall::None, 0},
        {2, 0, false, FeatureCall::Deselect, 1}, {2, 2, false, FeatureCall::Deselect, 1},
        {0, 1, true, FeatureCall::None, 1},      {0, 2, false, FeatureCall::None, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << "/" << c.action << (c.checked ? " tick" : " untick"));
        const FeatureTick t = FeatureTickStep(c.installed, c.action, c.checked);
        EXPECT_EQ(t.call, c.call);
        EXPECT_EQ(t.action, c.after);
    }
}

TEST(ComponentRules, InstalledFeatureUntickedAndTickedAgainEndsWithActionZero) {
    // Unticking moves action 0 to 1; ticking again from 1 selects and lands on 0, not on 2.
    FeatureTick t = FeatureTickStep(2, 0, false);
    EXPECT_EQ(t.call, FeatureCall::Deselect);
    t = FeatureTickStep(2, t.action, true);
    EXPECT_EQ(t.call, FeatureCall::Select);
    EXPECT_EQ(t.action, 0);
}

TEST(ComponentRules, StartsCheckedWhenInstalledOrToBeInstalled) {
    // Starts checked when the installed state or the action is 2.
    EXPECT_TRUE(FeatureStartsChecked(2, 0));
    EXPECT_TRUE(FeatureStartsChecked(1, 2));
    EXPECT_FALSE(FeatureStartsChecked(1, 1));
    EXPECT_FALSE(FeatureStartsChecked(0, 0));
}

TEST(SpaceRules, LowWhenNothingRemains) {
    // Zero or a negative amount of remaining space counts as low; 1 does not.
    EXPECT_TRUE(IsLowSpace(0));
    EXPECT_TRUE(IsLowSpace(-512));
    EXPECT_FALSE(IsLowSpace(1));
}

TEST(FolderRules, OnlyADrivePathWithItsBackslashIsHandedOn) {
    struct Case {
        const wchar_t* text;
        bool accepted;
    };
    // Only a drive letter, a colon and a backslash at the start is accepted; a share, a relative
    // or drive-relative path, and the empty text are refused.
    const Case cases[] = {
        {L"D", false},         {L"D:", false},      {L"D:\\", true},
        {L"D:\\D", true},      {L"D:\\Data", true}, {L"\\\\server\\share", false},
        {L"Data\\Sub", false}, {L"D:Data", false},  {L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        EXPECT_EQ(IsAcceptedInstallFolder(c.text), c.accepted);
    }
}

TEST(FolderRules, BrowsedFolderGetsOneTrailingBackslash) {
    EXPECT_EQ(BrowsedFolderText(L"C:\\Program Files\\Kestrova"), L"C:\\Program Files\\Kestrova\\");
    EXPECT_EQ(BrowsedFolderText(L"C:\\"), L"C:\\");
}

TEST(StartMenuRules, FolderSplitsIntoRootAndName) {
    // One trailing backslash is dropped before the split at the last backslash; text with no
    // backslash gives an empty root.
    const StartMenuSplit s = SplitStartMenuFolder(L"C:\\Users\\u\\Start Menu\\Programs\\Product\\");
    EXPECT_EQ(s.rootPath, L"C:\\Users\\u\\Start Menu\\Programs");
    EXPECT_EQ(s.name, L"Product");
    const StartMenuSplit noSlash = SplitStartMenuFolder(L"C:\\Programs\\Product");
    EXPECT_EQ(noSlash.rootPath, L"C:\\Programs");
    EXPECT_EQ(noSlash.name, L"Product");
    const StartMenuSplit bare = SplitStartMenuFolder(L"Product");
    EXPECT_EQ(bare.rootPath, L"");
    EXPECT_EQ(bare.name, L"Product");
}

TEST(StartMenuRules, PathFollowsTheSelectedFolderAtAnyDepth) {
    const std::wstring root = L"C:\\Programs";
    EXPECT_EQ(AssembleStartMenuPath(root, {}, L"Product"), L"C:\\Programs\\Product");
    EXPECT_EQ(AssembleStartMenuPath(root, {L"A"}, L"X"), L"C:\\Programs\\A\\X");
    EXPECT_EQ(AssembleStartMenuPath(root, {L"A", L"B"}, L"X"), L"C:\\Programs\\A\\B\\X");
    // An empty name still gets its separator, so the path ends in a backslash.
    EXPECT_EQ(AssembleStartMenuPath(root, {}, L""), L"C:\\Programs\\");
}

TEST(StartMenuRules, NamesThatLeaveTheStartMenuAreRefused) {
    // "." and "..", any slash or backslash, and drive forms are refused; the empty name and names
    // that only contain dots pass.
    for (const wchar_t* bad : {L"..", L".", L"..\\..\\Startup", L"a/b", L"a\\b", L"C:", L"D:\\x"}) {
        EXPECT_FALSE(IsSafeStartMenuName(bad)) << std::string(bad, bad + std::wcslen(bad));
    }
    for (const wchar_t* good : {L"Product", L"My Product 2", L"", L"...x", L"a.b"}) {
        EXPECT_TRUE(IsSafeStartMenuName(good)) << std::string(good, good + std::wcslen(good));
    }
}

TEST(StartMenuRules, WalkListsRealFoldersOnly) {
    // 0x10 is the Win32 directory bit; hidden (0x02) and system (0x04) folders are still listed,
    // while the archive-only file (0x20) and a reparse point (0x400) are not.
    EXPECT_TRUE(IsListedStartMenuFolder(0x10, L"Accessories"));
    EXPECT_TRUE(IsListedStartMenuFolder(0x10 | 0x02 | 0x04, L"Hidden system"));
    EXPECT_FALSE(IsListedStartMenuFolder(0x10, L"."));
    EXPECT_FALSE(IsListedStartMenuFolder(0x10, L".."));
    EXPECT_FALSE(IsListedStartMenuFolder(0x20, L"file.lnk"));
    EXPECT_FALSE(IsListedStartMenuFolder(0x10 | 0x400, L"link to a parent"));
}

}  // namespace
}  // namespace perivox
