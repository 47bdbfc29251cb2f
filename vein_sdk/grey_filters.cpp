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
    int shared = 0;  // ops[0, shared) read and write only slots below count - lastSlots
    std::array<Comparator, kMaxComparators> ops{};
};

// `lastSlots`: the slots of one window row. Comparators that depend on none of them run first,
// so that two windows one row apart, which share all other rows, run that part once.
MedianNetwork buildMedianNetwork(int count, int lastSlots) {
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
    // A comparator joins the rest once it touches a slot that depends on the last row; the
    // others commute with every comparator of the rest that precedes them.
    std::array<bool, 64> depends{};
    for (int i = count - lastSlots; i < count; ++i) depends[i] = true;
    std::array<Comparator, kMaxComparators> rest{};
    int restSize = 0;
    for (int i = keptSize - 1; i >= 0; --i) {
        const Comparator c = kept[i];
        if (depends[c.lo] || depends[c.hi]) {
            depends[c.lo] = depends[c.hi] = true;
            rest[restSize++] = c;
        } else {
            net.ops[net.shared++] = c;
        }
    }
    for (int i = 0; i < restSize; ++i) net.ops[net.shared + i] = rest[i];
    net.size = keptSize;
    return net;
}

constexpr int kMaxMedianRadius = 3;

const MedianNetwork& medianNetwork(int rx, int ry) {
    static const auto networks = [] {
        std::array<std::array<MedianNetwork, kMaxMedianRadius + 1>, kMaxMedianRadius + 1> all{};
        for (int i = 0; i <= kMaxMedianRadius; ++i)
            for (int j = 0; j <= kMaxMedianRadius; ++j) {
                const int cols = 2 * i + 1, count = cols * (2 * j + 1);
                if (count <= kMaxMedianWindow) all[i][j] = buildMedianNetwork(count, cols);
            }
        return all;
    }();
    return networks[rx][ry];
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

void runNetwork(const MedianNetwork& net, int from, int to, std::uint8_t (*slots)[kMedianChunk]) {
    for (int i = from; i < to; ++i) {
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
//
// Both passes see lines padded with r neutral samples (0 for the maximum, 255 for the minimum)
// on each side, so that the clipped window is the whole window over the padded line. Maximum
// and minimum are exact, so any grouping of the window gives the same bytes; these groupings
// cost a few line operations per line whatever the radius.

template <bool kMax>
inline std::uint8_t pick(std::uint8_t a, std::uint8_t b) {
    return kMax ? std::max(a, b) : std::min(a, b);
}

template <bool kMax>
void pickInto(std::uint8_t* __restrict out, const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, int n) {
    for (int x = 0; x < n; ++x) out[x] = pick<kMax>(a[x], b[x]);
}

template <bool kMax>
void combineRows(std::uint8_t* __restrict out, const std::uint8_t* __restrict in, int n) {
    for (int x = 0; x < n; ++x) out[x] = pick<kMax>(out[x], in[x]);
}

// Window of `span` samples over a padded line of len = width + span - 1 into `out` (width
// samples): extremes over 2, 4, 8 ... samples by doubling, then two such runs overlapping
// inside the window cover it. `a` and `b` are len bytes of scratch.
template <bool kMax>
void lineWindow(std::uint8_t* out, const std::uint8_t* line, std::uint8_t* a, std::uint8_t* b, int len, int span) {
    const std::uint8_t* cur = line;  // extremes over p samples, valid at 0 .. len - p
    int p = 1;
    for (; 2 * p <= span; p *= 2) {
        pickInto<kMax>(a, cur, cur + p, len - 2 * p + 1);
        cur = a;
        std::swap(a, b);
    }
    pickInto<kMax>(out, cur, cur + (span - p), len - span + 1);
}

// Columns by van Herk / Gil-Werman: the padded rows fall into blocks of span = 2r + 1; the
// window starting at padded row t is the suffix extreme of t's block from t on and the prefix
// extreme of the next block up to t + 2r. Rows then by lineWindow.
template <bool kMax>
std::int32_t windowExtreme(std::uint8_t* dst, const std::uint8_t* src, int r, int width, int height) {
    if (width <= 0 || height <= 0) return kSuccess;
    // A window reaching past every edge is the whole image, whatever its radius.
    r = std::clamp(r, 0, std::max(width, height));
    const int span = 2 * r + 1;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t len = w + 2 * static_cast<std::size_t>(r);
    // span suffix rows, the running prefix row, a neutral row, the padded line and two more
    // lines for lineWindow.
    auto* scratch = static_cast<std::uint8_t*>(veinAlloc(w * (span + 2) + 3 * len));
    if (!scratch) return kNotEnoughMemory;
    std::uint8_t* suffix = scratch;
    std::uint8_t* prefix = suffix + w * span;
    std::uint8_t* neutral = prefix + w;
    std::uint8_t* line = neutral + w;
    std::uint8_t* a = line + len;
    std::uint8_t* b = a + len;
    const std::uint8_t pad = kMax ? 0 : 255;
    std::memset(neutral, pad, w);
    std::memset(line, pad, len);
    auto paddedRow = [&](int t) {
        const int y = t - r;
        return (y >= 0 && y < height) ? src + y * w : neutral;
    };

    for (int block = 0; block < height; block += span) {
        std::memcpy(suffix + (span - 1) * w, paddedRow(block + span - 1), w);
        for (int i = span - 2; i >= 0; --i)
            pickInto<kMax>(suffix + i * w, paddedRow(block + i), suffix + (i + 1) * w, width);
        for (int i = 0; i < span && block + i < height; ++i) {
            std::uint8_t* col = line + r;  // the padding stays neutral
            if (i == 0) {
                std::memcpy(col, suffix, w);
            } else {
                const std::uint8_t* next = paddedRow(block + span + i - 1);
                if (i == 1)
                    std::memcpy(prefix, next, w);
                else
                    combineRows<kMax>(prefix, next, width);
                pickInto<kMax>(col, suffix + i * w, prefix, width);
            }
            lineWindow<kMax>(dst + (block + i) * w, line, a, b, static_cast<int>(len), span);
        }
    }
    veinFree(scratch);
    return kSuccess;
}

std::uint8_t* allocImage(int width, int height) {
    const std::size_t n =
        static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
    return static_cast<std::uint8_t*>(veinAlloc(n));
}

}  // namespace

// Window rows are taken two at a time: rows y and y + 1 share all window rows but y - ry and
// y + ry + 1, which go into the last slots.
void medianFilter(const std::uint8_t* src, std::uint8_t* dst, int rx, int ry, int width, int height) {
    if (rx < 0 || ry < 0) return;
    const int cols = 2 * rx + 1, rows = 2 * ry + 1, count = cols * rows;
    if (count > kMaxMedianWindow) return;
    const MedianNetwork& net = medianNetwork(rx, ry);
    const int shared = count - cols;
    const std::size_t w = static_cast<std::size_t>(width);
    const int lastX = width - rx - 2, lastY = height - ry - 2;
    alignas(16) std::uint8_t upper[kMaxMedianWindow][kMedianChunk] = {};
    alignas(16) std::uint8_t lower[kMaxMedianWindow][kMedianChunk] = {};
    for (int y = ry; y <= lastY; y += 2) {
        const bool pair = y + 1 <= lastY;
        for (int x0 = rx; x0 <= lastX; x0 += kMedianChunk) {
            const int len = std::min(kMedianChunk, lastX - x0 + 1);
            auto fillRow = [&](std::uint8_t(*slots)[kMedianChunk], int first, int row) {
                const std::uint8_t* from = src + row * w + (x0 - rx);
                for (int dx = 0; dx < cols; ++dx) std::memcpy(slots[first + dx], from + dx, len);
            };
            for (int k = 1; k < rows; ++k) fillRow(upper, (k - 1) * cols, y - ry + k);
            runNetwork(net, 0, net.shared, upper);
            if (pair) {
                std::memcpy(lower, upper, sizeof(upper[0]) * shared);
                fillRow(lower, shared, y + ry + 1);
                runNetwork(net, net.shared, net.size, lower);
                std::memcpy(dst + (y + ry + 2) * w + (x0 + rx + 1), lower[net.output], len);
            }
            fillRow(upper, shared, y - ry);
            runNetwork(net, net.shared, net.size, upper);
            std::memcpy(dst + (y + ry + 1) * w + (x0 + rx + 1), upper[net.output], len);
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

// The close's erosion and the open's erosion in a row are one erosion of radius 20: on a
// rectangle, clipped windows of radius r around the samples of a clipped window of radius r
// cover exactly its clipped window of radius 2r.
std::int32_t closeThenOpen(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    std::uint8_t* tmp = allocImage(width, height);
    if (!tmp) return kNotEnoughMemory;
    std::int32_t rc = greyDilate(dst, src, 10, width, height);
    if (rc == kSuccess) rc = greyErode(tmp, dst, 20, width, height);
    if (rc == kSuccess) rc = greyDilate(dst, tmp, 10, width, height);
    veinFree(tmp);
    return rc;
}

void downsampleMasked(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int* outWidth,
                      int* outHeight) {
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
