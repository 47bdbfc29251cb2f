// How the fuzz targets and their seed tools lay an input: bytes, little-endian u16 and u32, and
// sized buffers (a u16 size, then that many bytes). Past the end of the input a read gives zeros
// and a sized buffer what is left, so every input means something. Portable, header only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace support::fuzz {

// A broken promise: the target says which and stops, so that the fuzzer keeps the input.
inline void Require(bool holds, const char* target, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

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
    // A sized buffer, at most `limit` bytes of it.
    std::vector<std::uint8_t> Next(std::size_t limit = 0xFFFF) { return Bytes(std::min<std::size_t>(U16(), limit)); }
    std::vector<std::uint8_t> Rest() { return Bytes(Left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// The seed tools' side of the same layout.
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
    void Next(const std::vector<std::uint8_t>& b) {
        U16(static_cast<std::uint16_t>(b.size()));
        Raw(b);
    }
    void Raw(const std::vector<std::uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace support::fuzz
