// The decoder against Debian's libpng and zlib: images of every colour type, depth, filter
// and interlace written by libpng and read back by libpng to 8-bit RGBA, pixel for pixel; and
// zlib streams of each strategy through the zlib layer. Test-only: nothing shipped links them.
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "installer/png/inflater.h"
#include "installer/png/png_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One test image. Colour type and bit depth are as in the PNG header, Adam7 is used when interlace
// is non-zero, and trns asks for a tRNS chunk.
struct Image {
    std::uint32_t width, height;
    int colorType, depth, interlace, filter;  // filter: a PNG_FILTER_* mask
    bool trns;
};

// Describes the image in failure messages, so a failing case can be recognised among all those
// generated.
std::string name(const Image& im) {
    return "type " + std::to_string(im.colorType) + " depth " + std::to_string(im.depth) + " " +
           std::to_string(im.width) + "x" + std::to_string(im.height) + (im.interlace ? " adam7" : "") + " filter " +
           std::to_string(im.filter) + (im.trns ? " tRNS" : "");
}

// Samples per pixel: 3 for RGB (2), 2 for grey with alpha (4), 4 for RGBA (6), and 1 for grey (0)
// and palette indices (3).
int channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// libpng's write callback, which appends to the vector passed as the I/O pointer; flushing has
// nothing to do in memory.
void writeData(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void flushData(png_structp) {}

struct ReadSource {
    const Bytes* data;
    std::size_t at;
};
void readData(png_structp png, png_bytep out, png_size_t size) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // png_error does not return. It jumps to the setjmp in readWithLibpng, which reports the
    // failure.
    if (src->at + size > src->data->size()) png_error(png, "read past the end");
    std::memcpy(out, src->data->data() + src->at, size);
    src->at += size;
}

// Samples with runs and repeats, so each filter has something to predict; keys and palette
// entries that really occur.
Bytes write(const Image& im, std::mt19937& rng) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error after this point jumps back here, where the structures are released and an
    // empty file is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << name(im);
        return {};
    }
    png_set_write_fn(png, &file, writeData, flushData);
    png_set_IHDR(png, info, im.width, im.height, im.depth, im.colorType,
                 im.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, im.filter);
    const int maxSample = (1 << im.depth) - 1;
    // The palette holds every index the depth can express, capped at 200: depth 2 gives 4 entries,
    // depth 8 gives 200.
    const int entries = im.colorType == 3 ? std::min(maxSample + 1, 200) : 0;
    if (im.colorType == 3) {
        std::vector<png_color> pal(entries);
        for (auto& c : pal) c = {static_cast<png_byte>(rng()), static_cast<png_byte>(rng()), static_cast<png_byte>(rng())};
        png_set_PLTE(png, info, pal.data(), entries);
        if (im.trns) {
            // Alpha is given only for half the palette plus one entry, e.g. 3 of 4 entries, so the
            // later entries stay opaque.
            std::vector<png_byte> alpha(entries / 2 + 1);
            for (auto& a : alpha) a = static_cast<png_byte>(rng());
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        }
    }
    const int bytesPerSample = im.depth == 16 ? 2 : 1;
    const int ch = channels(im.colorType);
    // Rows are packed to whole bytes; 13 pixels of 2-bit grey need (26 + 7) / 8 = 4 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(im.width) * ch * im.depth + 7) / 8;
    std::vector<Bytes> rows(im.height, Bytes(rowBytes, 0));
    // Palette images draw indices below the entry count; the other types draw any value the depth
    // can hold.
    const int limit = im.colorType == 3 ? entries - 1 : maxSample;
    std::vector<int> samples(static_cast<std::size_t>(im.width) * im.height * ch);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // About one sample in three repeats the same channel of the previous pixel. The first
        // pixel's samples are always drawn fresh.
        samples[i] = (i >= static_cast<std::size_t>(ch) && rng() % 3 == 0) ? samples[i - ch] : static_cast<int>(rng() % (limit + 1));
    }
    for (std::uint32_t y = 0; y < im.height; ++y) {
        for (std::uint32_t x = 0; x < im.width * ch; ++x) {
            const int s = samples[static_cast<std::size_t>(y) * im.width * ch + x];
            if (im.depth == 16) {
                // 16-bit samples are stored high byte first.
                rows[y][2 * x] = static_cast<std::uint8_t>(s >> 8);
                rows[y][2 * x + 1] = static_cast<std::uint8_t>(s);
            } else if (im.depth == 8) {
                rows[y][x] = static_cast<std::uint8_t>(s);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * im.depth;
                // Sub-byte samples fill each byte from the top bit. At depth 2, x = 1 starts at
                // bit 2 and is shifted by 8 - 2 - 2 = 4.
                rows[y][bit / 8] |= static_cast<std::uint8_t>(s << (8 - im.depth - bit % 8));
            }
        }
    }
    if (im.trns && (im.colorType == 0 || im.colorType == 2) && !samples.empty()) {
        // The first pixel's colour as the key, so some pixels match it.
        png_color_16 key{};
        // gray serves the grey type and red, green and blue serve the RGB type; filling both lets
        // one branch cover the two types.
        key.gray = static_cast<png_uint_16>(samples[0]);
        key.red = static_cast<png_uint_16>(samples[0]);
        if (im.colorType == 2) key.green = static_cast<png_uint_16>(samples[1]), key.blue = static_cast<png_uint_16>(samples[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    (void)bytesPerSample;
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_set_rows(png, info, pointers.data());
    // The rows are written as given, and only the filters in the mask set above are used.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// libpng's own reading, to 8-bit RGBA: palette and low depths expanded, tRNS to alpha, the
// high byte of 16-bit samples.
Bytes readWithLibpng(const Bytes& file) {
    ReadSource src{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read";
        return {};
    }
    png_set_read_fn(png, &src, readData);
    png_read_info(png, info);
    // These transforms bring every input to 8-bit RGBA. Palettes and low depths are expanded and
    // tRNS becomes alpha; 16-bit samples keep their high byte; grey becomes RGB; an opaque 0xFF
    // alpha is added where none exists.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Needed so that png_read_image runs all seven Adam7 passes and returns whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // A row of other than 4 bytes per pixel means a transform did not apply, and the pixels could
    // not be compared with the decoder's.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng's row is not RGBA";
        return {};
    }
    out.assign(static_cast<std::size_t>(w) * h * 4, 0);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// 15 colour type and depth pairs, 2 interlace modes, 6 filter choices and 5 sizes give 900 images.
// Another 660 carry tRNS for the 11 pairs without alpha, 1560 in all.
TEST(PngAgainstLibpng, EveryKindPixelForPixel) {
    struct Kind { int colorType; std::vector<int> depths; };
    const std::vector<Kind> kinds = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    // Sizes below, at and across the Adam7 block, odd in both directions.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 2}, {8, 8}, {13, 9}, {33, 17}};
    // A fixed seed makes every run draw the same images, so a failure can be reproduced.
    std::mt19937 rng(17);
    for (const Kind& k : kinds) {
        for (int depth : k.depths) {
            for (int interlace : {0, 1}) {
                for (int filter : filters) {
                    for (const auto& [w, h] : sizes) {
                        for (bool trns : {false, true}) {
                            // tRNS is not allowed with the colour types that carry alpha.
                            if (trns && (k.colorType == 4 || k.colorType == 6)) continue;
                            const Image im{w, h, k.colorType, depth, interlace, filter, trns};
                            const Bytes file = write(im, rng);
                            const Bytes expected = readWithLibpng(file);
                            perivox::PngDecoder d;
                            Bytes got;
                            d.Decode(got, file.data(), file.size());
                            ASSERT_EQ(d.error, 0) << name(im);
                            ASSERT_EQ(d.width, w);
                            ASSERT_EQ(d.height, h);
                            // The decoder must produce the same 8-bit RGBA bytes as libpng's
                            // reading, alpha included.
                            ASSERT_EQ(got, expected) << name(im);
                        }
                    }
                }
            }
        }
    }
}

TEST(PngAgainstLibpng, ZlibStreamsOfEachStrategy) {
    std::mt19937 rng(3);
    Bytes data(200000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (i > 300 && rng() % 4) ? data[i - 1 - rng() % 300] : static_cast<std::uint8_t>(rng() % 32);
    struct Setting { int level, strategy; };
    for (const Setting s : {Setting{0, Z_DEFAULT_STRATEGY}, Setting{1, Z_DEFAULT_STRATEGY}, Setting{6, Z_DEFAULT_STRATEGY},
                            Setting{9, Z_DEFAULT_STRATEGY}, Setting{6, Z_FIXED}, Setting{6, Z_HUFFMAN_ONLY}, Setting{6, Z_RLE},
                            Setting{9, Z_FILTERED}}) {
        z_stream z{};
        // Window bits 15 gives a zlib-wrapped stream with a 32 KB window, and memory level 8 is
        // zlib's default.
        ASSERT_EQ(deflateInit2(&z, s.level, Z_DEFLATED, 15, 8, s.strategy), Z_OK);
        // deflateBound's size is enough for one Z_FINISH call to reach Z_STREAM_END.
        Bytes packed(deflateBound(&z, data.size()));
        z.next_in = data.data();
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        packed.resize(z.total_out);
        deflateEnd(&z);
        perivox::Inflater inf;
        Bytes out;
        // Decompress returns 0 on success; the level and strategy in the message name the failing
        // setting.
        ASSERT_EQ(inf.Decompress(out, packed.data(), packed.size()), 0) << s.level << " " << s.strategy;
        EXPECT_EQ(out, data) << s.level << " " << s.strategy;
    }
}

}  // namespace
