/*
 * Decompress checks the two-byte zlib header, then inflate reads DEFLATE blocks through a
 * BitReader that starts just after that header, until a block marked final. Stored blocks are
 * copied after byte alignment. Fixed and dynamic blocks first rebuild the Inflater's literal and
 * distance trees, the dynamic ones from a code-length tree read from the stream. huffmanBlock then
 * decodes symbols into out, copying back-references from bytes out already holds. The trees are
 * rebuilt for each Huffman block, so they carry state only within one block. Every helper returns
 * a png_error code where zero means none, and the first nonzero code ends the whole stream.
 */
#include "installer/png/inflater.h"

#include <array>

#include "installer/png/png_errors.h"

namespace perivox {

namespace {

using namespace png_error;

// Marks a child slot no code has reached; it is larger than any symbol or node value these trees
// produce.
constexpr std::uint32_t kEmpty = 32767;
// Literal/length and distance alphabets at their full sizes, with room for the fixed codes' unused
// symbols 286, 287, 30 and 31.
constexpr std::uint32_t kLiteralSymbols = 288;
constexpr std::uint32_t kDistanceSymbols = 32;
constexpr std::uint32_t kCodeLengthSymbols = 19;

// Indexed by length symbol minus 257: base length plus that many extra bits. For example, symbol
// 265 gives 11 + one bit, so 11 or 12.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol: base distance plus that many extra bits. For example, symbol 4 gives
// 5 + one bit, so 5 or 6.
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header lists the code-length code lengths; entries it does not list
// stay zero.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits from each byte starting at its least significant one. Reading past the data fails
// instead of handing out bits that are not there.
class BitReader {
public:
    // Sizes are held in bits as 64-bit values, so size * 8 cannot wrap.
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t startByte)
        : data_(data), bits_(static_cast<std::uint64_t>(size) * 8), pos_(static_cast<std::uint64_t>(startByte) * 8) {}

    // Zero once pos_ has reached or passed the end, so has() fails rather than underflowing.
    std::uint64_t left() const { return pos_ < bits_ ? bits_ - pos_ : 0; }
    bool has(std::uint32_t n) const { return left() >= n; }
    // Reads without a bound check; every caller tests has() first.
    std::uint32_t bit() {
        const std::uint32_t b = (data_[pos_ >> 3] >> (pos_ & 7)) & 1u;
        ++pos_;
        return b;
    }
    // n <= 16 bits; the caller checked has(n).
    std::uint32_t bits(std::uint32_t n) {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) v |= bit() << i;
        return v;
    }
    // Rounds up to the next multiple of eight bits, for example 13 to 16; an aligned position
    // stays put.
    void alignToByte() { pos_ = (pos_ + 7) & ~std::uint64_t{7}; }
    std::uint64_t bytePos() const { return pos_ >> 3; }
    void skipBytes(std::uint64_t n) { pos_ += n * 8; }
    const std::uint8_t* data() const { return data_; }

private:
    const std::uint8_t* data_;
    std::uint64_t bits_;
    std::uint64_t pos_;
};

// Canonical codes from their lengths, inserted bit by bit from the most significant.
int buildTree(Inflater::HuffmanTree& tree, const std::uint32_t* lengths, std::uint32_t n, std::uint32_t maxBits) {
    // A tree over n symbols needs at most n - 1 internal nodes, so 2n entries always leave room.
    tree.symbols = n;
    tree.nodes.assign(2 * static_cast<std::size_t>(n), kEmpty);
    std::array<std::uint32_t, 16> count{};
    for (std::uint32_t s = 0; s < n; ++s) ++count[lengths[s]];
    // Zero-length symbols have no code and must not shift the first code of length 1.
    count[0] = 0;
    // More codes than a tree of these lengths can hold: refused before any insertion.
    std::uint64_t kraft = 0;
    for (std::uint32_t len = 1; len <= maxBits; ++len)
        kraft += static_cast<std::uint64_t>(count[len]) << (maxBits - len);
    if (kraft > (std::uint64_t{1} << maxBits)) return kOverSubscribed;

    std::array<std::uint32_t, 16> next{};
    std::uint32_t code = 0;
    for (std::uint32_t len = 1; len <= maxBits; ++len) {
        // The first code of each length follows the previous length's codes, shifted one bit. For
        // the lengths above: next[1]=0, next[2]=2, next[3]=6, giving 10, 0, 110 and 111.
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::uint32_t filled = 0;
    for (std::uint32_t s = 0; s < n; ++s) {
        const std::uint32_t len = lengths[s];
        if (len == 0) continue;
        const std::uint32_t c = next[len]++;
        std::uint32_t node = 0;
        for (std::uint32_t i = 0; i < len; ++i) {
            const std::uint32_t b = (c >> (len - i - 1)) & 1u;
            // Node indices run from 0 to n - 2, so following a bit from a higher node would
            // overrun the array.
            if (node + 2 > n) return kOverSubscribed;  // would need a node beyond n - 2
            std::uint32_t& entry = tree.nodes[2 * node + b];
            const bool last = i + 1 == len;
            if (entry == kEmpty) {
                if (last) {
                    entry = s;
                } else {
                    ++filled;
                    // Internal nodes are stored offset by n so that any value at or above n reads
                    // as a link rather than a symbol.
                    entry = filled + n;
                    node = filled;
                }
            } else {
                // A leaf on the way, or a place already taken: the lengths overlap.
                if (last || entry < n) return kOverSubscribed;
                node = entry - n;
            }
        }
    }
    return kNone;
}

// Walks one bit per step from the root until it reaches a symbol.
int decodeSymbol(BitReader& in, const Inflater::HuffmanTree& tree, std::uint32_t& symbol) {
    std::uint32_t node = 0;
    for (;;) {
        if (!in.has(1)) return kHuffmanEnd;
        const std::uint32_t v = tree.nodes[2 * node + in.bit()];
        if (v < tree.symbols) {
            symbol = v;
            return kNone;
        }
        node = v - tree.symbols;
        // An unused slot still holds kEmpty, and kEmpty minus n is never below n for these
        // alphabets, so a bit pattern no code assigned ends here.
        if (node >= tree.symbols) return kHuffmanOutsideTree;
    }
}

int fixedTrees(Inflater& inf) {
    std::array<std::uint32_t, kLiteralSymbols> lit{};
    // The fixed literal lengths: 8 bits for 0-143, 9 for 144-255, 7 for 256-279 and 8 for 280-287.
    for (std::uint32_t s = 0; s < kLiteralSymbols; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint32_t, kDistanceSymbols> dist{};
    // All 32 distance symbols get 5 bits, including 30 and 31, which huffmanBlock later refuses.
    dist.fill(5);
    if (const int e = buildTree(inf.literalTree, lit.data(), kLiteralSymbols, 15)) return e;
    return buildTree(inf.distanceTree, dist.data(), kDistanceSymbols, 15);
}

int dynamicTrees(Inflater& inf, BitReader& in) {
    // Five, five and four bits of counts.
    if (!in.has(14)) return kDynamicHeaderPastEnd;
    // hlit is 257 to 288, hdist is 1 to 32 and hclen is 4 to 19, so total never exceeds the 320
    // entries of lengths.
    const std::uint32_t hlit = in.bits(5) + 257;
    const std::uint32_t hdist = in.bits(5) + 1;
    const std::uint32_t hclen = in.bits(4) + 4;
    if (!in.has(3 * hclen)) return kDynamicHeaderPastEnd;
    std::array<std::uint32_t, kCodeLengthSymbols> clen{};
    for (std::uint32_t i = 0; i < hclen; ++i) clen[kCodeLengthOrder[i]] = in.bits(3);
    if (const int e = buildTree(inf.codeLengthTree, clen.data(), kCodeLengthSymbols, 7)) return e;

    std::array<std::uint32_t, kLiteralSymbols + kDistanceSymbols> lengths{};
    const std::uint32_t total = hlit + hdist;
    std::uint32_t i = 0;
    while (i < total) {
        std::uint32_t sym = 0;
        if (const int e = decodeSymbol(in, inf.codeLengthTree, sym)) return e;
        // 0-15 are lengths themselves. 16 repeats the previous length 3-6 times, 17 writes 3-10
        // zeros and 18 writes 11-138 zeros.
        if (sym <= 15) {
            lengths[i++] = sym;
            continue;
        }
        std::uint32_t repeat = 0, value = 0;
        int pastEnd = 0;
        if (sym == 16) {
            if (i == 0) return kRepeatWithoutLength;
            if (!in.has(2)) return kRepeatCountPastEnd;
            repeat = 3 + in.bits(2);
            value = lengths[i - 1];
            pastEnd = kRepeatPastEnd;
        } else if (sym == 17) {
            if (!in.has(3)) return kRepeatCountPastEnd;
            repeat = 3 + in.bits(3);
            pastEnd = kZeroRepeatPastEnd;
        } else if (sym == 18) {
            if (!in.has(7)) return kRepeatCountPastEnd;
            repeat = 11 + in.bits(7);
            pastEnd = kLongZeroRepeatPastEnd;
        } else {
            return kCodeLengthSymbol;
        }
        // A repeat may run from the literal lengths into the distance lengths but never beyond
        // total, which keeps writes inside lengths.
        if (i + repeat > total) return pastEnd;
        for (std::uint32_t k = 0; k < repeat; ++k) lengths[i++] = value;
    }
    // Without a code for end-of-block, no block using these trees could ever finish.
    if (lengths[256] == 0) return kNoEndOfBlock;

    std::array<std::uint32_t, kLiteralSymbols> lit{};
    std::array<std::uint32_t, kDistanceSymbols> dist{};
    // Symbols from hlit up to 287, and from hdist up to 31, keep length zero and get no code.
    for (std::uint32_t s = 0; s < hlit; ++s) lit[s] = lengths[s];
    for (std::uint32_t s = 0; s < hdist; ++s) dist[s] = lengths[hlit + s];
    if (const int e = buildTree(inf.literalTree, lit.data(), kLiteralSymbols, 15)) return e;
    return buildTree(inf.distanceTree, dist.data(), kDistanceSymbols, 15);
}

int huffmanBlock(Inflater& inf, BitReader& in, std::vector<std::uint8_t>& out) {
    for (;;) {
        std::uint32_t sym = 0;
        if (const int e = decodeSymbol(in, inf.literalTree, sym)) return e;
        if (sym < 256) {
            out.push_back(static_cast<std::uint8_t>(sym));
            continue;
        }
        if (sym == 256) return kNone;
        // Only 257-285 remain, so li runs from 0 to 28 within the length tables.
        if (sym > 285) continue;  // 286 and 287 have fixed codes but no meaning
        const std::uint32_t li = sym - 257;
        if (!in.has(kLengthExtra[li])) return kExtraBitsPastEnd;
        const std::uint32_t length = kLengthBase[li] + in.bits(kLengthExtra[li]);
        std::uint32_t dsym = 0;
        if (const int e = decodeSymbol(in, inf.distanceTree, dsym)) return e;
        if (dsym > 29) return kDistanceSymbol;
        if (!in.has(kDistanceExtra[dsym])) return kExtraBitsPastEnd;
        const std::uint32_t distance = kDistanceBase[dsym] + in.bits(kDistanceExtra[dsym]);
        // A distance may reach back into earlier blocks' output, since out spans the whole stream,
        // but never before its first byte.
        if (distance > out.size()) return kDistanceTooFar;
        // Overlapping copies repeat the pattern, so byte by byte.
        std::size_t from = out.size() - distance;
        // Indexing by position rather than pointer keeps the copy correct when push_back
        // reallocates. With distance 1 and length 4, the last byte is written four times.
        for (std::uint32_t k = 0; k < length; ++k) out.push_back(out[from++]);
    }
}

int storedBlock(BitReader& in, std::vector<std::uint8_t>& out) {
    in.alignToByte();
    if (!in.has(32)) return kBlockHeaderPastEnd;
    const std::uint8_t* p = in.data() + in.bytePos();
    const std::uint32_t len = p[0] | (p[1] << 8);
    const std::uint32_t nlen = p[2] | (p[3] << 8);
    // NLEN must be the one's complement of LEN. For example, LEN 5 needs NLEN 65530.
    if (len + nlen != 65535) return kStoredLength;
    in.skipBytes(4);
    // len is at most 65535, so len * 8 fits in 32 bits.
    if (!in.has(len * 8)) return kStoredPastEnd;
    const std::uint8_t* src = in.data() + in.bytePos();
    out.insert(out.end(), src, src + len);
    in.skipBytes(len);
    return kNone;
}

int inflate(Inflater& inf, std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size) {
    // Starts at byte 2, past the zlib header; anything after the final block is never read.
    BitReader in(data, size, 2);
    for (;;) {
        if (!in.has(3)) return kBlockHeaderPastEnd;
        const std::uint32_t final = in.bit();
        const std::uint32_t type = in.bits(2);
        int e = kNone;
        switch (type) {
        case 0:
            e = storedBlock(in, out);
            break;
        case 1:
            e = fixedTrees(inf);
            if (!e) e = huffmanBlock(inf, in, out);
            break;
        case 2:
            e = dynamicTrees(inf, in);
            if (!e) e = huffmanBlock(inf, in, out);
            break;
        default:
            // Block type 3 is reserved.
            return kBlockType3;
        }
        if (e) return e;
        if (final) return kNone;
    }
}

}  // namespace

int Inflater::Decompress(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size) {
    out.clear();
    error = kNone;
    if (!data || size < 2) {
        error = kZlibTooShort;
    } else if ((data[0] * 256u + data[1]) % 31 != 0) {
        error = kZlibCheck;
    } else if ((data[0] & 15) != 8 || (data[0] >> 4) > 7) {
        error = kZlibMethod;
    } else if (data[1] & 32) {
        // A preset dictionary is refused, since no dictionary can be supplied.
        error = kZlibDictionary;
    } else {
        error = inflate(*this, out, data, size);
    }
    // On failure out is left as it stood when the error was found.
    if (error == kNone) out.shrink_to_fit();
    return error;
}

}  // namespace perivox
