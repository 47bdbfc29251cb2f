// The threshold as the dialog shows it, reads it back and stores it.
#include <gtest/gtest.h>

#include <optional>

#include "liveness_settings/qrv_settings.h"
#include "platform/app_framework/number_text.h"

namespace ondralt {
namespace {

// nothing: refused (not a number, or outside 0..1)
std::optional<std::uint32_t> storedFromText(const wchar_t* text) {
    double v = 0;
    // The range test is inclusive: "1" is accepted and "1.0001" is refused.
    if (!appfw::ParseLeadingDouble(text, v) || !appfw::WithinRange(v, 0.0, 1.0)) return std::nullopt;
    // Scaling by 10000 cuts the fraction off: "0.99999" gives 9999 and "0.00005" gives 0.
    return StoredThreshold(v);
}

// Only the leading number counts, so "0.5xyz" gives 5000 and "1e" gives 1. Leading spaces are
// skipped, and nan and inf are refused.
TEST(ThresholdText, TypedTextToStoredValue) {
    const struct {
        const wchar_t* text;
        std::optional<std::uint32_t> stored;
    } cases[] = {
        {L"0.0003", 2},  // 0.0003 x 10000 is just below 3 in double arithmetic
        {L"0.99999", 9999},     {L"0.00005", 0},           {L"0.5xyz", 5000},       {L"-0", 0},
        {L"1", 10000},          {L"  0.25", 2500},         {L".5", 5000},           {L"5e-1", 5000},
        {L"1e", 10000},         {L"1.0001", std::nullopt}, {L"-0.1", std::nullopt}, {L"1e999", std::nullopt},
        {L"", std::nullopt},    {L"abc", std::nullopt},    {L".", std::nullopt},    {L"-", std::nullopt},
        {L"nan", std::nullopt}, {L"inf", std::nullopt},    {L"-inf", std::nullopt}, {L"infinity", std::nullopt},
    };
    // The wide text is narrowed char by char, only so that a failing case can be named in the
    // output.
    for (const auto& c : cases)
        EXPECT_EQ(storedFromText(c.text), c.stored) << std::string(c.text, c.text + wcslen(c.text));
}

// nan and inf must fail in the parser itself, because a NaN would not be caught by a
// comparison-based range test.
TEST(ThresholdText, NonNumbersAreRefusedBeforeTheRangeTest) {
    double v = 0.25;
    for (const wchar_t* text : {L"nan", L"NaN(1)", L"inf", L"x0.5", L"+", L"e5"}) {
        EXPECT_FALSE(appfw::ParseLeadingDouble(text, v));
    }
    // Hex notation is not read: only the leading "0" counts.
    EXPECT_TRUE(appfw::ParseLeadingDouble(L"0x1p-2", v));  // a decimal 0 followed by letters
    EXPECT_EQ(v, 0.0);
}

TEST(ThresholdText, StoredValueShownInGeneralStyle) {
    const struct {
        std::uint32_t stored;
        const wchar_t* shown;
    } cases[] = {{3500, L"0.35"}, {10000, L"1"}, {0, L"0"}, {3, L"0.0003"}, {1234, L"0.1234"}, {1, L"0.0001"}};
    // The stored value is divided by 10000 and printed in its shortest general form, so 3500 shows
    // as "0.35" and 10000 as "1".
    for (const auto& c : cases) EXPECT_EQ(appfw::FormatDouble(c.stored / 10000.0), c.shown);
}

TEST(ThresholdText, ShownThenReadBackReDerivesTheStoredValue) {
    // Saving after a change of the mode alone: a stored 3 comes back as 2.
    EXPECT_EQ(storedFromText(appfw::FormatDouble(3 / 10000.0).c_str()), 2u);
    // 3500 survives the trip from shown text back to a stored value unchanged.
    EXPECT_EQ(storedFromText(appfw::FormatDouble(3500 / 10000.0).c_str()), 3500u);
}

TEST(FormatPrompt, FillsBothPlaces) {
    // %1 and %2 are filled from the formatted bounds 0 and 1.
    EXPECT_EQ(
        appfw::FormatPrompt(L"Enter a number between %1 and %2.", appfw::FormatDouble(0.0), appfw::FormatDouble(1.0)),
        L"Enter a number between 0 and 1.");
    // The places are filled by number, not by order, and a % without a digit is left as it is.
    EXPECT_EQ(appfw::FormatPrompt(L"%2-%1 100%", L"a", L"b"), L"b-a 100%");
}

}  // namespace
}  // namespace ondralt
