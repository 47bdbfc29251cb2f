// The zlib layer on streams the tests write bit by bit: the three block kinds, the zlib
// header, and each way a stream can be wrong or cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "installer/png/inflater.h"
#include "installer/png/png_errors.h"
#include "installer/png/tests/png_stream_writer.h"

namespace perivox {
namespace {

using namespace test;
namespace e = png_error;

int inflate(const Bytes& z, Bytes* out = nullptr) {
    Inflater inf;
    Bytes o;
    const int r = inf.Decompress(o, z.data(), z.size());
    EXPECT_EQ(r, inf.error);
    if (out) *out = o;
    return r;
}

Bytes sample(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    // Runs and repeats mixed with noise, so matches of every length and distance occur.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = (rng() % 4 == 0 || i < 40) ? static_cast<std::uint8_t>(rng()) : b[i - 1 - rng() % 40];
    return b;
}

TEST(PngInflater, EachBlockKindGivesTheDataBack) {
    const Bytes repeated(700, 0xAB);  // distance 1, length 258: an overlapping copy
    const std::vector<Bytes> inputs = {{}, {7}, repeated, sample(5000, 1), sample(70000, 2)};
    for (Block kind : {Block::Stored, Block::Fixed, Block::Dynamic}) {
        for (const Bytes& data : inputs) {
            if (kind != Block::Stored && data.size() > 10000) continue;  // the test's matcher is slow
            Bytes out;
            ASSERT_EQ(inflate(zlib(data, kind), &out), 0) << static_cast<int>(kind) << " " << data.size();
            EXPECT_EQ(out, data);
        }
    }
}

TEST(PngInflater, BlocksFollowUntilTheFinalOne) {
    // A stored block, not final, then a fixed block whose match reaches into the first.
    BitWriter w;
    w.bits(0, 1), w.bits(0, 2), w.alignToByte();
    w.bits(3, 16), w.bits(0xFFFC, 16);
    for (std::uint8_t c : {'a', 'b', 'c'}) w.bits(c, 8);
    w.bits(1, 1), w.bits(1, 2);
    w.code(0x30 + 'x', 8);  // literal 'x'
    w.code(0x01, 7);        // length symbol 257: 3
    w.code(3, 5);           // distance symbol 3: 4
    w.code(0, 7);           // end of block
    Bytes out;
    ASSERT_EQ(inflate(zlibWrap(w.bytes(), {}), &out), 0);
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c', 'x', 'a', 'b', 'c'}));
}

TEST(PngInflater, ZlibHeader) {
    const Bytes body = deflate({1, 2, 3}, Block::Fixed);
    struct Case {
        std::uint8_t b0, b1;
        int error;
    };
    for (const Case c :
         {Case{0x78, 0x9C, 0}, Case{0x78, 0x01, 0}, Case{0x78, 0x9D, e::kZlibCheck}, Case{0x88, 0x1C, e::kZlibMethod},
          Case{0x79, 0x18, e::kZlibMethod}, Case{0x78, 0xBB, e::kZlibDictionary}}) {
        Bytes z = {c.b0, c.b1};
        z.insert(z.end(), body.begin(), body.end());
        EXPECT_EQ(inflate(z), c.error) << std::hex << int(c.b0) << " " << int(c.b1);
    }
    EXPECT_EQ(inflate({0x78}), e::kZlibTooShort);
    EXPECT_EQ(inflate({}), e::kZlibTooShort);
    Inflater inf;
    Bytes out;
    EXPECT_EQ(inf.Decompress(out, nullptr, 0), e::kZlibTooShort);
}

// The zlib header and the bits `write` puts after it, nothing more: no check value, so that
// a stream cut short ends where its bits end.
Bytes stream(const std::function<void(BitWriter&)>& write) {
    BitWriter w;
    write(w);
    Bytes z(2 + w.bytes().size());
    z[0] = 0x78, z[1] = 0x9C;
    std::copy(w.bytes().begin(), w.bytes().end(), z.begin() + 2);
    return z;
}

// The dynamic header with the code-length code of two-bit codes for 5, 8, 9, 16 (and `extra`
// on top where a case needs it), HLIT 257 and HDIST 1.
void dynamicHead(BitWriter& w, int hlit = 257, int hdist = 1) {
    w.bits(1, 1), w.bits(2, 2);
    w.bits(hlit - 257, 5), w.bits(hdist - 1, 5), w.bits(10 - 4, 4);
    for (int l : {2, 0, 0, 0, 2, 0, 2, 0, 0, 2}) w.bits(l, 3);
}
// Codes of that code-length code: 5 -> 00, 8 -> 01, 9 -> 10, 16 -> 11.
void cl(BitWriter& w, int symbol) { w.code(symbol == 5 ? 0 : symbol == 8 ? 1 : symbol == 9 ? 2 : 3, 2); }

TEST(PngInflater, MalformedStreams) {
    struct Case {
        const char* name;
        Bytes z;
        int error;
    };
    const Bytes fixedAbc = zlib({'a', 'b', 'c'}, Block::Fixed);
    const std::vector<Case> cases = {
        {"no block header", {0x78, 0x9C}, e::kBlockHeaderPastEnd},
        {"block type 3", stream([](BitWriter& w) { w.bits(1, 1), w.bits(3, 2); }), e::kBlockType3},
        {"stored NLEN", stream([](BitWriter& w) {
             w.bits(1, 1), w.bits(0, 2), w.alignToByte(), w.bits(2, 16), w.bits(2, 16), w.bits(0, 16);
         }),
         e::kStoredLength},
        {"stored header cut",
         stream([](BitWriter& w) { w.bits(1, 1), w.bits(0, 2), w.alignToByte(), w.bits(2, 16), w.bits(0xFD, 8); }),
         e::kBlockHeaderPastEnd},
        {"stored data cut", stream([](BitWriter& w) {
             w.bits(1, 1), w.bits(0, 2), w.alignToByte(), w.bits(5, 16), w.bits(0xFFFA, 16), w.bits(1, 8);
         }),
         e::kStoredPastEnd},
        {"fixed block cut", Bytes(fixedAbc.begin(), fixedAbc.begin() + 4), e::kHuffmanEnd},
        {"distance before the start", stream([](BitWriter& w) {
             w.bits(1, 1), w.bits(1, 2), w.code(0x30 + 'x', 8), w.code(1, 7), w.code(1, 5), w.code(0, 7);
         }),
         e::kDistanceTooFar},
        {"distance symbol 30", stream([](BitWriter& w) {
             w.bits(1, 1), w.bits(1, 2), w.code(0x30, 8), w.code(1, 7), w.code(30, 5), w.code(0, 7);
         }),
         e::kDistanceSymbol},
        // A 9-bit literal, then length symbol 284 (5 extra bits) with 4 padding bits left.
        {"length extra bits cut",
         stream([](BitWriter& w) { w.bits(1, 1), w.bits(1, 2), w.code(0x190 + 56, 9), w.code(0xC4, 8); }),
         e::kExtraBitsPastEnd},
        {"distance extra bits cut", stream([](BitWriter& w) {
             w.bits(1, 1), w.bits(1, 2);
             for (int i = 0; i < 7; ++i) w.code(0x30, 8);
             w.code(1, 7), w.code(29, 5);  // 13 extra bits wanted, fewer left
         }),
         e::kExtraBitsPastEnd},
        {"dynamic counts cut", stream([](BitWriter& w) { w.bits(1, 1), w.bits(2, 2), w.bits(0, 5); }),
         e::kDynamicHeaderPastEnd},
        {"code-length lengths cut", stream([](BitWriter& w) {
             w.bits(1, 1), w.bits(2, 2), w.bits(0, 5), w.bits(0, 5), w.bits(15, 4), w.bits(0, 16);
         }),
         e::kDynamicHeaderPastEnd},
        {"repeat before any length", stream([](BitWriter& w) { dynamicHead(w), cl(w, 16), w.bits(0, 2); }),
         e::kRepeatWithoutLength},
        // 55 bits used: one padding bit where the count needs two.
        {"repeat count cut", stream([](BitWriter& w) { dynamicHead(w), cl(w, 8), cl(w, 8), cl(w, 8), cl(w, 16); }),
         e::kRepeatCountPastEnd},
        {"repeat past the codes", stream([](BitWriter& w) {
             dynamicHead(w);
             for (int i = 0; i < 256; ++i) cl(w, 8);
             cl(w, 16), w.bits(3, 2);  // six more than the 258 codes
         }),
         e::kRepeatPastEnd},
        {"code-length tree left", stream([](BitWriter& w) {
             // Code-length code: only 8, one bit; the other bit leads nowhere.
             w.bits(1, 1), w.bits(2, 2), w.bits(0, 5), w.bits(0, 5), w.bits(1, 4);
             for (int l : {0, 0, 0, 0, 1}) w.bits(l, 3);
             w.bits(1, 1);
         }),
         e::kHuffmanOutsideTree},
        {"over-subscribed", stream([](BitWriter& w) {
             // Code-length code 8 and 9 with one bit, 5 with one bit too.
             w.bits(1, 1), w.bits(2, 2), w.bits(0, 5), w.bits(0, 5), w.bits(6, 4);
             for (int l : {0, 0, 0, 0, 1, 0, 1, 0, 0, 1}) w.bits(l, 3);
         }),
         e::kOverSubscribed},
        {"literal lengths over-full", stream([](BitWriter& w) {
             // 256 codes of 8 bits fill the code space; end of block needs one more.
             dynamicHead(w);
             for (int i = 0; i < 256; ++i) cl(w, 8);
             cl(w, 5), cl(w, 5);
         }),
         e::kOverSubscribed},
    };
    for (const Case& c : cases) EXPECT_EQ(inflate(c.z), c.error) << c.name;
}

// Zero runs (17, 18) need a code-length code with them: 0 -> 00, 8 -> 01, 17 -> 10, 18 -> 11.
void zeroRunHead(BitWriter& w, int hlit, int hdist) {
    w.bits(1, 1), w.bits(2, 2);
    w.bits(hlit - 257, 5), w.bits(hdist - 1, 5), w.bits(5 - 4, 4);
    for (int l : {0, 2, 2, 2, 2}) w.bits(l, 3);  // 16, 17, 18, 0, 8
}
void zr(BitWriter& w, int symbol) { w.code(symbol == 0 ? 0 : symbol == 8 ? 1 : symbol == 17 ? 2 : 3, 2); }

TEST(PngInflater, ZeroRunsAndTheirLimits) {
    // Literals 'a' and 256 with 8 bits, every other length zero through 17 and 18 runs:
    // 97 zeros, 'a', 158 zeros, 256, one distance.
    auto head = [](BitWriter& w) {
        zeroRunHead(w, 257, 1);
        zr(w, 18), w.bits(97 - 11, 7);
        zr(w, 8);
        zr(w, 18), w.bits(138 - 11, 7);
        zr(w, 17), w.bits(7, 3);  // 10 zeros
        zr(w, 17), w.bits(7, 3);
        zr(w, 8);  // 256
        zr(w, 8);  // the distance
    };
    Bytes out;
    ASSERT_EQ(inflate(stream([&](BitWriter& w) { head(w), w.code(0, 8), w.code(0, 8), w.code(1, 8); }), &out), 0);
    EXPECT_EQ(out, (Bytes{'a', 'a'}));

    EXPECT_EQ(inflate(stream([](BitWriter& w) {
                  zeroRunHead(w, 257, 1), zr(w, 18), w.bits(127, 7), zr(w, 18), w.bits(108, 7), zr(w, 17), w.bits(7, 3);
              })),
              e::kZeroRepeatPastEnd);
    EXPECT_EQ(inflate(stream(
                  [](BitWriter& w) { zeroRunHead(w, 257, 1), zr(w, 18), w.bits(127, 7), zr(w, 18), w.bits(127, 7); })),
              e::kLongZeroRepeatPastEnd);
    EXPECT_EQ(inflate(stream(
                  [](BitWriter& w) { zeroRunHead(w, 257, 1), zr(w, 18), w.bits(127, 7), zr(w, 18), w.bits(109, 7); })),
              e::kNoEndOfBlock);
    EXPECT_EQ(inflate(stream([](BitWriter& w) { zeroRunHead(w, 257, 1), zr(w, 18), w.bits(1, 3); })),
              e::kRepeatCountPastEnd);
}

}  // namespace
}  // namespace perivox
