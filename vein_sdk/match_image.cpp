/*
 * Builds a MatchImage from a raw image or from a packed payload by splitting each row into its
 * even-indexed and odd-indexed samples, which go into two planes kPlaneBytes apart with kPlaneW
 * samples per plane row. Both paths end by zeroing the rest of planes past those two planes.
 */
#include "vein_sdk/match_image.h"

#include <cstring>

#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {

namespace {

constexpr int kPlaneW = MatchImage::kPlaneWidth;
constexpr int kPlaneBytes = MatchImage::kPlaneBytes;

void clearPadding(MatchImage& out) {
    // Zeroes every byte of planes after the first 2 * kPlaneBytes, so that tail never keeps bytes
    // from an earlier image.
    std::memset(out.planes + 2 * kPlaneBytes, 0, sizeof(out.planes) - 2 * kPlaneBytes);
}

}  // namespace

void toMatchImage(const std::uint8_t* image, MatchImage& out) {
    for (int y = 0; y < kImageHeight; ++y) {
        const std::uint8_t* row = image + y * kImageWidth;
        std::uint8_t* even = out.planes + y * kPlaneW;
        std::uint8_t* odd = out.planes + kPlaneBytes + y * kPlaneW;
        for (int i = 0; i < kPlaneW; ++i) {
            // Column 2i goes to the even plane and column 2i + 1 to the odd one: a row a b c d
            // gives even a c and odd b d.
            even[i] = row[2 * i];
            odd[i] = row[2 * i + 1];
        }
    }
    clearPadding(out);
}

void unpackToMatchImage(const std::uint8_t* payload, MatchImage& out) {
    // Decode the bit stream first: groups of eight samples do not line up with rows.
    std::uint8_t samples[kPackedSamples];
    decodePackedSamples(payload, samples);
    for (int row = 0; row < kPackedRows; ++row) {
        const std::uint8_t* src = samples + row * kImageWidth;
        // Packed row r fills plane rows 2r and 2r + 1.
        std::uint8_t* even = out.planes + (2 * row) * kPlaneW;
        std::uint8_t* odd = even + kPlaneBytes;
        for (int i = 0; i < kPlaneW; ++i) {
            even[i] = src[2 * i];
            odd[i] = src[2 * i + 1];
        }
        // Each packed row stands for two image rows.
        std::memcpy(even + kPlaneW, even, kPlaneW);
        std::memcpy(odd + kPlaneW, odd, kPlaneW);
    }
    clearPadding(out);
}

}  // namespace solmirra
