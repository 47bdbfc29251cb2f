/*
 * Turns byte counts into a figure with a unit, and fills a format string's "%d" and "%s" fields
 * from a list of numbers or texts. SizeFigureOf picks the unit from the size in whole kilobytes
 * and holds the figure within 32 bits. FillTextFields walks the format once and uses the fields in
 * order.
 */
#include "installer/look/look_text.h"

#include <limits>

namespace perivox {

namespace {

std::int32_t clamp32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::wstring text(const TextField& f) {
    if (const auto* s = std::get_if<std::wstring>(&f)) return *s;
    return std::to_wstring(std::get<std::int64_t>(f));
}

}  // namespace

SizeFigure SizeFigureOf(std::int64_t bytes) {
    const std::int64_t kb = bytes / 1024;  // truncates towards zero
    const std::int64_t magnitude = kb < 0 ? -kb : kb;
    // 0x5000 KB is 20 MB and 0x1400000 KB is 20 GB. For example, 30 MB is 31457280 bytes, so kb is
    // 30720. That is not below 0x5000 but is below 0x1400000, so the figure is 30 MB.
    if (magnitude < 0x5000) return {clamp32(kb), SizeUnit::KB};
    if (magnitude < 0x1400000) return {clamp32(kb / 1024), SizeUnit::MB};
    return {clamp32(kb / 1048576), SizeUnit::GB};
}

std::wstring FillTextFields(const std::wstring& format, const std::vector<TextField>& fields) {
    std::wstring out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A "%" at the very end, or one followed by any character other than "%", "d" or "s", is
        // copied as it is.
        if (format[i] == L'%' && i + 1 < format.size()) {
            const wchar_t c = format[i + 1];
            if (c == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            if (c == L'd' || c == L's') {
                if (next < fields.size()) out += text(fields[next]);
                // The counter moves on even when no value is left, so every later field also stays
                // empty.
                ++next;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace perivox
