// How the installer's fuzz targets and their seed tool lay their input: bytes, u16 sizes
// (little-endian) and texts. A text is a sized run of bytes, each a character of its own,
// except 0xFE (a character beyond the 16-bit range, which takes two UTF-16 units) and 0xFF
// (the next two bytes are one UTF-16 unit, little-endian), so that any unit can be written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fuzz_input.h"

namespace perivox::fuzz {

inline void Require(bool holds, const char* what) { support::fuzz::Require(holds, "installer fuzz target", what); }

inline constexpr wchar_t kWideCharacter = static_cast<wchar_t>(0x1F600);

class Reader : public support::fuzz::Reader {
public:
    using support::fuzz::Reader::Reader;
    // A sized text.
    std::wstring Text() { return Decode(Bytes(U16())); }

    static std::wstring Decode(const std::vector<std::uint8_t>& b) {
        std::wstring text;
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (b[i] == 0xFE) {
                text += kWideCharacter;
            } else if (b[i] == 0xFF) {
                const std::uint16_t low = i + 1 < b.size() ? b[i + 1] : 0;
                const std::uint16_t high = i + 2 < b.size() ? b[i + 2] : 0;
                text += static_cast<wchar_t>(low | high << 8);
                i += 2;
            } else {
                text += static_cast<wchar_t>(b[i]);
            }
        }
        return text;
    }
};

class Writer : public support::fuzz::Writer {
public:
    // Plain characters below 0xFE only.
    void Text(const std::string& t) {
        U16(static_cast<std::uint16_t>(t.size()));
        Raw(std::vector<std::uint8_t>(t.begin(), t.end()));
    }
};

}  // namespace perivox::fuzz
