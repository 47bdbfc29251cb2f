// How the fingerprint SDK's fuzz targets and their seed tool lay several caller buffers into
// one input: a few option bytes, then buffers as a u16 size (little-endian) and that many
// bytes. Every buffer handed to the SDK is exactly as large as the caller offers, so the
// sanitizer sees any read beyond it; a size past the end of the input takes what is left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk::fuzz {

// A caller's buffer of exactly `size` bytes (never null, also when empty).
struct Buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
    TemplateDescriptor Descriptor() { return {size, bytes.get()}; }
};

inline Buffer MakeBuffer(const std::uint8_t* from, std::size_t size) {
    Buffer b{std::make_unique<std::uint8_t[]>(std::max<std::size_t>(size, 1)), static_cast<std::uint32_t>(size)};
    if (size != 0) std::memcpy(b.bytes.get(), from, size);
    return b;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return used_ >= size_; }
    std::uint8_t Byte() { return AtEnd() ? 0 : data_[used_++]; }
    Buffer Next() {
        const std::size_t low = Byte();
        const std::size_t want = low | (std::size_t(Byte()) << 8);
        const std::size_t take = std::min(want, size_ - std::min(used_, size_));
        Buffer b = MakeBuffer(data_ + used_, take);
        used_ += take;
        return b;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// The seed tool's side of the same layout.
class Writer {
public:
    void Byte(std::uint8_t b) { bytes_.push_back(b); }
    void Next(const std::vector<std::uint8_t>& buffer) {
        Byte(static_cast<std::uint8_t>(buffer.size()));
        Byte(static_cast<std::uint8_t>(buffer.size() >> 8));
        bytes_.insert(bytes_.end(), buffer.begin(), buffer.end());
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fingerprint fuzz target: %s\n", what);
    std::abort();
}

// A fresh context per input, so that every finding repeats from its input alone.
struct ContextDeleter {
    void operator()(MatcherContext* c) const { FreeMatcherContext(c); }
};
using ContextPtr = std::unique_ptr<MatcherContext, ContextDeleter>;

inline ContextPtr NewContext() {
    MatcherContext* c = nullptr;
    Require(CreateMatcherContext(&c) == kSdkOk && c != nullptr, "no context");
    return ContextPtr(c);
}

}  // namespace fpsdk::fuzz
