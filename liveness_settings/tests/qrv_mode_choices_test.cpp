/*
 * Checks BuildQrvModeList, which turns a stored mode into the dialog's combo entries: 0, 1, 8 and
 * 9 select their place in a fixed four-entry table, and any other value is appended as a fifth,
 * selected entry showing it in upper-case hex.
 */
#include "liveness_settings/qrv_mode_choices.h"

#include <gtest/gtest.h>

namespace ondralt {
namespace {

std::wstring texts(const QrvModeList& list) {
    std::wstring all;
    // Joins the texts with a "|" after each, so an empty list gives an empty string.
    for (const auto& e : list.entries) all += e.text + L"|";
    return all;
}

TEST(QrvModeList, KnownModesSelectTheirEntryOfTheFixedTable) {
    const std::uint32_t modes[] = {0, 1, 8, 9};
    for (int i = 0; i < 4; ++i) {
        const QrvModeList list = BuildQrvModeList(modes[i]);
        EXPECT_EQ(texts(list), L"Off|PQRV|MQRV|PQRV + MQRV|");
        EXPECT_EQ(list.selected, i);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(list.entries[j].mode, modes[j]);
    }
}

TEST(QrvModeList, AnUnknownModeIsAddedAtTheEndInUpperCaseHexAndSelected) {
    const struct {
        std::uint32_t mode;
        const wchar_t* text;
    } cases[] = {{5, L"Mode: 5"}, {10, L"Mode: A"}, {0x100, L"Mode: 100"}, {0xFFFFFFFF, L"Mode: FFFFFFFF"}};
    for (const auto& c : cases) {
        const QrvModeList list = BuildQrvModeList(c.mode);
        ASSERT_EQ(list.entries.size(), 5u);
        EXPECT_EQ(list.entries[4].text, c.text);
        EXPECT_EQ(list.entries[4].mode, c.mode);
        EXPECT_EQ(list.selected, 4);
    }
}

}  // namespace
}  // namespace ondralt
