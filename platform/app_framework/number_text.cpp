/*
 * Converts between double values and edit-control text, and fills prompt templates. FormatDouble
 * prints with DBL_DIG significant digits. ParseLeadingDouble matches a decimal prefix by hand and
 * only then passes that prefix to wcstod, so the scan, not the C library, decides what counts as a
 * number. FormatPrompt substitutes %1 and %2 in a single pass.
 */
#include "platform/app_framework/number_text.h"

#include <cfloat>
#include <cstdlib>
#include <cwchar>

namespace appfw {

std::wstring FormatDouble(double value) {
    wchar_t text[64];
    // 64 wide characters hold any %.15g output; the longest form, such as
    // "-1.23456789012346e+308", is 22 characters.
    std::swprintf(text, sizeof text / sizeof text[0], L"%.*g", DBL_DIG, value);
    return text;
}

bool ParseLeadingDouble(const wchar_t* text, double& value) {
    if (!text) return false;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t') ++p;
    const wchar_t* start = p;
    if (*p == L'+' || *p == L'-') ++p;
    bool digits = false;
    while (*p >= L'0' && *p <= L'9') ++p, digits = true;
    if (*p == L'.') {
        ++p;
        while (*p >= L'0' && *p <= L'9') ++p, digits = true;
    }
    // Only spaces and tabs are skipped. "." or "-" alone has no digit and fails, while "5." and
    // ".5" pass.
    if (!digits) return false;
    if (*p == L'e' || *p == L'E') {
        const wchar_t* q = p + 1;
        if (*q == L'+' || *q == L'-') ++q;
        // An exponent with no digit is left out of the match, so "3e" and "3e+" both read as 3.
        if (*q >= L'0' && *q <= L'9') {
            while (*q >= L'0' && *q <= L'9') ++q;
            p = q;
        }
    }
    // Only the matched prefix reaches wcstod, so it cannot read a hexadecimal or special form.
    const std::wstring number(start, p);
    wchar_t* end = nullptr;
    value = std::wcstod(number.c_str(), &end);
    // False when wcstod stops before the end of the matched text.
    return end == number.c_str() + number.size();
}

std::wstring FormatPrompt(const std::wstring& format, const std::wstring& first, const std::wstring& second) {
    std::wstring out;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' followed by any other character, or at the very end, is copied as it is.
        // Substituted text is not scanned again, so a "%1" inside `first` stays literal.
        if (format[i] == L'%' && i + 1 < format.size() && (format[i + 1] == L'1' || format[i + 1] == L'2')) {
            out += format[i + 1] == L'1' ? first : second;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace appfw
