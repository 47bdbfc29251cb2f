/*
 * Writes DEFLATE, zlib and PNG streams bit by bit, so tests know exactly what the decoder reads.
 * deflate splits the input with a brute-force greedy LZ77 (tokens), then emits one stored,
 * fixed-code or dynamic-code block through BitWriter, with canonical turning code lengths into
 * codes. zlibWrap adds the header and the Adler-32, and pngFile and pngImage put the result into
 * chunks whose CRCs come from crc32. BitWriter keeps its bit position between calls, so every call
 * has to follow the block's field order exactly.
 */
#include "installer/png/tests/png_stream_writer.h"

#include <algorithm>
#include <array>

namespace perivox::test {

namespace {

// The DEFLATE length and distance tables: base value and extra-bit count of length symbols
// 257..285 and distance codes 0..29.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Canonical codes of a set of lengths.
std::vector<std::uint32_t> canonical(const std::vector<int>& lengths) {
    // Counts the codes of each length, then gives each length a first code of (previous first code
    // + previous count) << 1; symbols of one length take consecutive codes in symbol order.
    // Lengths {2, 1, 3, 3} give 10, 0, 110, 111. Lengths must lie in 0..15 to index `count`.
    std::array<int, 16> count{};
    for (int l : lengths) ++count[l];
    // Unused symbols (length 0) must not shift the codes of the others.
    count[0] = 0;
    std::array<std::uint32_t, 16> next{};
    std::uint32_t code = 0;
    for (int l = 1; l < 16; ++l) next[l] = code = (code + count[l - 1]) << 1;
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// The greedy LZ77 of a small test stream: literals, or (length, distance) of the longest
// earlier match of 3 bytes or more.
struct Token {
    std::uint32_t length;  // 0: literal
    std::uint32_t value;   // the literal, or the distance
};
// At each position every start in the last 32768 bytes is tried and the longest match up to 258
// kept; on a tie the earlier start, so the larger distance, wins. A match may run into the bytes
// it is copying: "aaaa" gives a literal 'a', then length 3 at distance 1.
std::vector<Token> tokens(const Bytes& data) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t best = 0, bestDist = 0;
        const std::size_t from = i > 32768 ? i - 32768 : 0;
        for (std::size_t j = from; j < i; ++j) {
            std::size_t n = 0;
            while (n < 258 && i + n < data.size() && data[j + n] == data[i + n]) ++n;
            if (n > best) best = n, bestDist = i - j;
        }
        if (best >= 3) {
            out.push_back({static_cast<std::uint32_t>(best), static_cast<std::uint32_t>(bestDist)});
            i += best;
        } else {
            out.push_back({0, data[i++]});
        }
    }
    return out;
}

// Linear search for the last index whose base is at most v: length 12 gives index 8, base 11, with
// one extra bit holding 1.
template <std::size_t N>
int indexOf(const std::array<std::uint16_t, N>& base, std::uint32_t v) {
    int k = 0;
    while (k + 1 < static_cast<int>(N) && base[k + 1] <= v) ++k;
    return k;
}

void writeTokens(BitWriter& w, const std::vector<Token>& ts, const std::vector<int>& litLen,
                 const std::vector<int>& distLen) {
    const auto lit = canonical(litLen);
    const auto dist = canonical(distLen);
    for (const Token& t : ts) {
        if (t.length == 0) {
            w.code(lit[t.value], litLen[t.value]);
            continue;
        }
        // Length 258 has its own symbol, 285, with no extra bits.
        const int li = t.length == 258 ? 28 : indexOf(kLengthBase, t.length);
        w.code(lit[257 + li], litLen[257 + li]);
        // Extra bits go least significant bit first through bits, unlike Huffman codes.
        w.bits(t.length - kLengthBase[li], kLengthExtra[li]);
        const int di = indexOf(kDistanceBase, t.value);
        w.code(dist[di], distLen[di]);
        w.bits(t.value - kDistanceBase[di], kDistanceExtra[di]);
    }
    // The end-of-block symbol 256 needs a non-zero length in litLen; both callers' tables give it
    // one.
    w.code(lit[256], litLen[256]);
}

}  // namespace

// A new byte is begun whenever the last is full; used_ starts at 8, so the first bit also opens a
// byte.
void BitWriter::bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        if (used_ == 8) out_.push_back(0), used_ = 0;
        out_.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << used_++);
    }
}

// Feeds the code from its top bit down, the order DEFLATE reads Huffman codes.
void BitWriter::code(std::uint32_t c, int length) {
    for (int i = length - 1; i >= 0; --i) bits((c >> i) & 1u, 1);
}

// Marks the last byte full, so its unused high bits stay zero as padding and the next bit opens a
// new byte.
void BitWriter::alignToByte() { used_ = 8; }

Bytes deflate(const Bytes& data, Block kind) {
    BitWriter w;
    if (kind == Block::Stored) {
        // Blocks of at most 65535 bytes; an empty input is one empty block.
        std::size_t at = 0;
        // A do-while, so empty input still gives one final block with length 0 and complement
        // 0xFFFF; 70000 bytes give blocks of 65535 and 4465, with only the second final.
        do {
            const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
            w.bits(at + n == data.size() ? 1 : 0, 1);
            w.bits(0, 2);
            w.alignToByte();
            w.bits(static_cast<std::uint32_t>(n), 16);
            w.bits(static_cast<std::uint32_t>(~n & 0xFFFF), 16);
            // After the two 16-bit fields used_ is 8 again, so the raw bytes can be appended
            // straight to the buffer.
            Bytes& b = w.bytes();
            b.insert(b.end(), data.begin() + at, data.begin() + at + n);
            at += n;
        } while (at < data.size());
        return w.bytes();
    }
    const auto ts = tokens(data);
    if (kind == Block::Fixed) {
        std::vector<int> lit(288), dist(32, 5);
        // The fixed code lengths: 0–143 8 bits, 144–255 9, 256–279 7, 280–287 8; every distance 5.
        for (int s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        w.bits(1, 1);
        w.bits(1, 2);
        writeTokens(w, ts, lit, dist);
        return w.bytes();
    }
    // A complete dynamic code: 226 symbols of 8 bits and 60 of 9 over 286, 32 distances of 5;
    // the code lengths themselves with 5, 8, 9 and the repeat 16, two bits each.
    std::vector<int> lit(286), dist(32, 5);
    // 226 codes of 8 bits and 60 of 9 fill the code space exactly (226/256 + 60/512 = 1); every
    // byte value below 226 is a literal of 8 bits.
    for (int s = 0; s < 286; ++s) lit[s] = s < 226 ? 8 : 9;
    w.bits(1, 1);
    w.bits(2, 2);
    // 29 + 257 literal and length lengths, 31 + 1 distance lengths, and 6 + 4 code-length lengths
    // in the order below.
    w.bits(286 - 257, 5);
    w.bits(32 - 1, 5);
    w.bits(10 - 4, 4);
    // Order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5.
    const int clen[10] = {2, 0, 0, 0, 2, 0, 2, 0, 0, 2};
    for (int l : clen) w.bits(static_cast<std::uint32_t>(l), 3);
    std::vector<int> clLengths(19, 0);
    clLengths[16] = clLengths[8] = clLengths[9] = clLengths[5] = 2;
    // Four symbols of 2 bits form a complete code: 5 is 00, 8 is 01, 9 is 10, 16 is 11.
    const auto cl = canonical(clLengths);
    std::vector<int> all(lit);
    all.insert(all.end(), dist.begin(), dist.end());
    // Each value is sent once; if 3 to 6 copies of it follow, symbol 16 with two extra bits (count
    // − 3) repeats it, and shorter runs go singly. The 226 eights go as 32 groups of an 8 and six
    // repeats, then two single 8s.
    for (std::size_t i = 0; i < all.size();) {
        w.code(cl[all[i]], 2);
        std::size_t run = 0;
        while (i + 1 + run < all.size() && all[i + 1 + run] == all[i] && run < 6) ++run;
        if (run >= 3) {
            w.code(cl[16], 2);
            w.bits(static_cast<std::uint32_t>(run - 3), 2);
            i += 1 + run;
        } else {
            ++i;
        }
    }
    writeTokens(w, ts, lit, dist);
    return w.bytes();
}

// 0x78 0x9C passes the header check (0x789C is a multiple of 31); the resize drops the four
// reserved bytes so put32 appends the Adler-32 of the uncompressed data, whose two sums are each
// kept below 65521.
Bytes zlibWrap(const Bytes& deflated, const Bytes& data) {
    Bytes out(2 + deflated.size() + 4);
    out[0] = 0x78, out[1] = 0x9C;
    std::copy(deflated.begin(), deflated.end(), out.begin() + 2);
    out.resize(2 + deflated.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : data) a = (a + c) % 65521, b = (b + a) % 65521;
    put32(out, (b << 16) | a);
    return out;
}

Bytes zlib(const Bytes& data, Block kind) { return zlibWrap(deflate(data, kind), data); }

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, starting and ending inverted, as PNG chunks
// use; 0u - (c & 1u) is all ones only when the low bit is set, selecting the XOR.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Big-endian, as PNG fields and the zlib trailer are stored.
void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The 13-byte IHDR body; compression and filter method are written as 0.
Bytes ihdr(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace) {
    Bytes d;
    put32(d, width);
    put32(d, height);
    d.push_back(static_cast<std::uint8_t>(depth));
    d.push_back(static_cast<std::uint8_t>(colorType));
    d.push_back(0);
    d.push_back(0);
    d.push_back(static_cast<std::uint8_t>(interlace));
    return d;
}

// Each chunk is its length, type, data and a CRC over the type and data only, which is why `start`
// is taken after the length.
Bytes pngFile(const Bytes& ihdrData, const std::vector<Chunk>& chunks) {
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    auto add = [&out](const std::string& type, const Bytes& data) {
        put32(out, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        put32(out, crc32(out.data() + start, out.size() - start));
    };
    add("IHDR", ihdrData);
    for (const Chunk& c : chunks) add(c.type, c.data);
    add("IEND", {});
    return out;
}

// The `before` chunks, such as PLTE or tRNS, come ahead of the single IDAT holding all scanlines
// as one zlib stream.
Bytes pngImage(const Bytes& ihdrData, const Bytes& scanlines, const std::vector<Chunk>& before, Block kind) {
    std::vector<Chunk> chunks(before);
    chunks.push_back({"IDAT", zlib(scanlines, kind)});
    return pngFile(ihdrData, chunks);
}

}  // namespace perivox::test
