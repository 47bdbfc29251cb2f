// The stored blobs a record can hand the members, with what the reading rules make of each:
// one table for the reading rules, the members over the fake system and the shipped DLL under
// Wine. Each program brings the vein template of its own vein SDK (the fake's or the real one)
// and puts the record in front of the members its own way.
// Portable: no <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace stored_blobs {

enum class Shape {
    header,  // "OIBK", version 1, reserved 0, kind 2, the vein template
    version2,
    version0,
    reserved1,
    fingerprintKind,  // the header of a fingerprint record in front of the vein template
    rawKind2,         // no header: the vein template with 2 as the u32 at offset 8
    rawKind1,
    rawKind7,
    twelveBytes,    // no header, exactly 12 bytes, 1 at offset 8
    shortTemplate,  // the header and the template's first 100 bytes
    oneByteShort,
    headerOnly,
    elevenBytes,
    magicAlone,
    threeBytes,
    oneByte,
    empty,
    nullBlob,      // no blob, a size of header and template
    beyond32Bits,  // the header and template, their size plus 2^32
    nullIdentity,  // the header and template, no identity
};

struct StoredBlobCase {
    const char* name;
    Shape shape;
    // What the reading rules give: the kind (0: none) and where the template starts.
    std::uint32_t kind;
    std::size_t templateOffset;
    // Whether a vein unit whose probe is the template's own image finds its record.
    bool matches;
};

inline void PrintTo(const StoredBlobCase& c, std::ostream* os) { *os << c.name; }

inline constexpr std::uint32_t kFingerprintKind = 1;
inline constexpr std::uint32_t kVeinKind = 2;

inline constexpr StoredBlobCase kStoredBlobCases[] = {
    {"Header", Shape::header, kVeinKind, 12, true},
    {"HeaderOfVersion2", Shape::version2, 0, 0, false},
    {"HeaderOfVersion0", Shape::version0, 0, 0, false},
    {"HeaderWithReservedSet", Shape::reserved1, 0, 0, false},
    {"HeaderOfAFingerprintRecord", Shape::fingerprintKind, kFingerprintKind, 12, false},
    {"NoHeaderKind2AtOffset8", Shape::rawKind2, kVeinKind, 0, true},
    {"NoHeaderKind1AtOffset8", Shape::rawKind1, kFingerprintKind, 0, false},
    {"NoHeaderKind7AtOffset8", Shape::rawKind7, 7, 0, false},
    {"NoHeaderTwelveBytes", Shape::twelveBytes, kFingerprintKind, 0, false},
    {"ShortVeinTemplate", Shape::shortTemplate, kVeinKind, 12, false},
    {"VeinTemplateOneByteShort", Shape::oneByteShort, kVeinKind, 12, false},
    {"HeaderWithoutTemplate", Shape::headerOnly, kVeinKind, 12, false},
    {"ElevenBytes", Shape::elevenBytes, 0, 0, false},
    {"MagicAlone", Shape::magicAlone, 0, 0, false},
    {"ThreeBytes", Shape::threeBytes, 0, 0, false},
    {"OneByte", Shape::oneByte, 0, 0, false},
    {"Empty", Shape::empty, 0, 0, false},
    {"NullBlob", Shape::nullBlob, 0, 0, false},
    {"SizeBeyond32Bits", Shape::beyond32Bits, 0, 0, false},
    {"NullIdentity", Shape::nullIdentity, 0, 0, false},
};

// A record as the storage hands it out.
struct StoredBlobRecord {
    std::vector<std::uint8_t> bytes;  // none for a null blob
    bool nullBlob = false;
    std::size_t size = 0;  // the blob size the record gives
    bool nullIdentity = false;
};

// Written by hand, so that the cases do not rest on the code they test.
inline std::vector<std::uint8_t> HeaderedBlob(std::uint32_t kind, const std::vector<std::uint8_t>& engineTemplate,
                                              std::uint16_t version = 1, std::uint16_t reserved = 0) {
    std::vector<std::uint8_t> blob(12 + engineTemplate.size());
    std::memcpy(blob.data(), "OIBK", 4);
    std::memcpy(blob.data() + 4, &version, 2);
    std::memcpy(blob.data() + 6, &reserved, 2);
    std::memcpy(blob.data() + 8, &kind, 4);
    if (!engineTemplate.empty()) std::memcpy(blob.data() + 12, engineTemplate.data(), engineTemplate.size());
    return blob;
}

inline StoredBlobRecord StoredBlobOf(Shape shape, const std::vector<std::uint8_t>& veinTemplate) {
    StoredBlobRecord r;
    const auto headerless = [&](std::uint8_t kind) {
        // The vein template's quality grade, device code and descriptor size make the u32 at 8.
        std::vector<std::uint8_t> t = veinTemplate;
        t[8] = kind;
        t[9] = t[10] = t[11] = 0;
        return t;
    };
    switch (shape) {
    case Shape::header:
    case Shape::beyond32Bits:
    case Shape::nullIdentity:
        r.bytes = HeaderedBlob(kVeinKind, veinTemplate);
        break;
    case Shape::version2:
        r.bytes = HeaderedBlob(kVeinKind, veinTemplate, 2);
        break;
    case Shape::version0:
        r.bytes = HeaderedBlob(kVeinKind, veinTemplate, 0);
        break;
    case Shape::reserved1:
        r.bytes = HeaderedBlob(kVeinKind, veinTemplate, 1, 1);
        break;
    case Shape::fingerprintKind:
        r.bytes = HeaderedBlob(kFingerprintKind, veinTemplate);
        break;
    case Shape::rawKind2:
        r.bytes = headerless(2);
        break;
    case Shape::rawKind1:
        r.bytes = headerless(1);
        break;
    case Shape::rawKind7:
        r.bytes = headerless(7);
        break;
    case Shape::twelveBytes:
        r.bytes = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        break;
    case Shape::shortTemplate:
        r.bytes = HeaderedBlob(kVeinKind, {veinTemplate.begin(), veinTemplate.begin() + 100});
        break;
    case Shape::oneByteShort:
        r.bytes = HeaderedBlob(kVeinKind, {veinTemplate.begin(), veinTemplate.end() - 1});
        break;
    case Shape::headerOnly:
        r.bytes = HeaderedBlob(kVeinKind, {});
        break;
    case Shape::elevenBytes:
        r.bytes = HeaderedBlob(kVeinKind, {});
        r.bytes.pop_back();
        break;
    case Shape::magicAlone:
        r.bytes = {'O', 'I', 'B', 'K'};
        break;
    case Shape::threeBytes:
        r.bytes = {'O', 'I', 'B'};
        break;
    case Shape::oneByte:
        r.bytes = {2};
        break;
    case Shape::empty:
        break;
    case Shape::nullBlob:
        r.nullBlob = true;
        break;
    }
    r.size = shape == Shape::nullBlob ? 12 + veinTemplate.size() : r.bytes.size();
    if (shape == Shape::beyond32Bits) r.size += std::size_t{1} << 32;
    r.nullIdentity = shape == Shape::nullIdentity;
    return r;
}

}  // namespace stored_blobs
