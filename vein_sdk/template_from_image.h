// A vein image (200 wide, 400 high) into a vein template: quality grade, enhancement (the
// edge-guided pipeline for device code 26), orientation, packing.
#pragma once

#include <cstdint>

namespace solmirra {

// The only image shape the template step accepts.
inline constexpr std::int32_t kVeinImageHeight = 400;
inline constexpr std::int32_t kVeinImageWidth = 200;

// Ordinal 100. A header that already carries the magic, 32 and 6250 keeps its device code,
// descriptor size and reserved bytes; any other is replaced by a fresh one. Writes the quality
// grade and the payload. 0; 8 when memory cannot be had (the template is then incomplete); 87,
// with nothing written, for a null pointer or an image of any other shape.
std::int32_t createVeinTemplate(const std::uint8_t* image, std::int32_t height, std::int32_t width, void* tmpl);

// Fills 256 bytes at `out`: 0, or 50 with nothing written.
using DescriptorSource = std::int32_t (*)(const std::uint8_t* image, std::int32_t height, std::int32_t width,
                                          void* out);

// Ordinal 104: createVeinTemplate, then descriptor size 256 and the descriptor from `compute`.
// When `compute` gives 50 the descriptor is written as zeros, so that the template never
// carries the bytes of an earlier finger or of uninitialised memory.
std::int32_t createVeinTemplateWithDescriptor(const std::uint8_t* image, std::int32_t height, std::int32_t width,
                                              void* tmpl, DescriptorSource compute);

}  // namespace solmirra
