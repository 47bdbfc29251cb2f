/*
 * Holds the finish page's logic without any window calls. It maps the installer's result code to a
 * FinishResult. It picks the sentence's string id and the icon id, and composes the sentence. It
 * also splits the files-in-use record into pairs and sizes that page's two columns.
 */
#include "installer/package/finish_text.h"

#include "installer/core/install_operation.h"
#include "installer/core/msi_api.h"
#include "installer/package/package_resource_ids.h"

namespace perivox {

FinishResult FinishResultOf(std::uint32_t executeResult) {
    if (executeResult == kErrorSuccess) return FinishResult::Succeeded;
    // Any other code, unknown ones included, counts as an interruption.
    if (executeResult == kErrorInstallUserExit) return FinishResult::CancelledByUser;
    return FinishResult::Interrupted;
}

unsigned FinishTextId(std::int32_t operation, FinishResult result) {
    // Rows follow the result (succeeded, cancelled, interrupted); columns follow the operation in
    // the order install, repair, modify, remove, update.
    static const unsigned table[3][5] = {
        {IDS_FINISH_INSTALLED, IDS_FINISH_REPAIRED, IDS_FINISH_MODIFIED, IDS_FINISH_REMOVED, IDS_FINISH_UPDATED},
        {IDS_FINISH_INSTALL_ABORTED, IDS_FINISH_REPAIR_ABORTED, IDS_FINISH_MODIFY_ABORTED, IDS_FINISH_REMOVE_ABORTED,
         IDS_FINISH_UPDATE_ABORTED},
        {IDS_FINISH_INSTALL_INTERRUPTED, IDS_FINISH_REPAIR_INTERRUPTED, IDS_FINISH_MODIFY_INTERRUPTED,
         IDS_FINISH_REMOVE_INTERRUPTED, IDS_FINISH_UPDATE_INTERRUPTED},
    };
    const auto r = static_cast<std::int32_t>(result);
    // Out-of-range inputs return 0, and the caller then uses an empty format.
    if (r < 1 || r > 3 || operation < kOperationInstall || operation > kOperationUpdate) return 0;
    return table[r - 1][operation - 1];
}

unsigned FinishIconId(FinishResult result) {
    switch (result) {
    case FinishResult::Succeeded:
        return IDI_RESULT_SUCCEEDED;
    case FinishResult::CancelledByUser:
        return IDI_RESULT_CANCELLED;
    case FinishResult::Interrupted:
        return IDI_RESULT_INTERRUPTED;
    }
    // Reached only by a value outside the enum's three named results.
    return 0;
}

std::wstring InsertProductName(const std::wstring& format, const std::wstring& productName) {
    std::wstring text = format;
    const std::size_t at = text.find(L"%s");
    // Replaces only the first "%s"; e.g. "%s installed (%s)" with "Foo" gives "Foo installed
    // (%s)". Text without "%s" comes back unchanged.
    if (at != std::wstring::npos) text.replace(at, 2, productName);
    return text;
}

std::wstring BuildResultText(FinishResult result, const std::wstring& finalText, const std::wstring& tableFormat,
                             const std::wstring& productName) {
    // The package's text is shown, never run as a format: only its first "%s" is filled.
    const std::wstring& format = result == FinishResult::Succeeded && !finalText.empty() ? finalText : tableFormat;
    return InsertProductName(format, productName);
}

std::vector<std::pair<std::wstring, std::wstring>> ProcessPairs(const std::vector<std::wstring>& fields) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    // Starts at index 1 to skip field 0; e.g. {t, a.exe, App A, b.exe} gives {a.exe, App A} and
    // {b.exe, ""}, and fewer than two fields give no pairs.
    for (std::size_t i = 1; i < fields.size(); i += 2)
        pairs.emplace_back(fields[i], i + 1 < fields.size() ? fields[i + 1] : std::wstring());
    return pairs;
}

ColumnWidths FileInUseColumns(int clientWidth, std::size_t rows, int rowsPerPage, int scrollBarWidth) {
    // Integer division gives the remainder to the second column; e.g. 301 gives 100 and 201.
    ColumnWidths w{clientWidth / 3, clientWidth - clientWidth / 3};
    // A negative rows-per-page count leaves both widths unchanged.
    if (rowsPerPage >= 0 && rows > static_cast<std::size_t>(rowsPerPage)) w.second -= scrollBarWidth;
    return w;
}

}  // namespace perivox
