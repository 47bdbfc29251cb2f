/*
 * Reads and writes binary greyscale images of one byte per pixel. readPgm checks the P5 magic,
 * parses width, height and maximum value with readNumber, then reads width * height bytes straight
 * after the header. writePgm writes the same header and then the raw rows.
 */
#include "support/pgm_image.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace support {
namespace {

// Closes through the unique_ptr on every return path, so the early returns leak no handle.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads the next header number, skipping white space and '#' comments.
bool readNumber(std::FILE* f, long& value) {
    int c = std::fgetc(f);
    for (;;) {
        while (c != EOF && std::isspace(c)) c = std::fgetc(f);
        // A comment runs to the end of its line; the loop then skips white space again, so blanks
        // and comments may alternate.
        if (c != '#') break;
        while (c != EOF && c != '\n') c = std::fgetc(f);
    }
    if (c == EOF || !std::isdigit(c)) return false;
    value = 0;
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        // Values above 2^20 (1048576) are refused, which bounds width and height and keeps the
        // accumulation far from overflowing long.
        if (value > 1 << 20) return false;
        c = std::fgetc(f);
    }
    // exactly one white-space byte ends the last header field
    return c != EOF && std::isspace(c);
}

}  // namespace

bool readPgm(const std::string& path, GreyFrame& out) {
    // Reset first, so every false return leaves out empty.
    out = GreyFrame{};
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    if (std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '5') return false;
    long w = 0, h = 0, maxval = 0;
    if (!readNumber(f.get(), w) || !readNumber(f.get(), h) || !readNumber(f.get(), maxval)) return false;
    // Only a maximum of 255 is accepted, one byte per pixel; 16-bit files are refused.
    if (w <= 0 || h <= 0 || maxval != 255) return false;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // A short file fails here rather than yielding a partly filled frame.
    if (std::fread(pixels.data(), 1, pixels.size(), f.get()) != pixels.size()) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels = std::move(pixels);
    return true;
}

bool writePgm(const std::string& path, const std::uint8_t* pixels, int width, int height) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    std::fprintf(f.get(), "P5\n%d %d\n255\n", width, height);
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    return std::fwrite(pixels, 1, n, f.get()) == n;
}

}  // namespace support
