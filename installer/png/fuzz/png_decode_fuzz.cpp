// The PNG decoder on any bytes, held in a buffer of exactly their size: a read past the input,
// the compressed stream or a scanline is a finding. A decode either fails with one of its
// codes and no pixels, or gives width x height x 4 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "installer/png/png_decoder.h"

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "png_decode_fuzz: %s\n", what);
    std::abort();
}

bool knownError(int e) {
    static const int codes[] = {10, 11, 13, 14, 15, 16, 18, 20, 21, 23, 24, 25, 26, 27, 28,
                                29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 46,
                                47, 48, 49, 50, 51, 52, 53, 55, 63, 64, 69, 90, 91, 92, 93};
    for (int c : codes)
        if (c == e) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of its own: libFuzzer's buffer may be larger than `size`.
    std::unique_ptr<std::uint8_t[]> in(new std::uint8_t[size ? size : 1]);
    for (std::size_t i = 0; i < size; ++i) in[i] = data[i];
    perivox::PngDecoder d;
    std::vector<std::uint8_t> out;
    d.Decode(out, size ? in.get() : nullptr, size);
    if (d.error) {
        require(knownError(d.error), "unknown error code");
        require(out.empty(), "pixels with an error");
    } else {
        require(out.size() == std::uint64_t{d.width} * d.height * 4, "output size is not width x height x 4");
    }
    return 0;
}
