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

namespace perivox::fuzz {

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "installer fuzz target: %s\n", what);
    std::abort();
}

inline constexpr wchar_t kWideCharacter = static_cast<wchar_t>(0x1F600);

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return used_ >= size_; }
    std::size_t Left() const { return size_ - std::min(used_, size_); }
    std::uint8_t Byte() { return AtEnd() ? 0 : data_[used_++]; }
    std::uint16_t U16() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | Byte() << 8);
    }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        n = std::min(n, Left());
        std::vector<std::uint8_t> b(data_ + used_, data_ + used_ + n);
        used_ += n;
        return b;
    }
    std::vector<std::uint8_t> Rest() { return Bytes(Left()); }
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

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

class Writer {
public:
    void Byte(std::uint8_t b) { bytes_.push_back(b); }
    void U16(std::uint16_t v) {
        Byte(static_cast<std::uint8_t>(v));
        Byte(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Raw(const std::vector<std::uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    // Plain characters below 0xFE only.
    void Text(const std::string& t) {
        U16(static_cast<std::uint16_t>(t.size()));
        bytes_.insert(bytes_.end(), t.begin(), t.end());
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace perivox::fuzz
