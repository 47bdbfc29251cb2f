// The PNG decoder on files the tests write: each colour type and depth to RGBA, the filters
// and Adam7 on pictures small enough to check by hand, tRNS, the chunk walk, and every error
// code with the stream that causes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "installer/png/png_decoder.h"
#include "installer/png/png_errors.h"
#include "installer/png/tests/png_stream_writer.h"

namespace perivox {
namespace {

using namespace test;
namespace e = png_error;

struct Result {
    int error;
    Bytes pixels;
    std::uint32_t width, height;
};

Result decode(const Bytes& file) {
    PngDecoder d;
    Bytes out;
    d.Decode(out, file.data(), file.size());
    return {d.error, out, d.width, d.height};
}

Bytes plte(std::initializer_list<std::uint8_t> rgb) { return Bytes(rgb); }

// The shipped background: 1 x 1, RGB 8, one white pixel, a pHYs chunk.
TEST(PngDecoder, OneWhitePixelWithPhys) {
    Bytes phys;
    put32(phys, 3780), put32(phys, 3780), phys.push_back(1);
    const Result r = decode(pngImage(ihdr(1, 1, 8, 2), {0, 255, 255, 255}, {{"pHYs", phys}}));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.pixels, (Bytes{255, 255, 255, 255}));
}

TEST(PngDecoder, RgbaEightBitsComeOutAsStored) {
    // Red, green / blue, transparent black.
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    Bytes rows(18, 0);
    std::copy(pixels.begin(), pixels.begin() + 8, rows.begin() + 1);
    std::copy(pixels.begin() + 8, pixels.end(), rows.begin() + 10);
    const Result r = decode(pngImage(ihdr(2, 2, 8, 6), rows));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.pixels, pixels);
}

TEST(PngDecoder, EveryColourTypeAndDepthToRgba) {
    struct Case {
        const char* name;
        Bytes header;
        Bytes rows;
        std::vector<Chunk> before;
        Bytes rgba;
    };
    const std::vector<Case> cases = {
        {"grey 1", ihdr(3, 1, 1, 0), {0, 0b10100000}, {}, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey 2",
         ihdr(4, 1, 2, 0),
         {0, 0b00011011},
         {},
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"grey 4 with key 9", ihdr(2, 1, 4, 0), {0, 0x9F}, {{"tRNS", {0, 9}}}, {153, 153, 153, 0, 255, 255, 255, 255}},
        {"grey 8 with key 7", ihdr(2, 1, 8, 0), {0, 7, 8}, {{"tRNS", {0, 7}}}, {7, 7, 7, 0, 8, 8, 8, 255}},
        {"grey 16 key whole sample",
         ihdr(3, 1, 16, 0),
         {0, 0x12, 0x34, 0x12, 0x35, 0xFF, 0x00},
         {{"tRNS", {0x12, 0x34}}},
         {0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255, 0xFF, 0xFF, 0xFF, 255}},
        {"rgb 8 with key",
         ihdr(2, 1, 8, 2),
         {0, 1, 2, 3, 1, 2, 4},
         {{"tRNS", {0, 1, 0, 2, 0, 3}}},
         {1, 2, 3, 0, 1, 2, 4, 255}},
        {"rgb 16 high bytes and key",
         ihdr(2, 1, 16, 2),
         {0, 1, 9, 2, 9, 3, 9, 1, 9, 2, 9, 3, 8},
         {{"tRNS", {1, 9, 2, 9, 3, 9}}},
         {1, 2, 3, 0, 1, 2, 3, 255}},
        {"palette 1",
         ihdr(2, 1, 1, 3),
         {0, 0b01000000},
         {{"PLTE", plte({10, 20, 30, 40, 50, 60})}},
         {10, 20, 30, 255, 40, 50, 60, 255}},
        {"palette 2 with alpha",
         ihdr(2, 1, 2, 3),
         {0, 0b10010000},
         {{"PLTE", plte({1, 1, 1, 2, 2, 2, 3, 3, 3})}, {"tRNS", {100, 50}}},
         {3, 3, 3, 255, 2, 2, 2, 50}},
        {"palette 4", ihdr(1, 1, 4, 3), {0, 0x10}, {{"PLTE", plte({0, 0, 0, 9, 8, 7})}}, {9, 8, 7, 255}},
        {"palette 8, later PLTE wins",
         ihdr(1, 1, 8, 3),
         {0, 1},
         {{"PLTE", plte({5, 5, 5})}, {"PLTE", plte({1, 1, 1, 6, 7, 8})}},
         {6, 7, 8, 255}},
        {"grey alpha 8", ihdr(1, 1, 8, 4), {0, 33, 44}, {}, {33, 33, 33, 44}},
        {"grey alpha 16", ihdr(1, 1, 16, 4), {0, 33, 1, 44, 2}, {}, {33, 33, 33, 44}},
        {"rgba 16", ihdr(1, 1, 16, 6), {0, 1, 0, 2, 0, 3, 0, 4, 0}, {}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const Result r = decode(pngImage(c.header, c.rows, c.before));
        EXPECT_EQ(r.error, 0) << c.name;
        EXPECT_EQ(r.pixels, c.rgba) << c.name;
    }
}

TEST(PngDecoder, SubByteRowsStartOnAByte) {
    // 3 x 2 grey 1: each row has its own byte; the pixels still come out row after row.
    const Result r = decode(pngImage(ihdr(3, 2, 1, 0), {0, 0b11000000, 0, 0b00100000}));
    ASSERT_EQ(r.error, 0);
    Bytes grey;
    for (std::size_t i = 0; i < r.pixels.size(); i += 4) grey.push_back(r.pixels[i]);
    EXPECT_EQ(grey, (Bytes{255, 255, 0, 0, 0, 255}));
}

TEST(PngDecoder, FiltersOnTheSecondLine) {
    // Grey 8, 3 x 2; the first line 10 20 30 unfiltered; the second always decodes to
    // 12 25 40, filtered by hand with each type.
    struct Case {
        std::uint8_t type;
        Bytes line;
    };
    const std::vector<Case> cases = {
        {0, {12, 25, 40}},
        {1, {12, 13, 15}},  // minus the left byte
        {2, {2, 5, 10}},    // minus the byte above
        {3, {12 - 5, 25 - (12 + 20) / 2, 40 - (25 + 30) / 2}},
        {4, {12 - 10, 25 - 20, 40 - 30}},  // Paeth picks above in each place here
    };
    for (const Case& c : cases) {
        const Bytes rows = {0, 10, 20, 30, c.type, c.line[0], c.line[1], c.line[2]};
        const Result r = decode(pngImage(ihdr(3, 2, 8, 0), rows, {}, Block::Dynamic));
        ASSERT_EQ(r.error, 0) << int(c.type);
        EXPECT_EQ((Bytes{r.pixels[12], r.pixels[16], r.pixels[20]}), (Bytes{12, 25, 40})) << int(c.type);
    }
    // The first line's filters see zeros above and to the left.
    const Result first = decode(pngImage(ihdr(2, 1, 8, 0), {4, 5, 6}));
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ((Bytes{first.pixels[0], first.pixels[4]}), (Bytes{5, 11}));
}

TEST(PngDecoder, Adam7PlacesEachPassItsPixels) {
    // 3 x 3 grey 8: the non-empty passes are 1 (0,0), 4 (2,0), 5 (0,2) (2,2), 6 (1,0) (1,2),
    // 7 the middle row. Pixel value: 10 x row + column.
    const Bytes passes = {0, 0,            // pass 1
                          0, 2,            // pass 4
                          0, 20, 22,       // pass 5
                          0, 1,  0,  21,   // pass 6: two lines of one pixel
                          0, 10, 11, 12};  // pass 7
    const Result r = decode(pngImage(ihdr(3, 3, 8, 0, 1), passes));
    ASSERT_EQ(r.error, 0);
    Bytes grey;
    for (std::size_t i = 0; i < r.pixels.size(); i += 4) grey.push_back(r.pixels[i]);
    EXPECT_EQ(grey, (Bytes{0, 1, 2, 10, 11, 12, 20, 21, 22}));

    // The same at one bit per pixel: each pass line is a byte of its own.
    const Bytes bits = {0, 0x80, 0, 0x00, 0, 0x40, 0, 0x00, 0, 0x80, 0, 0xA0};
    const Result b = decode(pngImage(ihdr(3, 3, 1, 0, 1), bits));
    ASSERT_EQ(b.error, 0);
    Bytes on;
    for (std::size_t i = 0; i < b.pixels.size(); i += 4) on.push_back(b.pixels[i] ? 1 : 0);
    EXPECT_EQ(on, (Bytes{1, 0, 0, 1, 0, 1, 0, 1, 1}));
}

TEST(PngDecoder, ChunkWalk) {
    const Bytes header = ihdr(1, 1, 8, 0);
    // Ancillary chunks are skipped, a critical one stops the decode.
    EXPECT_EQ(decode(pngImage(header, {0, 9}, {{"teXt", {1, 2, 3}}})).error, 0);
    EXPECT_EQ(decode(pngImage(header, {0, 9}, {{"TeXt", {1, 2, 3}}})).error, e::kUnknownCritical);
    // Two IDAT chunks are one stream.
    Bytes z = zlib({0, 9});
    const Bytes split =
        pngFile(header, {{"IDAT", Bytes(z.begin(), z.begin() + 3)}, {"IDAT", Bytes(z.begin() + 3, z.end())}});
    EXPECT_EQ(decode(split).pixels, (Bytes{9, 9, 9, 255}));
    // Wrong CRCs and a wrong check value change nothing; nor do bytes after IEND.
    Bytes bad = pngImage(header, {0, 9});
    for (std::size_t i = 29; i < 33; ++i) bad[i] ^= 0xFF;  // IHDR's CRC
    bad[bad.size() - 16 - 1] ^= 0xFF;                      // the IDAT's Adler-32
    bad.insert(bad.end(), {1, 2, 3});
    EXPECT_EQ(decode(bad).pixels, (Bytes{9, 9, 9, 255}));
}

TEST(PngDecoder, WidthZeroIsNoError) {
    const Result r = decode(pngImage(ihdr(0, 5, 8, 2), {}));
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.pixels.empty());
    EXPECT_EQ(r.height, 5u);
}

TEST(PngDecoder, ErrorCodes) {
    const Bytes good = pngImage(ihdr(1, 1, 8, 2), {0, 1, 2, 3});
    auto with = [&good](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    const Bytes pal = plte({1, 1, 1});
    // A chunk whose data would end two bytes past the input: its CRC is missing and two of its
    // bytes with it.
    Bytes cut = pngImage(ihdr(1, 1, 8, 2), {0, 1, 2, 3});
    cut.resize(cut.size() - 12 - 4 - 2);
    Bytes headerCut = Bytes(good.begin(), good.begin() + 33);
    headerCut.insert(headerCut.end(), {0, 0, 0, 1, 'I', 'D', 'A'});
    Bytes longChunk = Bytes(good.begin(), good.begin() + 33);
    longChunk.insert(longChunk.end(), {0x80, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0});

    struct Case {
        const char* name;
        Bytes file;
        int error;
    };
    const std::vector<Case> cases = {
        {"empty", {}, e::kEmptyInput},
        {"28 bytes", Bytes(good.begin(), good.begin() + 28), e::kPngTooShort},
        {"signature", with(1, 'p'), e::kNoSignature},
        {"first chunk", with(12, 'i'), e::kFirstNotIhdr},
        {"colour type 5", pngImage(ihdr(1, 1, 8, 5), {0, 0}), e::kColourType},
        {"compression", with(26, 1), e::kCompressionMethod},
        {"filter method", with(27, 1), e::kFilterMethod},
        {"interlace 2", with(28, 2), e::kInterlaceMethod},
        {"rgb depth 4", pngImage(ihdr(1, 1, 4, 2), {0, 0}), e::kBitDepth},
        {"palette depth 16", pngImage(ihdr(1, 1, 16, 3), {0, 0, 0}), e::kBitDepth},
        {"grey depth 3", pngImage(ihdr(1, 1, 3, 0), {0, 0}), e::kBitDepth},
        {"no IEND", Bytes(good.begin(), good.end() - 12), e::kChunkHeaderPastEnd},
        {"header cut", headerCut, e::kChunkHeaderPastEnd},
        {"length 2^31", longChunk, e::kChunkLength},
        {"chunk past the end", cut, e::kChunkPastEnd},
        {"filter type 5", pngImage(ihdr(1, 1, 8, 2), {5, 1, 2, 3}), e::kFilterType},
        {"257 palette entries", pngImage(ihdr(1, 1, 8, 3), {0, 0}, {{"PLTE", Bytes(771, 0)}}), e::kPaletteTooLarge},
        {"tRNS before PLTE", pngImage(ihdr(1, 1, 8, 3), {0, 0}, {{"tRNS", {1}}, {"PLTE", pal}}), e::kTrnsPalette},
        {"tRNS longer than palette", pngImage(ihdr(1, 1, 8, 3), {0, 0}, {{"PLTE", pal}, {"tRNS", {1, 2}}}),
         e::kTrnsPalette},
        {"tRNS grey 3 bytes", pngImage(ihdr(1, 1, 8, 0), {0, 0}, {{"tRNS", {0, 0, 0}}}), e::kTrnsGrey},
        {"tRNS rgb 4 bytes", pngImage(ihdr(1, 1, 8, 2), {0, 0, 0, 0}, {{"tRNS", {0, 0, 0, 0}}}), e::kTrnsRgb},
        {"tRNS grey alpha", pngImage(ihdr(1, 1, 8, 4), {0, 0, 0}, {{"tRNS", {0, 0}}}), e::kTrnsWithAlpha},
        {"tRNS rgba", pngImage(ihdr(1, 1, 8, 6), {0, 0, 0, 0, 0}, {{"tRNS", {0, 0}}}), e::kTrnsWithAlpha},
        {"8-bit index 1 of 1", pngImage(ihdr(1, 1, 8, 3), {0, 1}, {{"PLTE", pal}}), e::kPaletteIndex8},
        {"4-bit index without PLTE", pngImage(ihdr(1, 1, 4, 3), {0, 0}), e::kPaletteIndexLow},
        {"zlib check",
         [&] {
             Bytes b = pngFile(ihdr(1, 1, 8, 0), {{"IDAT", {0x78, 0x9D, 3, 0}}});
             return b;
         }(),
         e::kZlibCheck},
        {"no IDAT", pngFile(ihdr(1, 1, 8, 0), {}), e::kZlibTooShort},
        {"scanlines short", pngImage(ihdr(2, 2, 8, 0), {0, 1, 2, 0, 3}), e::kScanlinesShort},
        {"interlaced scanlines short", pngImage(ihdr(3, 3, 8, 0, 1), {0, 0, 0, 2, 0, 20, 22}), e::kScanlinesShort},
        {"width x height above the limit", pngImage(ihdr(1u << 14, (1u << 12) + 1, 8, 0), {}), e::kImageTooLarge},
        {"width 2^32 - 1", pngImage(ihdr(0xFFFFFFFFu, 0xFFFFFFFFu, 16, 6), {}), e::kImageTooLarge},
    };
    for (const Case& c : cases) {
        const Result r = decode(c.file);
        EXPECT_EQ(r.error, c.error) << c.name;
        if (r.error) {
            EXPECT_TRUE(r.pixels.empty()) << c.name;
        }
    }
    PngDecoder d;
    Bytes out;
    d.Decode(out, nullptr, 10);
    EXPECT_EQ(d.error, e::kEmptyInput);
}

}  // namespace
}  // namespace perivox
