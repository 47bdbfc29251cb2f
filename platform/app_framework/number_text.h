// The text side of exchanging a floating value with an edit control. Portable, so the rules
// of what is a number are tested natively.
#pragma once

#include <string>

namespace appfw {

// "%.*g" with 15 significant digits: 0.35 -> "0.35", 1.0 -> "1", 0.0 -> "0".
std::wstring FormatDouble(double value);

// Reads the decimal number at the start of `text` (leading blanks, sign, digits with an
// optional point, optional exponent); what follows it is ignored. "nan", "inf" and the like
// are not numbers here: converting them further would be undefined.
bool ParseLeadingDouble(const wchar_t* text, double& value);

// The closed-range test of a validated value, false for NaN.
inline bool WithinRange(double value, double minValue, double maxValue) {
    return value >= minValue && value <= maxValue;
}

// Replaces %1 and %2 in `format`, as the framework's prompts are written.
std::wstring FormatPrompt(const std::wstring& format, const std::wstring& first, const std::wstring& second);

}  // namespace appfw
