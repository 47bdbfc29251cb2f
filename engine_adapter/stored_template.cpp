/*
 * Reads and writes the 12-byte header the adapter puts in front of an engine template.
 * ReadStoredTemplate checks the blob's size bounds first, then the magic, then the version and
 * reserved fields, and returns the kind with the engine's bytes. ReadStoredRecord adds the
 * identity check on top of it. WriteStoredTemplateHeader writes the same fields byte by byte in
 * little-endian order, so the layout does not depend on the host or on struct padding.
 */
#include "engine_adapter/stored_template.h"

#include <limits>

namespace haskeld {
namespace {

// Assembles little-endian bytes, so bytes 01 00 00 00 give 1; the caller must ensure four readable
// bytes.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void WriteU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr StoredTemplate kUnusable{kNoAlgorithmKind, DataRef{nullptr, 0}};

}  // namespace

// All three failures give kind 0 and null bytes.
StoredTemplate ReadStoredTemplate(const std::uint8_t* blob, std::size_t blobSize) {
    // The engines take 32-bit lengths, and even a header-less blob has its kind at offset 8.
    if (blob == nullptr || blobSize < kStoredTemplateHeaderBytes ||
        blobSize > std::numeric_limits<std::uint32_t>::max()) {
        return kUnusable;
    }
    // The checks above keep the size within 32 bits, so this cast loses nothing.
    const auto size = static_cast<std::uint32_t>(blobSize);
    if (ReadU32(blob) != kStoredTemplateMagic) {
        // Stored without our header: the engine template is all there is.
        return StoredTemplate{ReadU32(blob + 8), DataRef{blob, size}};
    }
    // The reserved field must be zero too, or the blob is unusable.
    if (ReadU16(blob + 4) != kStoredTemplateVersion || ReadU16(blob + 6) != 0) return kUnusable;
    // A 100-byte blob with a header yields kind plus 88 engine bytes.
    return StoredTemplate{ReadU32(blob + 8), DataRef{blob + kStoredTemplateHeaderBytes,
                                                     static_cast<std::uint32_t>(size - kStoredTemplateHeaderBytes)}};
}

StoredTemplate ReadStoredRecord(const WINBIO_STORAGE_RECORD& record) {
    if (record.Identity == nullptr) return kUnusable;
    return ReadStoredTemplate(record.TemplateBlob, record.TemplateBlobSize);
}

// The blob must hold at least kStoredTemplateHeaderBytes writable bytes.
void WriteStoredTemplateHeader(std::uint8_t* blob, std::uint32_t algorithmKind) {
    WriteU32(blob, kStoredTemplateMagic);
    blob[4] = static_cast<std::uint8_t>(kStoredTemplateVersion);
    blob[5] = static_cast<std::uint8_t>(kStoredTemplateVersion >> 8);
    blob[6] = 0;
    blob[7] = 0;
    WriteU32(blob + 8, algorithmKind);
}

}  // namespace haskeld
