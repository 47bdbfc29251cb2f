#include "vein_sdk/local_contrast.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

constexpr int kRadius = 15;  // 31 x 31 window

// ceil(2^32 / d). For n <= 255 * 255 and 2 <= d <= 255, (n * ceil(2^32 / d)) >> 32 is n / d:
// the product exceeds n * 2^32 / d by n * e / d with e < d, and n * e < 2^32, so the excess
// stays below 1 / d and cannot carry a quotient past the next integer.
constexpr auto kReciprocals = [] {
    std::array<std::uint64_t, 256> r{};
    for (std::uint64_t d = 1; d < 256; ++d) r[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
    return r;
}();

// The stretch of one sample from the second-lowest (low2) and second-highest (high2) masked
// samples of its window. Absent samples count as 255 on the low side and 0 on the high side:
// both give the same bounds as a histogram search that never reaches a count of 2.
inline std::uint8_t stretchSample(int s, int low2, int high2) {
    const int b1 = std::min(low2, 254);
    const int lo = std::max(b1 - 1, 0);
    const int hi = high2 >= 1 ? std::min(high2 + 1, 255) : 2;
    const int range = std::max(hi - lo, 2);
    if (s <= lo) return 0;
    // Integer division equals the truncated double quotient here: a non-integral
    // (s - lo) * 255 / range lies at least 1 / range from the next integer. The division is a
    // multiplication by the rounded-up reciprocal (see kReciprocals).
    const std::uint64_t n = static_cast<std::uint64_t>(s - lo) * 255;
    const int v = static_cast<int>((n * kReciprocals[range]) >> 32);
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// Two lowest and two highest masked samples of a set, and how many there are. Absent
// samples are 255 on the low side and 0 on the high side (see stretchSample).
struct Extremes {
    std::uint8_t* low1;
    std::uint8_t* low2;
    std::uint8_t* high1;
    std::uint8_t* high2;
};

// 16 samples at a time with the compiler's vector extension (GCC, host and MinGW alike).
using Bytes = std::uint8_t __attribute__((vector_size(16)));
constexpr int kLanes = 16;

inline Bytes load(const std::uint8_t* p) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(std::uint8_t* p, Bytes v) { std::memcpy(p, &v, sizeof v); }
inline Bytes lower(Bytes a, Bytes b) { return (Bytes)(b < a ? b : a); }
inline Bytes upper(Bytes a, Bytes b) { return (Bytes)(a < b ? b : a); }
inline std::uint8_t lower(std::uint8_t a, std::uint8_t b) { return b < a ? b : a; }
inline std::uint8_t upper(std::uint8_t a, std::uint8_t b) { return a < b ? b : a; }

// Adds sample v (lo / hi: v, or the absent value) to a pair of lowest and of highest values.
template <typename T>
inline void insert(T& l1, T& l2, T& h1, T& h2, T lo, T hi) {
    l2 = lower(l2, upper(l1, lo));
    l1 = lower(l1, lo);
    h2 = upper(h2, lower(h1, hi));
    h1 = upper(h1, hi);
}

// Merges the pairs of another set into these.
template <typename T>
inline void merge(T& l1, T& l2, T& h1, T& h2, T b1, T b2, T c1, T c2) {
    l2 = lower(upper(l1, b1), lower(l2, b2));
    l1 = lower(l1, b1);
    h2 = upper(lower(h1, c1), upper(h2, c2));
    h1 = upper(h1, c1);
}

// Column extremes and masked counts over rows r0 .. r1, for columns x0 .. x1 - 1.
void columnExtremes(const std::uint8_t* src, const std::uint8_t* mask, std::size_t w, int r0, int r1,
                    int x0, int x1, const Extremes& c, std::uint8_t* count) {
    int x = x0;
    for (; x + kLanes <= x1; x += kLanes) {
        Bytes l1 = Bytes{} | 255, l2 = l1, h1 = Bytes{}, h2 = h1, n = h1;
        for (int r = r0; r <= r1; ++r) {
            const Bytes s = load(src + r * w + x);
            const Bytes in = (Bytes)(load(mask + r * w + x) != 0);  // 255 where masked
            insert(l1, l2, h1, h2, Bytes(s | ~in), Bytes(s & in));
            n -= in;  // in is -1 (255) per masked lane
        }
        store(c.low1 + x, l1);
        store(c.low2 + x, l2);
        store(c.high1 + x, h1);
        store(c.high2 + x, h2);
        store(count + x, n);
    }
    for (; x < x1; ++x) {
        std::uint8_t l1 = 255, l2 = 255, h1 = 0, h2 = 0, n = 0;
        for (int r = r0; r <= r1; ++r) {
            const std::uint8_t s = src[r * w + x];
            const bool in = mask[r * w + x] != 0;
            insert<std::uint8_t>(l1, l2, h1, h2, in ? s : 255, in ? s : 0);
            n = static_cast<std::uint8_t>(n + in);
        }
        c.low1[x] = l1;
        c.low2[x] = l2;
        c.high1[x] = h1;
        c.high2[x] = h2;
        count[x] = n;
    }
}

// out[i] = a[i] merged with b[i] for i in [0, n); out may be a.
void mergeOf(const Extremes& out, const Extremes& a, const Extremes& b, int bAt, int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        Bytes l1 = load(a.low1 + i), l2 = load(a.low2 + i), h1 = load(a.high1 + i), h2 = load(a.high2 + i);
        merge(l1, l2, h1, h2, load(b.low1 + bAt + i), load(b.low2 + bAt + i), load(b.high1 + bAt + i),
              load(b.high2 + bAt + i));
        store(out.low1 + i, l1);
        store(out.low2 + i, l2);
        store(out.high1 + i, h1);
        store(out.high2 + i, h2);
    }
    for (; i < n; ++i) {
        std::uint8_t l1 = a.low1[i], l2 = a.low2[i], h1 = a.high1[i], h2 = a.high2[i];
        merge(l1, l2, h1, h2, b.low1[bAt + i], b.low2[bAt + i], b.high1[bAt + i], b.high2[bAt + i]);
        out.low1[i] = l1;
        out.low2[i] = l2;
        out.high1[i] = h1;
        out.high2[i] = h2;
    }
}

// Window of centre x from the column extremes, one column at a time (after a mask change).
void boxAt(const Extremes& box, const Extremes& col, int x, int width) {
    const int c0 = std::max(0, x - kRadius), c1 = std::min(width - 1, x + kRadius);
    std::uint8_t l1 = 255, l2 = 255, h1 = 0, h2 = 0;
    for (int c = c0; c <= c1; ++c) merge(l1, l2, h1, h2, col.low1[c], col.low2[c], col.high1[c], col.high2[c]);
    box.low1[x] = l1;
    box.low2[x] = l2;
    box.high1[x] = h1;
    box.high2[x] = h2;
}

}  // namespace

std::int32_t stretchLocalContrastDirect(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* mask,
                                        int width, int height) {
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = y * w + x;
            if (mask[i] == 0) {
                dst[i] = 128;
                continue;
            }
            const int y0 = std::max(0, y - kRadius), y1 = std::min(height - 1, y + kRadius);
            const int x0 = std::max(0, x - kRadius), x1 = std::min(width - 1, x + kRadius);
            int hist[256] = {};
            int n = 0;
            for (int yy = y0; yy <= y1; ++yy) {
                for (int xx = x0; xx <= x1; ++xx) {
                    const std::size_t j = yy * w + xx;
                    if (mask[j]) {
                        ++hist[src[j]];
                        ++n;
                    }
                }
            }
            const int area = (y1 - y0 + 1) * (x1 - x0 + 1);
            if (n < area / 4) {
                dst[i] = 128;
                mask[i] = 0;
                continue;
            }
            int b1 = 254;
            for (int v = 0, seen = 0; v <= 254; ++v) {
                seen += hist[v];
                if (seen >= 2) {
                    b1 = v;
                    break;
                }
            }
            const int lo = std::max(b1 - 1, 0);
            int hi = 2;
            for (int v = 255, seen = 0; v >= 1; --v) {
                seen += hist[v];
                if (seen >= 2) {
                    hi = std::min(v + 1, 255);
                    break;
                }
            }
            const int range = std::max(hi - lo, 2);
            const double v = static_cast<double>(src[i] - lo) * 255.0 / range;
            const int t = static_cast<int>(v);
            dst[i] = static_cast<std::uint8_t>(std::clamp(t, 0, 255));
        }
    }
    return kSuccess;
}

// Per row: the extremes of every column over the window's rows, then of every window. The
// second-lowest and second-highest need disjoint parts, so a window of 31 columns is merged
// from runs of 16, 8, 4, 2 and 1 columns, each run level made from the one below. The mask is
// only ever cleared, and only at the sample being visited; then that column and the windows
// of this row that still contain it are recomputed, so every window sees the mask as it is
// when its centre is visited.
std::int32_t stretchLocalContrast(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* mask,
                                  int width, int height) {
    if (width <= 0 || height <= 0) return kSuccess;
    const std::size_t w = static_cast<std::size_t>(width);
    // Runs are kept on lines padded with kRadius absent columns on each side; run level k
    // at padded column t covers padded columns t .. t + 2^k - 1.
    constexpr int kLevels = 5;
    const std::size_t len = w + 2 * kRadius;
    // Running sums of the column counts (width + 1 ints), then the run levels, the windows
    // and the column counts.
    const std::size_t prefixBytes = (w + 1) * sizeof(int);
    auto* block = static_cast<std::uint8_t*>(veinAlloc(prefixBytes + 4 * kLevels * len + 5 * w));
    if (!block) return kNotEnoughMemory;
    auto* prefix = reinterpret_cast<int*>(block);
    std::uint8_t* bytes = block + prefixBytes;
    Extremes run[kLevels];
    for (int k = 0; k < kLevels; ++k) {
        std::uint8_t* r = bytes + 4 * k * len;
        run[k] = {r, r + len, r + 2 * len, r + 3 * len};
        std::memset(r, 255, 2 * len);  // absent on the low side
        std::memset(r + 2 * len, 0, 2 * len);  // and on the high side
    }
    bytes += 4 * kLevels * len;
    const Extremes col{run[0].low1 + kRadius, run[0].low2 + kRadius, run[0].high1 + kRadius,
                       run[0].high2 + kRadius};
    const Extremes box{bytes, bytes + w, bytes + 2 * w, bytes + 3 * w};
    std::uint8_t* colCount = bytes + 4 * w;

    for (int y = 0; y < height; ++y) {
        const int r0 = std::max(0, y - kRadius), r1 = std::min(height - 1, y + kRadius);
        const int rows = r1 - r0 + 1;
        columnExtremes(src, mask, w, r0, r1, 0, width, col, colCount);
        // Level k + 1 at t merges level k at t and t + 2^k; only the part a window reads.
        for (int k = 0; k + 1 < kLevels; ++k)
            mergeOf(run[k + 1], run[k], run[k], 1 << k, static_cast<int>(len) - (2 << k) + 1);
        // Window of centre x: padded columns x .. x + 30 = 16 + 8 + 4 + 2 + 1.
        mergeOf(box, run[4], run[3], 16, width);
        mergeOf(box, box, run[2], 24, width);
        mergeOf(box, box, run[1], 28, width);
        mergeOf(box, box, run[0], 30, width);
        int sum = 0;
        prefix[0] = 0;
        for (int x = 0; x < width; ++x) prefix[x + 1] = sum += colCount[x];
        const std::uint8_t* s = src + y * w;
        std::uint8_t* out = dst + y * w;
        std::uint8_t* m = mask + y * w;
        for (int x = 0; x < width; ++x) {
            if (m[x] == 0) {
                out[x] = 128;
                continue;
            }
            const int c0 = std::max(0, x - kRadius), c1 = std::min(width - 1, x + kRadius);
            const int n = prefix[c1 + 1] - prefix[c0];
            if (n < rows * (c1 - c0 + 1) / 4) {
                out[x] = 128;
                m[x] = 0;
                // The sample leaves column x and so every later window of the row that holds it.
                for (int i = x + 1; i <= width; ++i) --prefix[i];
                columnExtremes(src, mask, w, r0, r1, x, x + 1, col, colCount);
                for (int x2 = x + 1; x2 <= std::min(width - 1, x + kRadius); ++x2) boxAt(box, col, x2, width);
                continue;
            }
            out[x] = stretchSample(s[x], box.low2[x], box.high2[x]);
        }
    }
    veinFree(block);
    return kSuccess;
}

}  // namespace solmirra
