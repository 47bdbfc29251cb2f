/*
 * Supplies the number parsing and bar arithmetic behind the progress handling. FieldInteger reads
 * a record field as a saturated 32-bit integer. InstallProgressBar adds ticks reported against a
 * total and maps them to a bar position, reversed for a backward bar.
 */
#include "installer/package/install_ui_progress.h"

#include <algorithm>
#include <limits>

namespace perivox {

std::int32_t FieldInteger(const std::wstring& text) {
    std::size_t i = 0;
    bool negative = false;
    // An optional sign is allowed, and the first non-digit ends the number; e.g. "12ab" gives 12,
    // and "" or "-" gives 0.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    std::int64_t value = 0;
    // The limit is 2^31, so "-2147483648" is exact, while "99999999999" saturates to 2147483647.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - L'0'));
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void InstallProgressBar::Reset(std::int32_t total, bool forward) {
    total_ = total;
    forward_ = forward;
    done_ = 0;
}

void InstallProgressBar::Report(std::int64_t ticks) {
    // Before a reset with a nonzero total, reports are ignored.
    if (total_ == 0) return;
    // Far beyond any bar, and far from the 64-bit limits.
    constexpr std::int64_t bound = std::int64_t{1} << 40;
    // Clamping to ±2^40 keeps repeated sums far from 64-bit overflow.
    done_ = std::clamp<std::int64_t>(done_ + ticks, -bound, bound);
}

std::int32_t InstallProgressBar::Position() const {
    const std::int64_t max = RangeMax();
    // Clamps done into 0..max; e.g. with max 100 and done 30, a backward bar shows 70.
    const std::int64_t done = std::clamp<std::int64_t>(done_, 0, max);
    return static_cast<std::int32_t>(forward_ ? done : max - done);
}

}  // namespace perivox
