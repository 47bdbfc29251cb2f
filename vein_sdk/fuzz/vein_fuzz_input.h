// How the vein fuzz target and its seed tool lay two stored templates into one input: each
// template takes as many bytes as its header lets the matcher read, the second follows the
// first, missing bytes are zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vein_sdk/vein_template.h"

namespace solmirra::fuzz {

// The bytes a caller must offer for this header: the header; the payload where the matcher
// accepts the header (a raw payload is 20000 bytes); the descriptor that ordinal 105 reads
// when the size field says one is stored.
inline std::size_t contractBytes(const std::uint8_t* header) {
    const TemplateHeader h = readTemplateHeader(header);
    std::size_t bytes = kHeaderBytes;
    if (h.magic != kTemplateMagic) return bytes;
    if (h.headerSize == kHeaderBytes && (h.payloadSize == kPackedPayloadBytes || h.payloadSize == kRawPayloadBytes))
        bytes = kPayloadOffset + h.payloadSize;
    if (h.descriptorSize == kDescriptorBytes) bytes = std::max(bytes, kTemplateWithDescriptorBytes);
    return bytes;
}

// The next template of the input, in a buffer of exactly contractBytes.
inline std::unique_ptr<std::uint8_t[]> takeTemplate(const std::uint8_t* data, std::size_t size, std::size_t& used) {
    std::uint8_t header[kHeaderBytes] = {};
    const std::size_t left = size - std::min(used, size);
    if (left != 0) std::memcpy(header, data + used, std::min<std::size_t>(left, kHeaderBytes));
    const std::size_t bytes = contractBytes(header);
    auto t = std::make_unique<std::uint8_t[]>(bytes);  // zero-filled
    const std::size_t copied = std::min(left, bytes);
    if (copied != 0) std::memcpy(t.get(), data + used, copied);
    used += copied;
    return t;
}

// The largest input the layout uses: two raw templates.
inline constexpr std::size_t kLargestInput = 2 * (kPayloadOffset + kRawPayloadBytes);

}  // namespace solmirra::fuzz
