/*
 * Reads and writes the fields of a template record in place, one byte at a time in little-endian
 * order, at the header's fixed offsets. The header reader, the setters and the payload and
 * descriptor accessors all work on the caller's buffer, which must be large enough for the offsets
 * they touch. getTemplateSize adds the three size fields as stored.
 */
#include "vein_sdk/vein_template.h"

#include <bit>
#include <cstring>

#include "vein_sdk/result_codes.h"

namespace solmirra {

std::uint16_t readLe16(const void* base, std::size_t offset) {
    const auto* p = static_cast<const std::uint8_t*>(base) + offset;
    // Bytes 0x6A and 0x18 give 0x186A = 6250. The shift works on int after promotion, so the high
    // byte is not lost.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readLe32(const void* base, std::size_t offset) {
    const auto* p = static_cast<const std::uint8_t*>(base) + offset;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void writeLe16(void* base, std::size_t offset, std::uint16_t value) {
    auto* p = static_cast<std::uint8_t*>(base) + offset;
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void writeLe32(void* base, std::size_t offset, std::uint32_t value) {
    auto* p = static_cast<std::uint8_t*>(base) + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TemplateHeader readTemplateHeader(const void* tmpl) {
    const auto* p = static_cast<const std::uint8_t*>(tmpl);
    TemplateHeader h;
    h.magic = readLe32(tmpl, kMagicOffset);
    h.headerSize = readLe16(tmpl, kHeaderSizeOffset);
    h.payloadSize = readLe16(tmpl, kPayloadSizeOffset);
    h.qualityGrade = p[kQualityGradeOffset];
    h.deviceCode = p[kDeviceCodeOffset];
    h.descriptorSize = readLe16(tmpl, kDescriptorSizeOffset);
    return h;
}

bool hasTemplateMagic(const void* tmpl) { return readLe32(tmpl, kMagicOffset) == kTemplateMagic; }

void prepareTemplateHeader(void* tmpl) {
    // Returning early lets a device code or descriptor size written before the image step survive
    // it. Any other header loses them when the 32 bytes are cleared.
    if (hasTemplateMagic(tmpl) && readLe16(tmpl, kHeaderSizeOffset) == kHeaderBytes &&
        readLe16(tmpl, kPayloadSizeOffset) == kPackedPayloadBytes)
        return;
    std::memset(tmpl, 0, kHeaderBytes);
    writeLe32(tmpl, kMagicOffset, kTemplateMagic);
    writeLe16(tmpl, kHeaderSizeOffset, kHeaderBytes);
    writeLe16(tmpl, kPayloadSizeOffset, kPackedPayloadBytes);
}

void setQualityGrade(void* tmpl, std::uint8_t grade) { static_cast<std::uint8_t*>(tmpl)[kQualityGradeOffset] = grade; }

void setDeviceCode(void* tmpl, std::uint8_t code) { static_cast<std::uint8_t*>(tmpl)[kDeviceCodeOffset] = code; }

void setDescriptorSize(void* tmpl, std::uint16_t size) { writeLe16(tmpl, kDescriptorSizeOffset, size); }

std::uint8_t* templatePayload(void* tmpl) { return static_cast<std::uint8_t*>(tmpl) + kPayloadOffset; }

const std::uint8_t* templatePayload(const void* tmpl) {
    return static_cast<const std::uint8_t*>(tmpl) + kPayloadOffset;
}

void readTemplateDescriptor(const void* tmpl, float out[kDescriptorValues]) {
    for (std::size_t i = 0; i < kDescriptorValues; ++i)
        out[i] = std::bit_cast<float>(readLe32(tmpl, kDescriptorOffset + 4 * i));
}

void writeTemplateDescriptor(void* tmpl, const float values[kDescriptorValues]) {
    for (std::size_t i = 0; i < kDescriptorValues; ++i)
        writeLe32(tmpl, kDescriptorOffset + 4 * i, std::bit_cast<std::uint32_t>(values[i]));
}

std::int32_t getMaxTemplateSize() { return static_cast<std::int32_t>(kTemplateWithDescriptorBytes); }

std::int32_t getTemplateSize(const void* tmpl, std::int32_t* size) {
    if (tmpl == nullptr || size == nullptr) return kInvalidParameter;
    if (!hasTemplateMagic(tmpl)) return kBadMagic;
    const TemplateHeader h = readTemplateHeader(tmpl);
    *size = std::int32_t(h.headerSize) + std::int32_t(h.payloadSize) + std::int32_t(h.descriptorSize);
    return kSuccess;
}

}  // namespace solmirra
