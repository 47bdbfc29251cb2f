// The progress records' numbers and the bar they drive.
#include <gtest/gtest.h>

#include <limits>

#include "installer/package/install_ui_progress.h"

namespace perivox {
namespace {

// FieldInteger reads an optional sign followed by leading digits and stops at the first non-digit.
// When no digit leads, as with "", "abc", "-" or " 5", it returns 0. Values outside 32 bits are
// clamped, so "2147483648" gives the maximum and "-99999999999" gives the minimum.
TEST(FieldInteger, LeadingDigitsWithTheirSignHeldWithin32Bits) {
    const struct {
        const wchar_t* text;
        std::int32_t value;
    } cases[] = {
        {L"0", 0},
        {L"1234", 1234},
        {L"-56", -56},
        {L"+7", 7},
        {L"12abc", 12},
        {L"", 0},
        {L"abc", 0},
        {L"-", 0},
        {L" 5", 0},
        {L"2147483647", 2147483647},
        {L"2147483648", 2147483647},
        {L"99999999999999999999", 2147483647},
        {L"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {L"-99999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldInteger(c.text), c.value) << c.text;
}

// Reports add up: 250 shows as 250, then 250 + 900 = 1150 is held at 1000. Adding -2000 gives
// -850, which is held at 0.
TEST(InstallProgressBar, AForwardPhaseRunsFromEmptyToFullAndStopsThere) {
    InstallProgressBar bar;
    bar.Reset(1000, true);
    EXPECT_EQ(bar.RangeMax(), 1000);
    EXPECT_EQ(bar.Position(), 0);
    bar.Report(250);
    EXPECT_EQ(bar.Position(), 250);
    bar.Report(900);
    EXPECT_EQ(bar.Position(), 1000);
    bar.Report(-2000);
    EXPECT_EQ(bar.Position(), 0);
}

// In a backward phase the position is the total minus what is done: 400 - 100 = 300. Then 100 +
// 1000 = 1100 done gives 400 - 1100, which is held at 0.
TEST(InstallProgressBar, ABackwardPhaseRunsFromFullToEmpty) {
    InstallProgressBar bar;
    bar.Reset(400, false);
    EXPECT_EQ(bar.RangeMax(), 400);
    EXPECT_EQ(bar.Position(), 400);
    bar.Report(100);
    EXPECT_EQ(bar.Position(), 300);
    bar.Report(1000);
    EXPECT_EQ(bar.Position(), 0);
}

// Done is 64 bits wide, so three maximum reports sum past the 32-bit maximum while the position
// stays at the range maximum.
TEST(InstallProgressBar, TicksBeyond32BitsNeverWrapTheBar) {
    InstallProgressBar bar;
    bar.Reset(std::numeric_limits<std::int32_t>::max(), true);
    for (int i = 0; i < 3; ++i) bar.Report(std::numeric_limits<std::int32_t>::max());
    EXPECT_GT(bar.Done(), std::int64_t{std::numeric_limits<std::int32_t>::max()});
    EXPECT_EQ(bar.Position(), std::numeric_limits<std::int32_t>::max());
}

// Before any Reset there is no total, so a report is dropped and Done stays 0.
TEST(InstallProgressBar, NothingMovesBeforeAResetWithATotal) {
    InstallProgressBar bar;
    bar.Report(50);
    EXPECT_FALSE(bar.HasTotal());
    EXPECT_EQ(bar.Done(), 0);
    bar.Reset(-5, true);  // a negative total gives an empty bar
    EXPECT_EQ(bar.RangeMax(), 0);
    bar.Report(3);
    EXPECT_EQ(bar.Position(), 0);
}

// A Reset clears the ticks already done, so the 60 from the first phase are not carried into the
// second.
TEST(InstallProgressBar, AResetStartsTheCountAgain) {
    InstallProgressBar bar;
    bar.Reset(100, true);
    bar.Report(60);
    bar.Reset(200, true);
    EXPECT_EQ(bar.Done(), 0);
    EXPECT_EQ(bar.Position(), 0);
}

}  // namespace
}  // namespace perivox
