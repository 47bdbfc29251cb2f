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
#include "installer/png/tests/png_libpng_writer.h"

namespace perivox {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Image;
using test::name;

// The file being read and the offset of its next unread byte; libpng hands this back to readData
// through its io pointer.
struct ReadSource {
    const Bytes* data;
    std::size_t at;
};
// libpng's read callback: copies exactly `size` bytes from the current offset and advances it. A
// request past the end goes to png_error, which longjmps to the setjmp in readWithLibpng instead
// of returning, so the memcpy is never reached for it.
void readData(png_structp png, png_bytep out, png_size_t size) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (src->at + size > src->data->size()) png_error(png, "read past the end");
    std::memcpy(out, src->data->data() + src->at, size);
    src->at += size;
}

// libpng's own reading, to 8-bit RGBA: palette and low depths expanded, tRNS to alpha, the
// high byte of 16-bit samples.
Bytes readWithLibpng(const Bytes& file) {
    ReadSource src{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // libpng reports every error by longjmp to this point, so it has to be armed before the first
    // call that can fail; the structs are freed and an empty result returned, which then differs
    // from any decoded image.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read";
        return {};
    }
    png_set_read_fn(png, &src, readData);
    png_read_info(png, info);
    // The transforms go after png_read_info, which supplies the colour type they act on, and
    // before png_read_update_info, which recomputes the row size from them: palette, low depths
    // and tRNS expand to 8-bit channels with alpha, 16-bit samples keep their high byte, grey
    // becomes RGB, and a 0xFF alpha is added only where no alpha channel exists.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Makes png_read_image run all seven Adam7 passes into whole rows, so interlaced files come
    // out in the same layout as plain ones.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Every combination must end as 4 bytes a pixel (a width of 13 gives 52); any other row size
    // would overrun or misalign the buffer below.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng's row is not RGBA";
        return {};
    }
    // One contiguous buffer, with row y starting at y * w * 4; `rows` only points into it, so it
    // has to outlive png_read_image.
    out.assign(static_cast<std::size_t>(w) * h * 4, 0);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads the chunks after the image data, so an error there also reaches the setjmp.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// Each colour type with each depth it allows, both interlace modes, six filter settings, five
// sizes and tRNS off and on (not for types 4 and 6): 1320 images of types 0, 2 and 3 plus 240 of
// types 4 and 6, 1560 in all.
TEST(PngAgainstLibpng, EveryKindPixelForPixel) {
    struct Kind {
        int colorType;
        std::vector<int> depths;
    };
    const std::vector<Kind> kinds = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    // PNG_ALL_FILTERS lets libpng choose a filter for each row, so one file mixes filter types.
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    // Sizes below, at and across the Adam7 block, odd in both directions.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 2}, {8, 8}, {13, 9}, {33, 17}};
    // A fixed seed makes every run write the same files, so a failure named by name(im) can be
    // reproduced.
    std::mt19937 rng(17);
    for (const Kind& k : kinds) {
        for (int depth : k.depths) {
            for (int interlace : {0, 1}) {
                for (int filter : filters) {
                    for (const auto& [w, h] : sizes) {
                        for (bool trns : {false, true}) {
                            if (trns && (k.colorType == 4 || k.colorType == 6)) continue;
                            const Image im{w, h, k.colorType, depth, interlace, filter, trns};
                            // An empty file means libpng's writer raised an error.
                            const Bytes file = perivox::test::writeWithLibpng(im, rng);
                            ASSERT_FALSE(file.empty()) << name(im);
                            // libpng's own reading is the expected output, and the decoder has to
                            // match it byte for byte.
                            const Bytes expected = readWithLibpng(file);
                            perivox::PngDecoder d;
                            Bytes got;
                            d.Decode(got, file.data(), file.size());
                            // The test takes an error of 0 as success before it checks the size
                            // and the pixels.
                            ASSERT_EQ(d.error, 0) << name(im);
                            ASSERT_EQ(d.width, w);
                            ASSERT_EQ(d.height, h);
                            ASSERT_EQ(got, expected) << name(im);
                        }
                    }
                }
            }
        }
    }
}

// Real zlib output for eight level and strategy pairs must go through the Inflater unchanged:
// level 0 gives stored blocks, Z_FIXED fixed-code blocks, Z_HUFFMAN_ONLY no matches and Z_RLE only
// distance-1 matches.
TEST(PngAgainstLibpng, ZlibStreamsOfEachStrategy) {
    std::mt19937 rng(3);
    Bytes data(200000);
    // The first 301 bytes are random in 0..31; after them, three bytes in four copy a byte 1 to
    // 300 positions back, which gives zlib matches to find.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (i > 300 && rng() % 4) ? data[i - 1 - rng() % 300] : static_cast<std::uint8_t>(rng() % 32);
    struct Setting {
        int level, strategy;
    };
    for (const Setting s : {Setting{0, Z_DEFAULT_STRATEGY}, Setting{1, Z_DEFAULT_STRATEGY},
                            Setting{6, Z_DEFAULT_STRATEGY}, Setting{9, Z_DEFAULT_STRATEGY}, Setting{6, Z_FIXED},
                            Setting{6, Z_HUFFMAN_ONLY}, Setting{6, Z_RLE}, Setting{9, Z_FILTERED}}) {
        // Value-initialising leaves zalloc, zfree and opaque null, which zlib takes as its default
        // allocator.
        z_stream z{};
        // windowBits 15 gives a zlib header and an Adler-32 trailer, the format the Inflater is
        // fed here.
        ASSERT_EQ(deflateInit2(&z, s.level, Z_DEFLATED, 15, 8, s.strategy), Z_OK);
        // deflateBound is an output size deflate cannot exceed, so a single Z_FINISH call must
        // return Z_STREAM_END.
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
        // The level and the strategy are printed to show which stream failed.
        ASSERT_EQ(inf.Decompress(out, packed.data(), packed.size()), 0) << s.level << " " << s.strategy;
        EXPECT_EQ(out, data) << s.level << " " << s.strategy;
    }
}

}  // namespace
}  // namespace perivox
