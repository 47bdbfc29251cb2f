// Small image fixtures for the pipeline tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace solmirra::fixtures {

using Image = std::vector<std::uint8_t>;

// Uniform random samples; raw engine bits, so the image is the same with every standard library.
inline Image randomImage(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Image img(static_cast<std::size_t>(w) * h);
    for (auto& v : img) v = static_cast<std::uint8_t>(rng() >> 24);
    return img;
}

// Random 0 / 255 mask, non-zero with the given chance out of 256.
inline Image randomMask(int w, int h, std::uint32_t seed, unsigned chance) {
    std::mt19937 rng(seed);
    Image m(static_cast<std::size_t>(w) * h);
    for (auto& v : m) v = (rng() >> 24) < chance ? 255 : 0;
    return m;
}

inline std::uint8_t& at(Image& img, int w, int x, int y) { return img[static_cast<std::size_t>(y) * w + x]; }
inline std::uint8_t at(const Image& img, int w, int x, int y) { return img[static_cast<std::size_t>(y) * w + x]; }

}  // namespace solmirra::fixtures

namespace solmirra::fixtures {

// A 200 x 400 scanner-like picture: a bright upright finger (columns left .. right - 1) on a
// dark background, with dark vein lines every 20 columns when `veins` is set.
inline Image syntheticFinger(bool veins, int left = 50, int right = 150) {
    const int w = 200, h = 400;
    Image img(static_cast<std::size_t>(w) * h, 30);
    for (int y = 0; y < h; ++y)
        for (int x = left; x < right; ++x) {
            int v = 170 + (y % 7);
            if (veins && (x + y / 16) % 20 < 4) v -= 40;  // too faint to count as a finger edge
            img[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(v);
        }
    return img;
}

// While alive, fresh heap blocks come filled with `fill` (glibc's perturbation, with large
// blocks kept on the heap too); elsewhere it changes nothing.
class FreshMemoryFill {
public:
    explicit FreshMemoryFill(std::uint8_t fill) {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_PERTURB, fill ^ 0xFF);
#else
        (void)fill;
#endif
    }
    ~FreshMemoryFill() {
#if defined(__GLIBC__)
        mallopt(M_PERTURB, 0);
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
    }
};

}  // namespace solmirra::fixtures
