/*
 * Turns a 100 x 200 half image into the 6250-byte payload and back. Packing averages each row pair
 * into one 5-bit sample and writes each group of 8 samples as 40 bits over 5 bytes, high bits
 * first. Unpacking decodes with the shared inline decoder and writes each sample row into both
 * rows of its pair.
 */
#include "vein_sdk/template_packing.h"

#include <cstring>

namespace solmirra {

namespace {
constexpr int kGroups = kPackedSamples / 8;
static_assert(kGroups * 5 == kPackedPayloadBytes);
}  // namespace

void packTemplateImage(const std::uint8_t* half, std::uint8_t* payload) {
    std::uint8_t samples[8];
    for (int g = 0; g < kGroups; ++g) {
        for (int i = 0; i < 8; ++i) {
            const int n = g * 8 + i;
            const int row = n / kImageWidth;
            const int col = n % kImageWidth;
            const int a = half[(2 * row) * kImageWidth + col];
            const int b = half[(2 * row + 1) * kImageWidth + col];
            // (a + b) * 0.5 + 0.5 truncated; only the top five bits are kept.
            samples[i] = static_cast<std::uint8_t>((a + b + 1) >> 1) >> 3;
        }
        std::uint64_t bits = 0;
        // Example: a sample of 31 followed by seven zeros gives bits = 31 << 35, so the first byte
        // is 0xF8 and the other four are 0.
        for (int i = 0; i < 8; ++i) bits = (bits << 5) | samples[i];
        std::uint8_t* out = payload + g * 5;
        for (int k = 0; k < 5; ++k) out[k] = static_cast<std::uint8_t>(bits >> (8 * (4 - k)));
    }
}

void unpackTemplateImage(const std::uint8_t* payload, std::uint8_t* image) {
    std::uint8_t samples[kPackedSamples];
    decodePackedSamples(payload, samples);
    for (int row = 0; row < kPackedRows; ++row) {
        const std::uint8_t* src = samples + row * kImageWidth;
        std::memcpy(image + (2 * row) * kImageWidth, src, kImageWidth);
        std::memcpy(image + (2 * row + 1) * kImageWidth, src, kImageWidth);
    }
}

}  // namespace solmirra
