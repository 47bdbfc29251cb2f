#include "vein_sdk/template_packing.h"

#include <cstring>

#include "vein_sdk/vein_template.h"

namespace solmirra {

namespace {
constexpr int kSamples = kImageWidth * kPackedRows;
constexpr int kGroups = kSamples / 8;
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
        for (int i = 0; i < 8; ++i) bits = (bits << 5) | samples[i];
        std::uint8_t* out = payload + g * 5;
        for (int k = 0; k < 5; ++k) out[k] = static_cast<std::uint8_t>(bits >> (8 * (4 - k)));
    }
}

void unpackTemplateImage(const std::uint8_t* payload, std::uint8_t* image) {
    for (int g = 0; g < kGroups; ++g) {
        const std::uint8_t* in = payload + g * 5;
        std::uint64_t bits = 0;
        for (int k = 0; k < 5; ++k) bits = (bits << 8) | in[k];
        for (int i = 0; i < 8; ++i) {
            const int n = g * 8 + i;
            const int row = n / kImageWidth;
            const int col = n % kImageWidth;
            image[(2 * row) * kImageWidth + col] =
                static_cast<std::uint8_t>(((bits >> (5 * (7 - i))) & 0x1F) << 3);
        }
    }
    for (int row = 0; row < kPackedRows; ++row)
        std::memcpy(image + (2 * row + 1) * kImageWidth, image + (2 * row) * kImageWidth, kImageWidth);
}

}  // namespace solmirra
