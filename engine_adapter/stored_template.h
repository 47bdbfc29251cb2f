// The template blob the adapter files in the biometric storage: a 12-byte header of its own in
// front of the engine's template, and the rules by which a stored record is read back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/recognition_engine.h"
#include "platform/wbf/wbf_types.h"

namespace haskeld {

// Little-endian, as written into the blob.
struct StoredTemplateHeader {
    std::uint32_t Magic;
    std::uint16_t Version;
    std::uint16_t Reserved;
    std::uint32_t AlgorithmKind;
};
static_assert(sizeof(StoredTemplateHeader) == 12);

inline constexpr std::uint32_t kStoredTemplateMagic = 0x4B42494F;  // "OIBK"
inline constexpr std::uint16_t kStoredTemplateVersion = 1;
inline constexpr std::size_t kStoredTemplateHeaderBytes = sizeof(StoredTemplateHeader);

// The kind of a record that matches no unit.
inline constexpr std::uint32_t kNoAlgorithmKind = 0;

// Records are filed and searched under {AlgorithmKind, 0}.
inline constexpr std::size_t kIndexVectorLength = 2;
struct IndexVector {
    std::uint32_t Elements[kIndexVectorLength];
};
inline IndexVector IndexVectorFor(std::uint32_t algorithmKind) { return IndexVector{{algorithmKind, 0}}; }

// What a stored blob holds for the engine: its kind and the engine template's real bytes.
struct StoredTemplate {
    std::uint32_t Kind;
    DataRef Template;
};

// The reading rules: header of version 1 → its kind and the bytes behind it; a header of any
// other version → kind 0; no magic → the whole blob, with the kind at offset 8. A null blob,
// one too short for a header, or one beyond 32 bits is kind 0 with no bytes.
StoredTemplate ReadStoredTemplate(const std::uint8_t* blob, std::size_t blobSize);

// The same for a whole record: one without an identity cannot be reported, so it is kind 0.
StoredTemplate ReadStoredRecord(const WINBIO_STORAGE_RECORD& record);

// The header for a template of that kind, written into the blob's first 12 bytes.
void WriteStoredTemplateHeader(std::uint8_t* blob, std::uint32_t algorithmKind);

}  // namespace haskeld
