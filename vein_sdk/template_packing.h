// Packing of the template image: a 100 x 200 half image becomes 100 x 100 samples of 5 bits
// (row pairs averaged), 8 samples in 5 bytes, most significant bit first.
#pragma once

#include <cstdint>

#include "vein_sdk/vein_template.h"

namespace solmirra {

// The packed form's samples: 100 rows of 100.
inline constexpr int kPackedSamples = kImageWidth * kPackedRows;

// half: 100 wide, 200 high (20000 bytes); payload: 6250 bytes.
void packTemplateImage(const std::uint8_t* half, std::uint8_t* payload);

// The one decoder of the bit stream. payload: 6250 bytes; samples: 10000 bytes, row after row,
// each 5-bit value v as v * 8. Inline: the matcher decodes two payloads per match.
inline void decodePackedSamples(const std::uint8_t* payload, std::uint8_t* samples) {
    for (int g = 0; g < kPackedSamples / 8; ++g) {
        const std::uint8_t* in = payload + g * 5;
        const std::uint64_t bits = (std::uint64_t(in[0]) << 32) | (std::uint64_t(in[1]) << 24) |
                                   (std::uint64_t(in[2]) << 16) | (std::uint64_t(in[3]) << 8) | in[4];
        for (int i = 0; i < 8; ++i)
            samples[g * 8 + i] = static_cast<std::uint8_t>(((bits >> (5 * (7 - i))) & 0x1F) << 3);
    }
}

// payload: 6250 bytes; image: 100 wide, 200 high, each packed row written twice, samples v * 8.
void unpackTemplateImage(const std::uint8_t* payload, std::uint8_t* image);

}  // namespace solmirra
