// Seeds of the PNG decoder's fuzz target: real PNGs written by libpng, one of each colour
// type and depth, plain and Adam7, with and without tRNS, and the background picture's kind;
// plus zlib streams of each block kind in a PNG of their own.
//
//   png_fuzz_seeds DATA_DIR OUT_DIR    writes OUT_DIR/png_decode_fuzz/*.png (DATA_DIR unused)
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "installer/png/tests/png_libpng_writer.h"
#include "installer/png/tests/png_stream_writer.h"

namespace {

bool writeSeed(const std::filesystem::path& folder, int n, const std::vector<std::uint8_t>& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03d.png", n);
    std::ofstream f(folder / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_fuzz_seeds DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[2]) / "png_decode_fuzz";
    std::filesystem::create_directories(folder);
    std::mt19937 rng(1028);
    struct Kind {
        int colorType;
        std::vector<int> depths;
    };
    const std::vector<Kind> kinds = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    int n = 0;
    bool ok = true;
    for (const Kind& k : kinds) {
        for (int depth : k.depths) {
            for (int interlace : {0, 1}) {
                const bool trns = k.colorType != 4 && k.colorType != 6 && interlace == 1;
                const perivox::test::Image im{9, 7, k.colorType, depth, interlace, PNG_ALL_FILTERS, trns};
                ok &= writeSeed(folder, n++, perivox::test::writeWithLibpng(im, rng));
            }
        }
    }
    // The background picture's kind (1 x 1 RGB, one white pixel) and a grey picture of
    // repeated rows, in each of the three block kinds.
    using perivox::test::Block;
    std::vector<std::uint8_t> grey;
    for (int y = 0; y < 4; ++y) {
        grey.push_back(static_cast<std::uint8_t>(y % 5));
        for (int x = 0; x < 16; ++x) grey.push_back(static_cast<std::uint8_t>(x / 3 * 40));
    }
    for (Block b : {Block::Stored, Block::Fixed, Block::Dynamic}) {
        ok &=
            writeSeed(folder, n++, perivox::test::pngImage(perivox::test::ihdr(1, 1, 8, 2), {0, 255, 255, 255}, {}, b));
        ok &= writeSeed(folder, n++, perivox::test::pngImage(perivox::test::ihdr(16, 4, 8, 0), grey, {}, b));
    }
    if (!ok) {
        std::fprintf(stderr, "png_fuzz_seeds: a seed could not be written\n");
        return 1;
    }
    std::printf("png_fuzz_seeds: %d seeds in %s\n", n, folder.string().c_str());
    return 0;
}
