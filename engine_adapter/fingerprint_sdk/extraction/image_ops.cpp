#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {
namespace {

constexpr int kMaxKernelSide = 15;
constexpr int kChunk = 512;  // columns summed at once in ConvolveImage

struct Tap {
    int offset;
    std::int32_t weight;
};

// Divisor as a template argument: the compiler turns the division by a constant into a
// multiply and shift that is exact for every sum, which covers the divisors in use. Sums of
// kernels with small non-negative weights fit 16 bits, which doubles the vector width.
// One tap over a run of columns. Kept out of line so that the compiler vectorises it on its
// own instead of fusing the taps into one scalar loop.
template <typename Sum>
[[gnu::noinline]] void AccumulateTap(Sum* __restrict acc, const std::uint8_t* __restrict in, Sum w, int count) {
    for (int i = 0; i < count; ++i) acc[i] = static_cast<Sum>(acc[i] + w * in[i]);
}

template <typename Sum, int Divisor>
void ConvolveRows(const std::uint8_t* source, std::uint8_t* destination, int width, int height, const Tap* taps,
                  int tapCount, int h, int e, int runtimeDivisor) {
    Sum sums[kChunk];
    for (int row = h; row < height - e; ++row) {
        const std::uint8_t* centre = source + static_cast<std::ptrdiff_t>(row) * width;
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(row) * width;
        for (int start = h; start < width - e; start += kChunk) {
            const int count = std::min(kChunk, width - e - start);
            std::fill(sums, sums + count, Sum{0});
            for (int t = 0; t < tapCount; ++t) {
                AccumulateTap(sums, centre + start + taps[t].offset, static_cast<Sum>(taps[t].weight), count);
            }
            for (int i = 0; i < count; ++i) {
                const Sum q =
                    Divisor != 0 ? static_cast<Sum>(sums[i] / Divisor) : static_cast<Sum>(sums[i] / runtimeDivisor);
                out[start + i] = static_cast<std::uint8_t>(q);
            }
        }
    }
}

template <typename Sum>
void ConvolveWithDivisor(const std::uint8_t* source, std::uint8_t* destination, int width, int height, const Tap* taps,
                         int tapCount, int h, int e, int divisor) {
    switch (divisor) {
    case 3:
        ConvolveRows<Sum, 3>(source, destination, width, height, taps, tapCount, h, e, 3);
        break;
    case 8:
        ConvolveRows<Sum, 8>(source, destination, width, height, taps, tapCount, h, e, 8);
        break;
    case 9:
        ConvolveRows<Sum, 9>(source, destination, width, height, taps, tapCount, h, e, 9);
        break;
    default:
        ConvolveRows<Sum, 0>(source, destination, width, height, taps, tapCount, h, e, divisor);
        break;
    }
}

}  // namespace

void ConvolveImage(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                   const std::int32_t* kernel, int k, int divisor) {
    if (width <= 0 || height <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(width) * height;
    if (k < 1 || k > kMaxKernelSide || divisor == 0 || width < k || height < k) {
        std::memcpy(destination, source, bytes);
        return;
    }
    const int h = k / 2;
    const int e = k - h;

    // Unfiltered rows and columns are copies of the source.
    std::memcpy(destination, source, static_cast<std::size_t>(h) * width);
    std::memcpy(destination + static_cast<std::size_t>(height - e) * width,
                source + static_cast<std::size_t>(height - e) * width, static_cast<std::size_t>(e) * width);
    for (int row = h; row < height - e; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * width;
        std::memcpy(destination + base, source + base, h);
        std::memcpy(destination + base + width - e, source + base + width - e, e);
    }

    // Zero weights contribute nothing; the kernels in use are mostly zeros.
    Tap taps[kMaxKernelSide * kMaxKernelSide];
    int tapCount = 0;
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c) {
            const std::int32_t w = kernel[r * k + c];
            if (w != 0) taps[tapCount++] = Tap{(r - h) * width + (c - h), w};
        }
    }

    // Every sum fits 16 bits when no weight is negative and 255 times their total does.
    std::int64_t total = 0;
    bool nonNegative = divisor > 0;
    for (int t = 0; t < tapCount; ++t) {
        nonNegative = nonNegative && taps[t].weight > 0;
        total += taps[t].weight;
    }
    if (nonNegative && total * 255 <= 0xFFFF) {
        ConvolveWithDivisor<std::uint16_t>(source, destination, width, height, taps, tapCount, h, e, divisor);
    } else {
        ConvolveWithDivisor<std::int32_t>(source, destination, width, height, taps, tapCount, h, e, divisor);
    }
}

void BoxMean(const std::uint8_t* source, std::uint8_t* destination, int size) {
    const int even = size & ~1;
    if (even < 2 || even > 14) {
        std::memcpy(destination, source, kWorkImageSize);
        return;
    }
    const int side = size | 1;
    const int r = side / 2;
    // Both factors fit 16 bits: the shift keeps the high half of a 16-bit product.
    const std::uint16_t m = static_cast<std::uint16_t>(65535 / (side * side));

    FillBorder(destination, kMargin, kMargin, kMargin, kMargin, 0);

    // Column sums over the `side` source rows centred on the current row, kept in 16 bits
    // (at most 15 x 255), for the columns the windows reach. A window sum (at most
    // 225 x 255) fits 16 bits too, so both passes run on eight lanes a vector.
    std::uint16_t columnSum[kWorkWidth];
    std::uint16_t windowSum[kWorkWidth];
    const int firstColumn = kMargin - r;
    const int lastColumn = kMargin + kCropWidth - 1 + r;
    for (int c = firstColumn; c <= lastColumn; ++c) columnSum[c] = 0;
    for (int row = kMargin - r; row <= kMargin + r; ++row) {
        const std::uint8_t* in = source + row * kWorkWidth;
        for (int c = firstColumn; c <= lastColumn; ++c) columnSum[c] = static_cast<std::uint16_t>(columnSum[c] + in[c]);
    }

    for (int row = kMargin; row < kMargin + kCropHeight; ++row) {
        if (row > kMargin) {
            const std::uint8_t* leaving = source + (row - r - 1) * kWorkWidth;
            const std::uint8_t* entering = source + (row + r) * kWorkWidth;
            for (int c = firstColumn; c <= lastColumn; ++c) {
                columnSum[c] = static_cast<std::uint16_t>(columnSum[c] + entering[c] - leaving[c]);
            }
        }
        for (int c = kMargin; c < kMargin + kCropWidth; ++c) windowSum[c] = columnSum[c - r];
        // Indexed from the array's start: a pointer formed before it is undefined even
        // when every access lands inside.
        for (int j = -r + 1; j <= r; ++j) {
            for (int c = kMargin; c < kMargin + kCropWidth; ++c) {
                windowSum[c] = static_cast<std::uint16_t>(windowSum[c] + columnSum[c + j]);
            }
        }
        std::uint8_t* out = destination + row * kWorkWidth;
        for (int c = kMargin; c < kMargin + kCropWidth; ++c) {
            out[c] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(windowSum[c]) * m) >> 16);
        }
    }
}

void FillBorder(std::uint8_t* image, int top, int left, int bottom, int right, std::uint8_t value) {
    top = std::clamp(top, 0, kWorkHeight);
    bottom = std::clamp(bottom, 0, kWorkHeight - top);
    left = std::clamp(left, 0, kWorkWidth);
    right = std::clamp(right, 0, kWorkWidth - left);
    std::memset(image, value, static_cast<std::size_t>(top) * kWorkWidth);
    std::memset(image + (kWorkHeight - bottom) * kWorkWidth, value, static_cast<std::size_t>(bottom) * kWorkWidth);
    for (int row = top; row < kWorkHeight - bottom; ++row) {
        std::uint8_t* line = image + row * kWorkWidth;
        std::memset(line, value, left);
        std::memset(line + kWorkWidth - right, value, right);
    }
}

void AbsDifference(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination) {
    for (int row = kMargin; row < kMargin + kCropHeight; ++row) {
        const int base = row * kWorkWidth;
        std::uint8_t* out = destination + base;
        std::memset(out, 0, kMargin);
        std::memset(out + kMargin + kCropWidth, 0, kMargin);
        const std::uint8_t* pa = a + base;
        const std::uint8_t* pb = b + base;
        for (int c = kMargin; c < kMargin + kCropWidth; ++c) {
            const int d = pa[c] - pb[c];
            out[c] = static_cast<std::uint8_t>(d < 0 ? -d : d);
        }
    }
}

void StretchContrast(std::uint8_t* image, int margin, int clip, std::int32_t* scratch) {
    std::int32_t* histogram = scratch;
    std::fill(histogram, histogram + 256, 0);
    // The histogram window never leaves the work image.
    const int rowBegin = std::max(0, kMargin + margin);
    const int rowEnd = std::min(kWorkHeight - 1, kMargin + kCropHeight - 1 - margin);
    const int colBegin = std::max(0, kMargin + margin);
    const int colEnd = std::min(kWorkWidth - 1, kMargin + kCropWidth - 1 - margin);
    for (int row = rowBegin; row <= rowEnd; ++row) {
        const std::uint8_t* line = image + row * kWorkWidth;
        for (int c = colBegin; c <= colEnd; ++c) ++histogram[line[c]];
    }

    int hi = 255;
    for (int remaining = clip; remaining > 0 && hi >= 0;) {
        if (histogram[hi] != 0) {
            --histogram[hi];
            --remaining;
        } else {
            --hi;
        }
    }
    if (hi < 0) hi = 0;

    int lo = 0;
    for (int remaining = clip; remaining > 0 && lo <= 255;) {
        if (histogram[lo] != 0) {
            --histogram[lo];
            --remaining;
        } else {
            ++lo;
        }
    }
    if (lo > 255) lo = 0;

    if (hi - lo < 1) return;
    const std::int32_t s = 65535 / (hi - lo);
    for (int row = kMargin; row < kMargin + kCropHeight; ++row) {
        std::uint8_t* line = image + row * kWorkWidth;
        for (int c = kMargin; c < kMargin + kCropWidth; ++c) {
            const std::int32_t v = ((line[c] - lo) * s) >> 8;
            line[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

}  // namespace fpsdk
