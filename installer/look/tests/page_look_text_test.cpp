// Size figures and the filling of the string table's fields, natively.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "installer/look/look_text.h"

namespace perivox {
namespace {

TEST(PageLookText, SizeFigureUnitsAndEdges) {
    struct Case {
        std::int64_t bytes;
        std::int32_t value;
        SizeUnit unit;
    };
    const Case cases[] = {
        {1023, 0, SizeUnit::KB},
        {-2048, -2, SizeUnit::KB},
        {20971519, 20479, SizeUnit::KB},
        {20971520, 20, SizeUnit::MB},
        {-20971520, -20, SizeUnit::MB},
        {21474836479, 20479, SizeUnit::MB},
        {21474836480, 20, SizeUnit::GB},
        // 2^63 - 1 bytes is 8 Gi GB: beyond 32 bits, held at the largest figure.
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max(), SizeUnit::GB},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min(), SizeUnit::GB},
    };
    for (const Case& c : cases) {
        const auto f = SizeFigureOf(c.bytes);
        EXPECT_EQ(f.value, c.value) << c.bytes;
        EXPECT_EQ(f.unit, c.unit) << c.bytes;
    }
}

TEST(PageLookText, FieldsFilledInOrder) {
    EXPECT_EQ(FillTextFields(L"Error occurred during the operation. Error number: %d. Error description: %s ",
                             {std::int64_t{1603}, std::wstring(L"Fatal")}),
              L"Error occurred during the operation. Error number: 1603. Error description: Fatal ");
    EXPECT_EQ(FillTextFields(L"%s...", {std::wstring(L"Copying new files")}), L"Copying new files...");
    // A description that looks like a format is text, not a format.
    EXPECT_EQ(FillTextFields(L"%s", {std::wstring(L"%s %d %n")}), L"%s %d %n");
    EXPECT_EQ(FillTextFields(L"100%% %d %s", {std::int64_t{-5}}), L"100% -5 ");
}

}  // namespace
}  // namespace perivox
