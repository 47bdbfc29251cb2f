/*
 * Tests the packed payload format. The 100 x 200 image is read as 100 row pairs; each column in a
 * pair is averaged with rounding up and cut to its top five bits. The five-bit values are written
 * most significant bit first, so 10000 values fill the 6250-byte payload. Unpacking shifts each
 * value left by three and writes it into both rows of its pair. The tests pin the bit layout with
 * a golden group and check rounding at the edges, an all-zero image and round trips in both
 * directions.
 */
#include "vein_sdk/template_packing.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "vein_sdk/vein_template.h"

namespace solmirra {
namespace {

std::vector<std::uint8_t> randomImage(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> img(kImageBytes);
    // Each sample is the low byte of one mt19937 output, so a seed always gives the same image.
    for (auto& v : img) v = static_cast<std::uint8_t>(rng());
    return img;
}

TEST(TemplatePacking, GoldenGroupOfEightSamples) {
    // Eight 5-bit values, each built from a row pair whose mean carries noise in its low bits.
    const std::array<int, 8> values = {0x1F, 0x00, 0x15, 0x0A, 0x11, 0x03, 0x1C, 0x07};
    std::vector<std::uint8_t> half(kImageBytes, 0);
    for (int i = 0; i < 8; ++i) {
        // Rows 0 and 1 hold 8v+5 and 8v+2. Their rounded mean is (16v+8)/2 = 8v+4, and masking it
        // gives 8v, so the noise in the low bits is dropped and v survives.
        half[i] = static_cast<std::uint8_t>((values[i] << 3) + 5);
        half[kImageWidth + i] = static_cast<std::uint8_t>((values[i] << 3) + 2);
    }
    std::vector<std::uint8_t> payload(kPackedPayloadBytes, 0xFF);
    packTemplateImage(half.data(), payload.data());
    // The eight values as 5-bit fields in order are 11111 00000 10101 01010 10001 00011 11100
    // 00111. Regrouped into bytes these give F8 2A A8 8F 87, with the first sample in the top bits
    // of byte 0.
    const std::array<std::uint8_t, 5> expected = {0xF8, 0x2A, 0xA8, 0x8F, 0x87};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(expected[k], payload[k]) << k;
    // The rest of the payload was prefilled with 0xFF, and it must be overwritten with zeros
    // because every other sample is 0.
    for (std::size_t k = 5; k < payload.size(); ++k) ASSERT_EQ(0, payload[k]) << k;

    std::vector<std::uint8_t> image(kImageBytes, 0xFF);
    unpackTemplateImage(payload.data(), image.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(values[i] << 3, image[i]);
        EXPECT_EQ(values[i] << 3, image[kImageWidth + i]);
    }
}

TEST(TemplatePacking, RowPairsAreRoundedToTheirTopFiveBits) {
    struct Case {
        int a, b, packed;
    };
    // Each expected value is ((a + b + 1) / 2) & 0xF8. So 0 and 15 give 8, which stays 8; 0 and 14
    // give 7, which becomes 0; and 255 and 255 give 255, which becomes 248, the largest value that
    // can be stored.
    const Case cases[] = {
        {0, 0, 0},    {0, 14, 0},      {0, 15, 8},      {7, 8, 8},       {1, 0, 0},       {15, 16, 16},  {16, 15, 16},
        {16, 16, 16}, {246, 247, 240}, {247, 248, 248}, {254, 255, 248}, {255, 255, 248}, {0, 255, 128}, {100, 101, 96},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> half(kImageBytes, 0);
        // The last sample of the image: row 198 over row 199, column 99.
        half[198 * kImageWidth + 99] = static_cast<std::uint8_t>(c.a);
        half[199 * kImageWidth + 99] = static_cast<std::uint8_t>(c.b);
        std::vector<std::uint8_t> payload(kPackedPayloadBytes);
        packTemplateImage(half.data(), payload.data());
        std::vector<std::uint8_t> image(kImageBytes);
        unpackTemplateImage(payload.data(), image.data());
        EXPECT_EQ(c.packed, image[198 * kImageWidth + 99]) << c.a << "+" << c.b;
        EXPECT_EQ(c.packed, image[199 * kImageWidth + 99]) << c.a << "+" << c.b;
    }
}

TEST(TemplatePacking, AllZeroImagePacksToZeroBytesAndBack) {
    const std::vector<std::uint8_t> zero(kImageBytes, 0);
    // Prefilling both buffers with 0xAB shows that packing and unpacking write every byte.
    std::vector<std::uint8_t> payload(kPackedPayloadBytes, 0xAB);
    packTemplateImage(zero.data(), payload.data());
    EXPECT_EQ(std::vector<std::uint8_t>(kPackedPayloadBytes, 0), payload);
    std::vector<std::uint8_t> image(kImageBytes, 0xAB);
    unpackTemplateImage(payload.data(), image.data());
    EXPECT_EQ(zero, image);
}

TEST(TemplatePacking, UnpackedImageHoldsEachRoundedPairTwice) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const auto half = randomImage(seed);
        std::vector<std::uint8_t> payload(kPackedPayloadBytes);
        packTemplateImage(half.data(), payload.data());
        std::vector<std::uint8_t> image(kImageBytes);
        unpackTemplateImage(payload.data(), image.data());
        for (int r = 0; r < kPackedRows; ++r) {
            for (int c = 0; c < kImageWidth; ++c) {
                const int a = half[(2 * r) * kImageWidth + c];
                const int b = half[(2 * r + 1) * kImageWidth + c];
                // Checks the same rounding as the case table for every one of the 10000 pairs in
                // three random images.
                const int expected = ((a + b + 1) / 2) & 0xF8;
                ASSERT_EQ(expected, image[(2 * r) * kImageWidth + c]) << r << "," << c;
                ASSERT_EQ(expected, image[(2 * r + 1) * kImageWidth + c]) << r << "," << c;
            }
        }
    }
}

TEST(TemplatePacking, PackingAnUnpackedPayloadGivesItBack) {
    for (std::uint32_t seed : {7u, 8u}) {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> payload(kPackedPayloadBytes);
        for (auto& v : payload) v = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> image(kImageBytes);
        // Any bytes form a valid payload. Each field unpacks to the same multiple of eight in both
        // rows, whose mean repacks to that same field, so the payload comes back unchanged.
        unpackTemplateImage(payload.data(), image.data());
        std::vector<std::uint8_t> again(kPackedPayloadBytes);
        packTemplateImage(image.data(), again.data());
        EXPECT_EQ(payload, again);
    }
}

}  // namespace
}  // namespace solmirra
