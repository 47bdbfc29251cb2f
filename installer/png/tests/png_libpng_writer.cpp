/*
 * Builds PNG files through libpng's writer from an Image description and a random generator, for
 * the tests that compare the decoder with libpng. writeWithLibpng sets the header and the filter
 * mask, adds a palette and tRNS where asked, packs random samples into scanlines and has libpng
 * write the whole file into a byte vector through writeData. name turns an Image into the label
 * printed on failures. The bytes depend only on the Image and the generator's state, so a fixed
 * seed yields the same files.
 */
#include "installer/png/tests/png_libpng_writer.h"

#include <png.h>

#include <algorithm>

namespace perivox::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Samples a pixel by PNG colour type: RGB 3, grey with alpha 2, RGBA 4, and grey or palette index
// 1.
int channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// libpng's write callback appends each block to the vector given as the io pointer; flushData has
// nothing to do because the vector holds everything.
void writeData(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void flushData(png_structp) {}

}  // namespace

std::string name(const Image& im) {
    return "type " + std::to_string(im.colorType) + " depth " + std::to_string(im.depth) + " " +
           std::to_string(im.width) + "x" + std::to_string(im.height) + (im.interlace ? " adam7" : "") + " filter " +
           std::to_string(im.filter) + (im.trns ? " tRNS" : "");
}

// Samples with runs and repeats, so each filter has something to predict; keys and palette
// entries that really occur.
std::vector<std::uint8_t> writeWithLibpng(const Image& im, std::mt19937& rng) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error, such as a depth the colour type does not allow, longjmps here, and the
    // caller gets the empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, writeData, flushData);
    png_set_IHDR(png, info, im.width, im.height, im.depth, im.colorType,
                 im.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // im.filter is a mask, and with several bits libpng picks among them per row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, im.filter);
    const int maxSample = (1 << im.depth) - 1;
    // 2^depth indices, capped at 200: depth 1 gives 2 entries, and 8-bit palettes have 200, so
    // indices 200..255 never occur.
    const int entries = im.colorType == 3 ? std::min(maxSample + 1, 200) : 0;
    if (im.colorType == 3) {
        std::vector<png_color> pal(entries);
        for (auto& c : pal)
            c = {static_cast<png_byte>(rng()), static_cast<png_byte>(rng()), static_cast<png_byte>(rng())};
        png_set_PLTE(png, info, pal.data(), entries);
        if (im.trns) {
            // Only the first entries / 2 + 1 entries get an alpha (101 of 200, 3 of 4 at depth 2),
            // so most palettes also keep opaque entries.
            std::vector<png_byte> alpha(entries / 2 + 1);
            for (auto& a : alpha) a = static_cast<png_byte>(rng());
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        }
    }
    const int ch = channels(im.colorType);
    // Bits a row rounded up to bytes: width 13, grey, depth 2 is 26 bits, so 4 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(im.width) * ch * im.depth + 7) / 8;
    std::vector<Bytes> rows(im.height, Bytes(rowBytes, 0));
    // A palette sample must stay below the entry count; other samples use the depth's whole range.
    const int limit = im.colorType == 3 ? entries - 1 : maxSample;
    std::vector<int> samples(static_cast<std::size_t>(im.width) * im.height * ch);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // One sample in three repeats the same channel of the previous pixel (across row ends
        // too), giving runs; the first pixel is always random.
        samples[i] = (i >= static_cast<std::size_t>(ch) && rng() % 3 == 0) ? samples[i - ch]
                                                                           : static_cast<int>(rng() % (limit + 1));
    }
    for (std::uint32_t y = 0; y < im.height; ++y) {
        for (std::uint32_t x = 0; x < im.width * ch; ++x) {
            const int s = samples[static_cast<std::size_t>(y) * im.width * ch + x];
            if (im.depth == 16) {
                // 16-bit samples are stored big-endian, as PNG requires.
                rows[y][2 * x] = static_cast<std::uint8_t>(s >> 8);
                rows[y][2 * x + 1] = static_cast<std::uint8_t>(s);
            } else if (im.depth == 8) {
                rows[y][x] = static_cast<std::uint8_t>(s);
            } else {
                // Sub-byte samples are packed from the most significant bit: at depth 2 the sample
                // at x = 5 starts at bit 10 and goes into byte 1 shifted left by 8 - 2 - 2 = 4.
                const std::size_t bit = static_cast<std::size_t>(x) * im.depth;
                rows[y][bit / 8] |= static_cast<std::uint8_t>(s << (8 - im.depth - bit % 8));
            }
        }
    }
    // The first pixel's samples become the key, taking gray for grey images and red, green and
    // blue for RGB ones.
    if (im.trns && (im.colorType == 0 || im.colorType == 2) && !samples.empty()) {
        // The first pixel's colour as the key, so some pixels match it.
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(samples[0]);
        key.red = static_cast<png_uint_16>(samples[0]);
        if (im.colorType == 2)
            key.green = static_cast<png_uint_16>(samples[1]), key.blue = static_cast<png_uint_16>(samples[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // png_write_png with the identity transform writes the header, palette, tRNS, image data and
    // end in one call; `rows` and `pointers` have to stay alive until it returns.
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

}  // namespace perivox::test
