// The installer's progress records as a bar: the numbers of the records' fields, and the bar's
// range and position through reset, report and action-data ticks. The ticks are counted in 64
// bits and the position is held within the bar, so long or backward phases never wrap it.
// Portable.
#pragma once

#include <cstdint>
#include <string>

namespace perivox {

// The decimal value of the text's leading digits (optional sign; 0 when there are none),
// held within 32 bits.
std::int32_t FieldInteger(const std::wstring& text);

class InstallProgressBar {
public:
    // A new phase of `total` ticks (none below 0), forward or backward (a rollback runs the
    // bar back from full).
    void Reset(std::int32_t total, bool forward);
    // Adds `ticks` to the phase (none before the first reset with a total).
    void Report(std::int64_t ticks);

    bool HasTotal() const { return total_ != 0; }
    std::int32_t RangeMax() const { return total_ > 0 ? total_ : 0; }
    std::int32_t Position() const;
    std::int64_t Done() const { return done_; }

private:
    std::int32_t total_ = 0;
    bool forward_ = true;
    std::int64_t done_ = 0;
};

}  // namespace perivox
