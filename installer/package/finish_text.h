// What the finish page says: the result of the run, its icon and its sentence, and the
// files-in-use page's list. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace perivox {

enum class FinishResult : std::int32_t {
    Succeeded = 1,
    CancelledByUser = 2,
    Interrupted = 3,
};

// ExecuteAction's result as the finish page's: 0 succeeded, 1602 cancelled, else interrupted.
FinishResult FinishResultOf(std::uint32_t executeResult);

// The sentence's string id for the result and operation; 0 outside the table.
unsigned FinishTextId(std::int32_t operation, FinishResult result);
// The result icon's id; 0 for a result outside 1 to 3.
unsigned FinishIconId(FinishResult result);

// `format` with the product name in place of its first "%s"; everything else, "%" and other
// conversions included, is shown as it stands.
std::wstring InsertProductName(const std::wstring& format, const std::wstring& productName);

// The sentence: a final text from the package after a successful run, else the table's
// `tableFormat`, with the product name inserted.
std::wstring BuildResultText(FinishResult result, const std::wstring& finalText, const std::wstring& tableFormat,
                             const std::wstring& productName);

// The files-in-use record's fields from index 1 on in pairs {process, blocking application};
// an odd last field gets an empty second. Field 0 is not shown.
std::vector<std::pair<std::wstring, std::wstring>> ProcessPairs(const std::vector<std::wstring>& fields);

struct ColumnWidths {
    int first, second;
};
// The list's two columns over `clientWidth`: a third and the rest, the second narrowed by a
// vertical scroll bar's width when there are more rows than fit.
ColumnWidths FileInUseColumns(int clientWidth, std::size_t rows, int rowsPerPage, int scrollBarWidth);

}  // namespace perivox
