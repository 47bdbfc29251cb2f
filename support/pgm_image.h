// Binary PGM (P5, 8-bit) reading and writing for developer tools, tests and benchmarks.
// Not part of any deliverable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct GreyFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row after row, stride = width
};

// Returns false (and leaves `out` empty) on a missing file or a malformed header.
bool readPgm(const std::string& path, GreyFrame& out);
bool writePgm(const std::string& path, const std::uint8_t* pixels, int width, int height);

}  // namespace support
