// PNG decoder for the installer's page background: a whole file in memory to 8-bit RGBA
// pixels, rows top to bottom, no padding. Every colour type, depth, filter and interlace of
// the format; chunk CRCs and the zlib check value are not verified; ancillary chunks other
// than tRNS are skipped. Portable; error codes in png_errors.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace perivox {

class PngDecoder {
public:
    // Larger pictures are refused (error 90): the background is a small picture, and the
    // output's size stays far inside a 32-bit program's memory.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

    // Sets `error` (0 on success), the IHDR members and `out` (width x height x 4 bytes).
    void Decode(std::vector<std::uint8_t>& out, const std::uint8_t* in, std::size_t size);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colorType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    std::uint32_t bitDepth = 0;
    std::uint32_t compressionMethod = 0;
    std::uint32_t filterMethod = 0;
    std::uint32_t interlaceMethod = 0;  // 0 none, 1 Adam7
    std::uint32_t keyRed = 0, keyGreen = 0, keyBlue = 0;
    bool keyDefined = false;
    std::vector<std::uint8_t> palette;  // R, G, B, A per entry
    int error = 0;

private:
    int decode(std::vector<std::uint8_t>& out, const std::uint8_t* in, std::size_t size);
    // The steps of a decode, each 0 or its error code.
    int readHeader(const std::uint8_t* in, std::size_t size);
    int walkChunks(const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& compressed);
    int readTransparency(const std::uint8_t* data, std::uint32_t length);
    int readScanlines(std::vector<std::uint8_t>& scan, std::vector<std::uint8_t>& raw) const;
    int convertPixels(std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out) const;
    std::uint32_t bitsPerPixel() const;
};

}  // namespace perivox
