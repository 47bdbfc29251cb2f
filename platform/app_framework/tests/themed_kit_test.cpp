// The kit's fonts and colours as the programs' dialogs take them.
#include "platform/app_framework/themed_kit.h"

#include <gtest/gtest.h>

namespace appfw {
namespace {

LONG height(HFONT font) {
    LOGFONTW f{};
    EXPECT_NE(GetObjectW(font, sizeof f, &f), 0);
    return f.lfHeight < 0 ? -f.lfHeight : f.lfHeight;
}

TEST(ThemedKit, LargeFontIsOneAndAHalfTimesTheRegularHeightPlusTwo) {
    const LONG regular = height(kit::RegularFont());
    ASSERT_GT(regular, 0);
    EXPECT_EQ(height(kit::LargeFont()), (regular + 2) * 3 / 2);
    EXPECT_GT(height(kit::LargeFont()), regular);
}

TEST(ThemedKit, HotLinkColourIsTheSystemsHyperlinkColour) {
    EXPECT_EQ(kit::HotLinkTextColor(), GetSysColor(COLOR_HOTLIGHT));
}

}  // namespace
}  // namespace appfw
