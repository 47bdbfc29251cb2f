/*
 * Tests the template record helpers. The static_asserts pin the order of header, payload and
 * descriptor. The tests check that header fields and descriptor are stored little-endian at their
 * offsets, that prepareTemplateHeader keeps a header with the magic, size 32 and payload 6250 but
 * rewrites any other, and what getMaxTemplateSize and getTemplateSize report. headerOnly builds
 * records that set only the magic and the three size fields.
 */
#include "vein_sdk/vein_template.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "vein_sdk/result_codes.h"

namespace solmirra {
namespace {

// The record's layout: reserved bytes close the header, the payload follows it and the
// descriptor the payload.
static_assert(kReservedOffset + kReservedBytes == kHeaderBytes);
static_assert(kPayloadOffset == kHeaderBytes);
// 32 + 6250 = 6282, the size getTemplateSize reports for a packed record without a descriptor.
static_assert(kTemplateBytes == kPayloadOffset + kPackedPayloadBytes);
static_assert(kDescriptorOffset == kTemplateBytes);
// kDescriptorBytes reads back as 256 below, so the descriptor holds 64 floats.
static_assert(kDescriptorBytes == kDescriptorValues * sizeof(float));
static_assert(kTemplateWithDescriptorBytes == kDescriptorOffset + kDescriptorBytes);
static_assert(kRawPayloadBytes == kImageBytes);

std::vector<std::uint8_t> headerOnly(std::uint16_t headerSize, std::uint16_t payloadSize,
                                     std::uint16_t descriptorSize) {
    // Zero-filled at the largest record size, so every field besides the magic and the three sizes
    // reads zero.
    std::vector<std::uint8_t> t(kTemplateWithDescriptorBytes, 0);
    writeLe32(t.data(), kMagicOffset, kTemplateMagic);
    writeLe16(t.data(), kHeaderSizeOffset, headerSize);
    writeLe16(t.data(), kPayloadSizeOffset, payloadSize);
    writeLe16(t.data(), kDescriptorSizeOffset, descriptorSize);
    return t;
}

TEST(VeinTemplateRecord, HeaderFieldsAreLittleEndianAtTheirOffsets) {
    // Offset 1: the caller's buffer need not be aligned.
    std::vector<std::uint8_t> buf(kHeaderBytes + 1, 0xEE);
    void* t = buf.data() + 1;
    writeLe32(t, kMagicOffset, kTemplateMagic);
    writeLe16(t, kHeaderSizeOffset, kHeaderBytes);
    writeLe16(t, kPayloadSizeOffset, kPackedPayloadBytes);
    setQualityGrade(t, 3);
    setDeviceCode(t, 26);
    setDescriptorSize(t, kDescriptorBytes);
    // Bytes 0 to 3 hold the magic, 4-5 the header size 32 (0x20 0x00), 6-7 the payload size, 8 the
    // quality grade and 9 the device code. Bytes 10-11 hold the descriptor size 256 (0x00 0x01),
    // each field low byte first.
    const std::array<std::uint8_t, 12> expected = {'K', 'V', 'S', '1', 0x20, 0x00, 0x6A, 0x18, 3, 26, 0x00, 0x01};
    // The sentinel before the record must survive, so nothing is written before the pointer.
    EXPECT_EQ(0xEE, buf[0]);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], buf[1 + i]) << i;

    const TemplateHeader h = readTemplateHeader(t);
    EXPECT_EQ(kTemplateMagic, h.magic);
    EXPECT_EQ(32, h.headerSize);
    EXPECT_EQ(6250, h.payloadSize);
    EXPECT_EQ(3, h.qualityGrade);
    EXPECT_EQ(26, h.deviceCode);
    EXPECT_EQ(256, h.descriptorSize);
    EXPECT_TRUE(hasTemplateMagic(t));
}

TEST(VeinTemplateRecord, DescriptorIsStoredLittleEndianAtItsFixedOffset) {
    std::vector<std::uint8_t> t(kTemplateWithDescriptorBytes, 0);
    float values[kDescriptorValues];
    for (std::size_t i = 0; i < kDescriptorValues; ++i) values[i] = 0.25f * float(i) - 3.0f;
    // 1.0f is 0x3F800000 in IEEE 754 single precision, so element 1 at bytes 4 to 7 reads 00 00 80
    // 3F, low byte first.
    values[1] = 1.0f;
    writeTemplateDescriptor(t.data(), values);
    EXPECT_EQ(0x00, t[kDescriptorOffset + 4]);
    EXPECT_EQ(0x00, t[kDescriptorOffset + 5]);
    EXPECT_EQ(0x80, t[kDescriptorOffset + 6]);
    EXPECT_EQ(0x3F, t[kDescriptorOffset + 7]);
    float back[kDescriptorValues];
    readTemplateDescriptor(t.data(), back);
    // The round trip must be exact for every value.
    for (std::size_t i = 0; i < kDescriptorValues; ++i) EXPECT_EQ(values[i], back[i]);
}

// A header with the magic, header size 32 and payload size 6250 stays byte for byte as it was,
// 0x5A filler included. Any other, even one announcing a raw 20000-byte payload, gets those three
// values and zeros from the quality grade to the end of the header.
TEST(VeinTemplateRecord, PrepareKeepsAPackedHeaderAndClearsAnyOther) {
    struct Case {
        const char* what;
        std::uint32_t magic;
        std::uint16_t headerSize, payloadSize;
        bool kept;
    };
    const Case cases[] = {
        {"packed header", kTemplateMagic, 32, 6250, true},   {"wrong magic", 0x3153564C, 32, 6250, false},
        {"header size 33", kTemplateMagic, 33, 6250, false}, {"raw payload", kTemplateMagic, 32, 20000, false},
        {"zero payload size", kTemplateMagic, 32, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> t(kHeaderBytes, 0x5A);
        writeLe32(t.data(), kMagicOffset, c.magic);
        writeLe16(t.data(), kHeaderSizeOffset, c.headerSize);
        writeLe16(t.data(), kPayloadSizeOffset, c.payloadSize);
        const std::vector<std::uint8_t> before = t;
        prepareTemplateHeader(t.data());
        if (c.kept) {
            EXPECT_EQ(before, t) << c.what;
            continue;
        }
        const TemplateHeader h = readTemplateHeader(t.data());
        EXPECT_EQ(kTemplateMagic, h.magic) << c.what;
        EXPECT_EQ(32, h.headerSize) << c.what;
        EXPECT_EQ(6250, h.payloadSize) << c.what;
        for (std::size_t i = kQualityGradeOffset; i < kHeaderBytes; ++i) EXPECT_EQ(0, t[i]) << c.what;
    }
}

// 6538 = 32 + 6250 + 256.
TEST(VeinTemplateSizeExport, MaxSizeIsTheTemplateWithDescriptor) { EXPECT_EQ(6538, getMaxTemplateSize()); }

// The size is the plain sum of the three stored fields, with no check of their values: raw
// payloads count 20000 and all-zero fields give 0. The largest sum, 3 * 65535 = 196605, fits the
// int32 result.
TEST(VeinTemplateSizeExport, AddsTheThreeSizeFieldsAsStored) {
    struct Case {
        std::uint16_t headerSize, payloadSize, descriptorSize;
        std::int32_t expected;
    };
    const Case cases[] = {
        {32, 6250, 0, 6282},   {32, 6250, 256, 6538},
        {32, 20000, 0, 20032}, {32, 20000, 256, 20288},
        {0, 0, 0, 0},          {0xFFFF, 0xFFFF, 0xFFFF, 3 * 65535},  // unsigned fields, no overflow
    };
    for (const Case& c : cases) {
        const auto t = headerOnly(c.headerSize, c.payloadSize, c.descriptorSize);
        std::int32_t size = -1;
        EXPECT_EQ(kSuccess, getTemplateSize(t.data(), &size));
        EXPECT_EQ(c.expected, size) << c.headerSize << " " << c.payloadSize << " " << c.descriptorSize;
    }
}

// Null pointers give kInvalidParameter and a changed magic byte gives kBadMagic. In none of these
// cases is the size written, so 1234 survives.
TEST(VeinTemplateSizeExport, RejectsNullPointersAndAWrongMagicWithoutWritingTheSize) {
    auto t = headerOnly(32, 6250, 0);
    std::int32_t size = 1234;
    EXPECT_EQ(kInvalidParameter, getTemplateSize(nullptr, &size));
    EXPECT_EQ(kInvalidParameter, getTemplateSize(t.data(), nullptr));
    EXPECT_EQ(1234, size);
    t[3] = '2';
    EXPECT_EQ(kBadMagic, getTemplateSize(t.data(), &size));
    EXPECT_EQ(1234, size);
}

}  // namespace
}  // namespace solmirra
