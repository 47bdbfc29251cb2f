// The fingerprint template format: a 3-byte header (u16 length, u8 kind) and n view records of
// 666 bytes. Templates are caller buffers, so they are read and written byte by byte in
// little-endian order, never by casting the buffer to a structure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/fingerprint_sdk/sdk_result.h"

namespace fpsdk {

struct MatcherContext;

// ViewTemplate header.
inline constexpr std::size_t kTemplateHeaderBytes = 3;
inline constexpr std::size_t kTemplateLengthOffset = 0;
inline constexpr std::size_t kTemplateKindOffset = 2;

inline constexpr std::uint8_t kTemplateKindSingle = 2;      // one view, 669 bytes
inline constexpr std::uint8_t kTemplateKindEnrollment = 3;  // 1..maximum views
inline constexpr std::uint8_t kTemplateKindPair = 4;        // view 0 profile 3, view 1 profile 1

// ViewRecord layout.
inline constexpr std::size_t kViewRecordBytes = 666;
inline constexpr std::size_t kViewProfileOffset = 0;  // u16
inline constexpr std::size_t kViewQualityOffset = 2;  // high nibble quality class, low nibble enrollment quality
inline constexpr std::size_t kViewGridWidthOffset = 3;
inline constexpr std::size_t kViewGridHeightOffset = 4;
inline constexpr std::size_t kViewMinutiaCountOffset = 5;
inline constexpr std::size_t kViewGridOffset = 6;  // 25 rows x 18 cells
inline constexpr std::size_t kViewXOffset = 456;
inline constexpr std::size_t kViewYOffset = 526;
inline constexpr std::size_t kViewDirectionOffset = 596;

inline constexpr int kViewGridWidth = 18;
inline constexpr int kViewGridHeight = 25;
inline constexpr int kViewGridCells = kViewGridWidth * kViewGridHeight;  // 450
inline constexpr int kViewMaxMinutiae = 70;
inline constexpr std::uint8_t kEmptyCell = 119;  // a grid cell without orientation

// Views a template holds at most.
inline constexpr int kMaxTemplateViews = 10;

// Bytes of a template of n views.
constexpr std::size_t TemplateBytes(std::size_t views) { return kTemplateHeaderBytes + kViewRecordBytes * views; }

// How SDK operations receive a template: a u32 size directly followed by the template
// reference (12 bytes, the reference unaligned).
#pragma pack(push, 1)
struct TemplateDescriptor {
    std::uint32_t size;
    std::uint8_t* data;
};
#pragma pack(pop)
static_assert(sizeof(void*) != 8 || sizeof(TemplateDescriptor) == 12);

// Little-endian fields.
inline std::uint16_t ReadU16LE(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void WriteU16LE(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Template header accessors.
inline std::uint16_t TemplateLength(const std::uint8_t* t) { return ReadU16LE(t + kTemplateLengthOffset); }
inline void SetTemplateLength(std::uint8_t* t, std::uint16_t length) { WriteU16LE(t + kTemplateLengthOffset, length); }
inline std::uint8_t TemplateKind(const std::uint8_t* t) { return t[kTemplateKindOffset]; }
inline void SetTemplateKind(std::uint8_t* t, std::uint8_t kind) { t[kTemplateKindOffset] = kind; }
// View k of a template; the view count always follows from the length field.
inline std::uint8_t* TemplateView(std::uint8_t* t, std::size_t k) {
    return t + kTemplateHeaderBytes + kViewRecordBytes * k;
}
inline const std::uint8_t* TemplateView(const std::uint8_t* t, std::size_t k) {
    return t + kTemplateHeaderBytes + kViewRecordBytes * k;
}

// View record accessors.
inline std::uint16_t ViewProfile(const std::uint8_t* v) { return ReadU16LE(v + kViewProfileOffset); }
inline void SetViewProfile(std::uint8_t* v, std::uint16_t profile) { WriteU16LE(v + kViewProfileOffset, profile); }
inline std::uint8_t ViewQuality(const std::uint8_t* v) { return v[kViewQualityOffset]; }
inline void SetViewQuality(std::uint8_t* v, std::uint8_t q) { v[kViewQualityOffset] = q; }
inline std::uint8_t ViewGridWidth(const std::uint8_t* v) { return v[kViewGridWidthOffset]; }
inline std::uint8_t ViewGridHeight(const std::uint8_t* v) { return v[kViewGridHeightOffset]; }
inline std::uint8_t ViewMinutiaCount(const std::uint8_t* v) { return v[kViewMinutiaCountOffset]; }
inline void SetViewMinutiaCount(std::uint8_t* v, std::uint8_t n) { v[kViewMinutiaCountOffset] = n; }
inline const std::uint8_t* ViewGrid(const std::uint8_t* v) { return v + kViewGridOffset; }
inline std::uint8_t* ViewGrid(std::uint8_t* v) { return v + kViewGridOffset; }
inline std::uint8_t ViewGridCell(const std::uint8_t* v, int row, int column) {
    return v[kViewGridOffset + static_cast<std::size_t>(row * kViewGridWidth + column)];
}
inline std::uint8_t ViewMinutiaX(const std::uint8_t* v, int i) { return v[kViewXOffset + i]; }
inline std::uint8_t ViewMinutiaY(const std::uint8_t* v, int i) { return v[kViewYOffset + i]; }
inline std::uint8_t ViewMinutiaDirection(const std::uint8_t* v, int i) { return v[kViewDirectionOffset + i]; }

// 0 when the view is well formed, 1 otherwise. The context is not consulted.
int ValidateView(const std::uint8_t* view, const MatcherContext* context);

// Copies the template's views into the context's candidate views and validates them.
// 0, 3 (null, malformed length, wrong view count, invalid view) or 5 (unknown kind).
SdkResult LoadCandidateTemplate(MatcherContext* context, const TemplateDescriptor* descriptor);

}  // namespace fpsdk
