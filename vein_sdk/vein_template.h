// The vein template record: a 32-byte header, a packed 100 x 100 image of 5-bit samples and an
// optional 64-float descriptor. Callers hand us raw byte buffers of unknown alignment, so every
// field is read and written byte by byte (little-endian); no buffer is ever cast to a structure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace solmirra {

// "KVS1" read as a little-endian 32-bit value.
inline constexpr std::uint32_t kTemplateMagic = 0x3153564B;

// Header field offsets.
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kHeaderSizeOffset = 4;
inline constexpr std::size_t kPayloadSizeOffset = 6;
inline constexpr std::size_t kQualityGradeOffset = 8;
inline constexpr std::size_t kDeviceCodeOffset = 9;
inline constexpr std::size_t kDescriptorSizeOffset = 10;
inline constexpr std::size_t kReservedOffset = 12;
inline constexpr std::size_t kReservedBytes = 20;

// Sizes as stored in the header.
inline constexpr std::uint16_t kHeaderBytes = 32;
inline constexpr std::uint16_t kPackedPayloadBytes = 6250;
inline constexpr std::uint16_t kRawPayloadBytes = 20000;  // accepted by the matcher only
inline constexpr std::uint16_t kDescriptorBytes = 256;
inline constexpr std::size_t kDescriptorValues = 64;

// The payload and the descriptor sit at fixed places whatever the size fields say.
inline constexpr std::size_t kPayloadOffset = 32;
inline constexpr std::size_t kDescriptorOffset = 6282;
inline constexpr std::size_t kTemplateBytes = 6282;
inline constexpr std::size_t kTemplateWithDescriptorBytes = 6538;

// The unpacked image: 100 wide, 200 high, row after row; the packed form keeps 100 rows.
inline constexpr int kImageWidth = 100;
inline constexpr int kImageHeight = 200;
inline constexpr int kPackedRows = 100;
inline constexpr std::size_t kImageBytes = std::size_t(kImageWidth) * kImageHeight;

// Device code whose templates get the edge-guided enhancement and their own score factors.
inline constexpr std::uint8_t kEdgeGuidedDeviceCode = 26;

// Little-endian field access on unaligned bytes.
std::uint16_t readLe16(const void* base, std::size_t offset);
std::uint32_t readLe32(const void* base, std::size_t offset);
void writeLe16(void* base, std::size_t offset, std::uint16_t value);
void writeLe32(void* base, std::size_t offset, std::uint32_t value);

// A copy of the header fields (reserved bytes left out).
struct TemplateHeader {
    std::uint32_t magic = 0;
    std::uint16_t headerSize = 0;
    std::uint16_t payloadSize = 0;
    std::uint8_t qualityGrade = 0;
    std::uint8_t deviceCode = 0;
    std::uint16_t descriptorSize = 0;
};

TemplateHeader readTemplateHeader(const void* tmpl);
bool hasTemplateMagic(const void* tmpl);

// What the image step does before it writes the payload: a header that already carries the
// magic, 32 and 6250 keeps its device code, descriptor size and reserved bytes; any other header
// is cleared and gets the magic, 32 and 6250.
void prepareTemplateHeader(void* tmpl);

void setQualityGrade(void* tmpl, std::uint8_t grade);
void setDeviceCode(void* tmpl, std::uint8_t code);
void setDescriptorSize(void* tmpl, std::uint16_t size);

std::uint8_t* templatePayload(void* tmpl);
const std::uint8_t* templatePayload(const void* tmpl);

// Copies the 64 descriptor values out of / into the record (offset 6282 is not float-aligned).
void readTemplateDescriptor(const void* tmpl, float out[kDescriptorValues]);
void writeTemplateDescriptor(void* tmpl, const float values[kDescriptorValues]);

// Ordinal 108: the size of the largest template, 6538.
std::int32_t getMaxTemplateSize();

// Ordinal 109: null pointer -> 87; wrong magic -> 0x20000015 with *size untouched; else
// *size = headerSize + payloadSize + descriptorSize as stored, nothing else checked, result 0.
std::int32_t getTemplateSize(const void* tmpl, std::int32_t* size);

}  // namespace solmirra
