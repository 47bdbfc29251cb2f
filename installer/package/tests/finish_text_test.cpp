// The finish page's result, icon and sentence, and the files-in-use list's rows and columns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installer/package/finish_text.h"
#include "installer/package/package_resource_ids.h"

namespace perivox {
namespace {

// FinishResultOf turns an execute-actions return code into one of three results: 0 gives
// Succeeded, 1602 gives CancelledByUser, and both 1603 and 1618 give Interrupted.
TEST(FinishResult, FollowsExecuteActionsResult) {
    EXPECT_EQ(FinishResultOf(0), FinishResult::Succeeded);
    EXPECT_EQ(FinishResultOf(1602), FinishResult::CancelledByUser);
    EXPECT_EQ(FinishResultOf(1603), FinishResult::Interrupted);
    EXPECT_EQ(FinishResultOf(1618), FinishResult::Interrupted);
}

// The expected table is indexed [r - 1][op - 1], for result values 1 to 3 and operations 1 to 5.
// For example, result value 2 with operation 3 expects expected[1][2] = 1038. The ids in a row do
// not rise with the operation, so they cannot be worked out from a base id.
TEST(FinishText, OneSentenceForEachResultAndOperation) {
    const unsigned expected[3][5] = {
        {1031, 1033, 1034, 1032, 1053}, {1035, 1037, 1038, 1036, 1055}, {1039, 1041, 1042, 1040, 1054}};
    for (int r = 1; r <= 3; ++r)
        for (int op = 1; op <= 5; ++op)
            EXPECT_EQ(FinishTextId(op, static_cast<FinishResult>(r)), expected[r - 1][op - 1]) << r << " " << op;
    // Operations 0 and 6 and result value 4 lie outside the table, and each of them yields 0.
    EXPECT_EQ(FinishTextId(0, FinishResult::Succeeded), 0u);
    EXPECT_EQ(FinishTextId(6, FinishResult::Succeeded), 0u);
    EXPECT_EQ(FinishTextId(1, static_cast<FinishResult>(4)), 0u);
    EXPECT_EQ(FinishIconId(FinishResult::Succeeded), 1020u);
    EXPECT_EQ(FinishIconId(FinishResult::CancelledByUser), 1021u);
    EXPECT_EQ(FinishIconId(FinishResult::Interrupted), 1022u);
    // Result value 0 has no icon and yields 0, just as an out-of-range text lookup does.
    EXPECT_EQ(FinishIconId(static_cast<FinishResult>(0)), 0u);
}

// The package's final text is used only after Succeeded, and only when it is non-empty; otherwise
// the table sentence is used. Whichever is chosen, its %s is replaced by the product name, as with
// "%s is ready" becoming "Kestrova is ready".
TEST(FinishText, TheFinalTextReplacesTheTableAfterASuccessOnly) {
    const std::wstring table = L"%s installed successfully";
    EXPECT_EQ(BuildResultText(FinishResult::Succeeded, L"", table, L"Kestrova"), L"Kestrova installed successfully");
    EXPECT_EQ(BuildResultText(FinishResult::Succeeded, L"%s is ready", table, L"Kestrova"), L"Kestrova is ready");
    EXPECT_EQ(BuildResultText(FinishResult::CancelledByUser, L"%s is ready", L"%s installation aborted by user", L"K"),
              L"K installation aborted by user");
    EXPECT_EQ(BuildResultText(FinishResult::Interrupted, L"%s is ready", L"%s updating was interrupted", L"K"),
              L"K updating was interrupted");
}

// Only the first %s is replaced, and the text is shown literally: a second %s, %d, %% and %n stay
// as written, and a % inside the product name ("100% Driver") is kept. A format with no %s is
// shown unchanged.
TEST(FinishText, ThePackagesTextIsShownNotRunAsAFormat) {
    const struct {
        const wchar_t* format;
        const wchar_t* product;
        const wchar_t* shown;
    } cases[] = {
        {L"%s done", L"100% Driver", L"100% Driver done"},
        {L"%s done %s", L"K", L"K done %s"},
        {L"%d%% of %s %n %x", L"K", L"%d%% of K %n %x"},
        {L"no product here", L"K", L"no product here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildResultText(FinishResult::Succeeded, c.format, L"unused", c.product), c.shown) << c.format;
}

// Field 0 is skipped and the remaining fields are paired in order. An odd last field is paired
// with an empty string, as c.exe is here.
TEST(FileInUseList, FieldsAfterTheFirstInPairs) {
    using P = std::pair<std::wstring, std::wstring>;
    // An empty list and a list holding only field 0 both give no rows.
    EXPECT_TRUE(ProcessPairs({}).empty());
    EXPECT_TRUE(ProcessPairs({L"template"}).empty());
    EXPECT_THAT(ProcessPairs({L"t", L"a.exe", L"A", L"b.exe", L"B", L"c.exe"}),
                ::testing::ElementsAre(P{L"a.exe", L"A"}, P{L"b.exe", L"B"}, P{L"c.exe", L""}));
}

// With 500 and 3, the first column is 500 / 3 = 166 and the second takes the remaining 334. Ten
// rows against a third argument of 10 still give 334. Eleven rows, more than 10, take the fourth
// argument off the second column: 334 - 17 = 317.
TEST(FileInUseList, ColumnsFillTheWidthUnlessRowsOverflow) {
    EXPECT_EQ(FileInUseColumns(500, 3, 10, 17).first, 166);
    EXPECT_EQ(FileInUseColumns(500, 3, 10, 17).second, 334);
    EXPECT_EQ(FileInUseColumns(500, 10, 10, 17).second, 334);
    EXPECT_EQ(FileInUseColumns(500, 11, 10, 17).second, 317);
}

}  // namespace
}  // namespace perivox
