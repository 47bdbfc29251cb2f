#include "vein_sdk/grey_filters.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

// --- median: a selection network run on many window centres at once -----------------------
//
// Batcher's odd-even merge sort on the next power of two, with the padding wires taken as
// +infinity and folded away, then pruned to the comparators the middle output depends on. A
// sorting network puts the k-th smallest sample on wire k, so the result is exactly the
// sorted-window median, and the same comparator list runs over a row of centres as plain
// byte min/max that the compiler vectorises.

constexpr int kMaxMedianWindow = 49;
constexpr int kMaxComparators = 543;  // Batcher's network for 64 wires

struct Comparator {
    std::uint8_t lo, hi;  // slot receiving the minimum / the maximum
    std::uint8_t kind;    // 0 both, 1 minimum only, 2 maximum only
};

struct MedianNetwork {
    int output = 0;  // slot holding the median at the end
    int size = 0;
    std::array<Comparator, kMaxComparators> ops{};
};

MedianNetwork buildMedianNetwork(int count) {
    int wires = 1;
    while (wires < count) wires <<= 1;
    std::array<int, 64> slot{};  // slot of each wire, -1 for a padding (+infinity) wire
    for (int i = 0; i < wires; ++i) slot[i] = i < count ? i : -1;

    std::array<Comparator, kMaxComparators> raw{};
    int rawSize = 0;
    auto compare = [&](int a, int b) {  // a < b: the minimum goes to wire a
        if (slot[b] < 0) return;        // max(x, +inf) stays on b, x stays on a
        if (slot[a] < 0) {              // the finite sample moves down to a
            slot[a] = slot[b];
            slot[b] = -1;
            return;
        }
        raw[rawSize++] = {static_cast<std::uint8_t>(slot[a]), static_cast<std::uint8_t>(slot[b]), 0};
    };
    for (int p = 1; p < wires; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < wires; j += 2 * k)
                for (int i = 0; i < k && i + j + k < wires; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) compare(i + j, i + j + k);

    MedianNetwork net;
    net.output = slot[count / 2];
    std::array<bool, 64> needed{};
    needed[net.output] = true;
    std::array<Comparator, kMaxComparators> kept{};
    int keptSize = 0;
    for (int i = rawSize - 1; i >= 0; --i) {
        Comparator c = raw[i];
        bool lo = needed[c.lo], hi = needed[c.hi];
        if (!lo && !hi) continue;
        c.kind = lo && hi ? 0 : (lo ? 1 : 2);
        needed[c.lo] = needed[c.hi] = true;
        kept[keptSize++] = c;
    }
    for (int i = 0; i < keptSize; ++i) net.ops[i] = kept[keptSize - 1 - i];
    net.size = keptSize;
    return net;
}

const MedianNetwork& medianNetwork(int count) {
    static const auto networks = [] {
        std::array<MedianNetwork, kMaxMedianWindow + 1> all{};
        for (int n = 1; n <= kMaxMedianWindow; ++n) all[n] = buildMedianNetwork(n);
        return all;
    }();
    return networks[count];
}

constexpr int kMedianChunk = 128;

// Whole chunks of fixed length, and separate functions so that the pointers' restrict holds:
// both make the loops plain vector min/max. Lanes past the row's end carry unused values.
[[gnu::noinline]] void exchange(std::uint8_t* __restrict a, std::uint8_t* __restrict b) {
    for (int t = 0; t < kMedianChunk; ++t) {
        const unsigned x = a[t], y = b[t];
        const unsigned lo = x < y ? x : y, hi = x < y ? y : x;
        a[t] = static_cast<std::uint8_t>(lo);
        b[t] = static_cast<std::uint8_t>(hi);
    }
}

[[gnu::noinline]] void keepMin(std::uint8_t* __restrict a, const std::uint8_t* __restrict b) {
    for (int t = 0; t < kMedianChunk; ++t) a[t] = std::min(a[t], b[t]);
}

[[gnu::noinline]] void keepMax(const std::uint8_t* __restrict a, std::uint8_t* __restrict b) {
    for (int t = 0; t < kMedianChunk; ++t) b[t] = std::max(a[t], b[t]);
}

void runNetwork(const MedianNetwork& net, std::uint8_t (*slots)[kMedianChunk]) {
    for (int i = 0; i < net.size; ++i) {
        const Comparator c = net.ops[i];
        if (c.kind == 0)
            exchange(slots[c.lo], slots[c.hi]);
        else if (c.kind == 1)
            keepMin(slots[c.lo], slots[c.hi]);
        else
            keepMax(slots[c.lo], slots[c.hi]);
    }
}

// --- dilation and erosion: clipped window, column pass then row pass ----------------------

template <bool kMax>
inline std::uint8_t pick(std::uint8_t a, std::uint8_t b) {
    return kMax ? std::max(a, b) : std::min(a, b);
}

template <bool kMax>
void combineRows(std::uint8_t* __restrict out, const std::uint8_t* __restrict in, int n) {
    for (int x = 0; x < n; ++x) out[x] = pick<kMax>(out[x], in[x]);
}

template <bool kMax>
std::int32_t windowExtreme(std::uint8_t* dst, const std::uint8_t* src, int r, int width, int height) {
    if (width <= 0 || height <= 0) return kSuccess;
    const std::size_t w = static_cast<std::size_t>(width);
    auto* scratch = static_cast<std::uint8_t*>(veinAlloc(w * static_cast<std::size_t>(height)));
    if (!scratch) return kNotEnoughMemory;
    if (r < 0) r = 0;
    // Columns: maximum over rows y - r .. y + r that lie inside.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = scratch + y * w;
        std::memcpy(out, src + y * w, w);
        for (int d = 1; d <= r; ++d) {
            if (y - d >= 0) combineRows<kMax>(out, src + (y - d) * w, width);
            if (y + d < height) combineRows<kMax>(out, src + (y + d) * w, width);
        }
    }
    // Rows: maximum over columns x - r .. x + r that lie inside.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = scratch + y * w;
        std::uint8_t* out = dst + y * w;
        std::memcpy(out, in, w);
        for (int d = 1; d <= r && d < width; ++d) {
            combineRows<kMax>(out, in + d, width - d);
            combineRows<kMax>(out + d, in, width - d);
        }
    }
    veinFree(scratch);
    return kSuccess;
}

std::uint8_t* allocImage(int width, int height) {
    const std::size_t n = static_cast<std::size_t>(width > 0 ? width : 0) *
                          static_cast<std::size_t>(height > 0 ? height : 0);
    return static_cast<std::uint8_t*>(veinAlloc(n));
}

}  // namespace

void medianFilter(const std::uint8_t* src, std::uint8_t* dst, int rx, int ry, int width, int height) {
    if (rx < 0 || ry < 0) return;
    const int cols = 2 * rx + 1, rows = 2 * ry + 1, count = cols * rows;
    if (count > kMaxMedianWindow) return;
    const MedianNetwork& net = medianNetwork(count);
    const std::size_t w = static_cast<std::size_t>(width);
    const int lastX = width - rx - 2, lastY = height - ry - 2;
    alignas(16) std::uint8_t slots[kMaxMedianWindow][kMedianChunk] = {};
    for (int y = ry; y <= lastY; ++y) {
        for (int x0 = rx; x0 <= lastX; x0 += kMedianChunk) {
            const int len = std::min(kMedianChunk, lastX - x0 + 1);
            int s = 0;
            for (int dy = -ry; dy <= ry; ++dy) {
                const std::uint8_t* row = src + (y + dy) * w + (x0 - rx);
                for (int dx = 0; dx < cols; ++dx) std::memcpy(slots[s++], row + dx, len);
            }
            runNetwork(net, slots);
            std::memcpy(dst + (y + ry + 1) * w + (x0 + rx + 1), slots[net.output], len);
        }
    }
}

std::int32_t greyDilate(std::uint8_t* dst, const std::uint8_t* src, int r, int width, int height) {
    return windowExtreme<true>(dst, src, r, width, height);
}

std::int32_t greyErode(std::uint8_t* dst, const std::uint8_t* src, int r, int width, int height) {
    return windowExtreme<false>(dst, src, r, width, height);
}

std::int32_t greyOpen(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    std::uint8_t* tmp = allocImage(width, height);
    if (!tmp) return kNotEnoughMemory;
    std::int32_t rc = greyErode(tmp, src, 10, width, height);
    if (rc == kSuccess) rc = greyDilate(dst, tmp, 10, width, height);
    veinFree(tmp);
    return rc;
}

std::int32_t greyClose(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    std::uint8_t* tmp = allocImage(width, height);
    if (!tmp) return kNotEnoughMemory;
    std::int32_t rc = greyDilate(tmp, src, 10, width, height);
    if (rc == kSuccess) rc = greyErode(dst, tmp, 10, width, height);
    veinFree(tmp);
    return rc;
}

std::int32_t closeThenOpen(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    std::uint8_t* tmp = allocImage(width, height);
    if (!tmp) return kNotEnoughMemory;
    std::int32_t rc = greyClose(src, tmp, width, height);
    if (rc == kSuccess) rc = greyOpen(tmp, dst, width, height);
    veinFree(tmp);
    return rc;
}

void downsampleMasked(const std::uint8_t* src, std::uint8_t* dst, int width, int height,
                      int* outWidth, int* outHeight) {
    const int hw = width / 2, hh = height / 2;
    *outWidth = hw;
    *outHeight = hh;
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < hh; ++y) {
        const std::uint8_t* r0 = src + (2 * y) * w;
        const std::uint8_t* r1 = r0 + w;
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * hw;
        for (int x = 0; x < hw; ++x) {
            const unsigned a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x], d = r1[2 * x + 1];
            out[x] = (a && b && c && d) ? static_cast<std::uint8_t>((a + b + c + d) >> 2) : 0;
        }
    }
}

}  // namespace solmirra
