// Streams the PNG tests write themselves: DEFLATE as stored, fixed-code or dynamic-code blocks
// (with back-references), zlib around it, and PNG files made of chunks, so that each test
// says exactly which bytes the decoder meets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace perivox::test {

using Bytes = std::vector<std::uint8_t>;

// Bits packed from each byte's least significant bit, as DEFLATE reads them.
class BitWriter {
public:
    void bits(std::uint32_t value, int count);
    // A Huffman code goes most significant bit first.
    void code(std::uint32_t code, int length);
    void alignToByte();
    Bytes& bytes() { return out_; }

private:
    Bytes out_;
    int used_ = 8;  // bits used in the last byte
};

enum class Block { Stored, Fixed, Dynamic };

// One final block of the given kind holding `data` (fixed and dynamic blocks use matches of
// an earlier part of the data where there are any).
Bytes deflate(const Bytes& data, Block kind);
// The zlib header 0x78 0x9C, then `deflated`, then the Adler-32 of `data`.
Bytes zlibWrap(const Bytes& deflated, const Bytes& data);
Bytes zlib(const Bytes& data, Block kind = Block::Fixed);

struct Chunk {
    std::string type;
    Bytes data;
};
Bytes ihdr(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0);
// Signature, IHDR, the chunks, IEND; every CRC correct.
Bytes pngFile(const Bytes& ihdrData, const std::vector<Chunk>& chunks);
// Raw scanlines (each with its filter byte) as one IDAT.
Bytes pngImage(const Bytes& ihdrData, const Bytes& scanlines, const std::vector<Chunk>& before = {},
               Block kind = Block::Fixed);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);
void put32(Bytes& out, std::uint32_t v);

}  // namespace perivox::test
