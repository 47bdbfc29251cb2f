// The zlib layer of the PNG decoder: a zlib header over DEFLATE blocks (stored, fixed and
// dynamic Huffman codes). The check value is not read. Portable; every read is bounded by the
// data really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace perivox {

class Inflater {
public:
    // Huffman tree over n symbols as a flat array of 2 x n entries: entry 2p + b is the child
    // of node p for bit b; a value below n is a symbol, a value v >= n leads to node v - n.
    struct HuffmanTree {
        std::vector<std::uint32_t> nodes;
        std::uint32_t symbols = 0;
    };

    // Decompresses a whole zlib stream into `out`; returns 0 or a decoder error code (also
    // kept in `error`). `out` holds exactly the decompressed bytes on success.
    int Decompress(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size);

    int error = 0;
    HuffmanTree literalTree;
    HuffmanTree distanceTree;
    HuffmanTree codeLengthTree;
};

}  // namespace perivox
