// The page look's texts that need no window: size figures and the filling of the string
// table's "%d" and "%s" fields. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace perivox {

enum class SizeUnit { KB, MB, GB };

struct SizeFigure {
    std::int32_t value;
    SizeUnit unit;
};

// Below 20 MB in KB, below 20 GB in MB, else in GB; a figure beyond 32 bits is held at the
// nearest 32-bit value, never cut into a wrong one.
SizeFigure SizeFigureOf(std::int64_t bytes);

using TextField = std::variant<std::int64_t, std::wstring>;
// `format` with its "%d" and "%s" fields filled in order from `fields` ("%%" is one "%").
// A field without a value stays empty; a value of the other kind is written as it is.
std::wstring FillTextFields(const std::wstring& format, const std::vector<TextField>& fields);

}  // namespace perivox
