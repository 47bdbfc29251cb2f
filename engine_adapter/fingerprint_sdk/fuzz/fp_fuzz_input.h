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
#include "support/fuzz_input.h"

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

// The input's sized buffers as caller buffers of exactly their size.
class Reader : public support::fuzz::Reader {
public:
    using support::fuzz::Reader::Reader;
    Buffer Next() {
        const std::vector<std::uint8_t> b = Bytes(U16());
        return MakeBuffer(b.data(), b.size());
    }
};
using support::fuzz::Writer;

inline void Require(bool holds, const char* what) { support::fuzz::Require(holds, "fingerprint fuzz target", what); }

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
