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

// Extremes and masked count of column x over rows r0 .. r1 (after a mask change).
void columnAt(const std::uint8_t* src, const std::uint8_t* mask, std::size_t w, int r0, int r1, int x,
              const Extremes& c, std::uint8_t* count) {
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

Extremes extremesAt(std::uint8_t* p, std::size_t w) { return {p, p + w, p + 2 * w, p + 3 * w}; }

void clearExtremes(const Extremes& e, std::size_t w) {
    std::memset(e.low1, 255, 2 * w);  // low1 and low2 are adjacent, as are high1 and high2
    std::memset(e.high1, 0, 2 * w);
}

void copyExtremes(const Extremes& out, const Extremes& from, std::size_t w) {
    std::memcpy(out.low1, from.low1, w);
    std::memcpy(out.low2, from.low2, w);
    std::memcpy(out.high1, from.high1, w);
    std::memcpy(out.high2, from.high2, w);
}

// out = prev with the masked samples of one row added; out may be prev.
void insertRow(const Extremes& out, const Extremes& prev, const std::uint8_t* s, const std::uint8_t* m, int n) {
    int x = 0;
    for (; x + kLanes <= n; x += kLanes) {
        Bytes l1 = load(prev.low1 + x), l2 = load(prev.low2 + x), h1 = load(prev.high1 + x), h2 = load(prev.high2 + x);
        const Bytes v = load(s + x);
        const Bytes in = (Bytes)(load(m + x) != 0);
        insert(l1, l2, h1, h2, Bytes(v | ~in), Bytes(v & in));
        store(out.low1 + x, l1);
        store(out.low2 + x, l2);
        store(out.high1 + x, h1);
        store(out.high2 + x, h2);
    }
    for (; x < n; ++x) {
        std::uint8_t l1 = prev.low1[x], l2 = prev.low2[x], h1 = prev.high1[x], h2 = prev.high2[x];
        const bool in = m[x] != 0;
        insert<std::uint8_t>(l1, l2, h1, h2, in ? s[x] : 255, in ? s[x] : 0);
        out.low1[x] = l1;
        out.low2[x] = l2;
        out.high1[x] = h1;
        out.high2[x] = h2;
    }
}

// Column extremes and masked counts over rows y - 15 .. y + 15, row after row, as the mask
// stands when row y is reached. The mask changes only in the row being visited, so the rows
// above y are final and the rows from y on still hold their first mask: each half is a window
// over rows that no longer change. Both halves go by van Herk / Gil-Werman blocks, a window
// being the suffix of one block and the prefix of the next: rows y .. y + 15 in blocks of 16
// from the top row, rows y - 15 .. y - 1 in blocks of 15 from 15 absent rows above the image.
class ColumnWindows {
public:
    static constexpr int kBelow = kRadius + 1, kAbove = kRadius;
    static std::size_t bytesFor(std::size_t w) { return 4 * w * (kBelow + kAbove + 2); }

    ColumnWindows(std::uint8_t* storage, const std::uint8_t* src, const std::uint8_t* mask, int width, int height)
        : src_(src), mask_(mask), width_(width), height_(height), w_(static_cast<std::size_t>(width)) {
        for (int i = 0; i < kBelow; ++i) below_[i] = extremesAt(storage + 4 * w_ * i, w_);
        storage += 4 * w_ * kBelow;
        for (int i = 0; i < kAbove; ++i) above_[i] = extremesAt(storage + 4 * w_ * i, w_);
        storage += 4 * w_ * kAbove;
        belowPrefix_ = extremesAt(storage, w_);
        abovePrefix_ = extremesAt(storage + 4 * w_, w_);
    }

    // The window of row y into `col` and `count`; rows are taken 0, 1, 2 ... and `count`
    // is kept from one row to the next (the caller keeps it right for the mask it clears).
    void advance(int y, const Extremes& col, std::uint8_t* count) {
        if (y == 0) {
            clearExtremes(abovePrefix_, w_);
            std::memset(count, 0, w_);
            for (int r = 0; r <= std::min(kRadius, height_ - 1); ++r) addCount(count, r, 1);
        } else {
            const int f = y - 1;  // the row that has just become final
            if ((f + kAbove) % kAbove == 0) {
                buildSuffixes(above_, kAbove, f - kAbove);
                clearExtremes(abovePrefix_, w_);
            }
            insertRow(abovePrefix_, abovePrefix_, row(src_, f), row(mask_, f), width_);
            if (y - kBelow >= 0) addCount(count, y - kBelow, -1);
            if (y + kRadius < height_) addCount(count, y + kRadius, 1);
        }
        if (y % kBelow == 0) {
            buildSuffixes(below_, kBelow, y);
            clearExtremes(belowPrefix_, w_);
        } else if (y + kRadius < height_) {
            insertRow(belowPrefix_, belowPrefix_, row(src_, y + kRadius), row(mask_, y + kRadius), width_);
        }
        // Above: the whole current block when the window starts one, else suffix and prefix.
        const int a = y % kAbove;
        if (a == 0)
            copyExtremes(col, abovePrefix_, w_);
        else
            mergeOf(col, above_[a], abovePrefix_, 0, width_);
        mergeOf(col, col, below_[y % kBelow], 0, width_);
        mergeOf(col, col, belowPrefix_, 0, width_);
    }

private:
    const std::uint8_t* row(const std::uint8_t* image, int y) const { return image + y * w_; }

    // suffix[i] = rows first + i .. first + n - 1 (rows outside the image absent).
    void buildSuffixes(Extremes* suffix, int n, int first) {
        for (int i = n - 1; i >= 0; --i) {
            const Extremes& next = i + 1 < n ? suffix[i + 1] : suffix[i];
            if (i + 1 == n) clearExtremes(suffix[i], w_);
            const int r = first + i;
            if (r >= 0 && r < height_)
                insertRow(suffix[i], next, row(src_, r), row(mask_, r), width_);
            else if (i + 1 < n)
                copyExtremes(suffix[i], next, w_);
        }
    }

    void addCount(std::uint8_t* count, int r, int sign) const {
        const std::uint8_t* m = row(mask_, r);
        int x = 0;
        for (; x + kLanes <= width_; x += kLanes) {
            const Bytes in = (Bytes)(load(m + x) != 0);  // 255, that is -1, where masked
            store(count + x, sign > 0 ? Bytes(load(count + x) - in) : Bytes(load(count + x) + in));
        }
        for (; x < width_; ++x) count[x] = static_cast<std::uint8_t>(count[x] + sign * (m[x] != 0));
    }

    const std::uint8_t* src_;
    const std::uint8_t* mask_;
    int width_, height_;
    std::size_t w_;
    Extremes below_[kBelow], above_[kAbove], belowPrefix_, abovePrefix_;
};

Extremes shifted(const Extremes& e, int by) { return {e.low1 + by, e.low2 + by, e.high1 + by, e.high2 + by}; }

constexpr int kAllRuns = -1;

// Run levels over padded lines of len: level k + 1 at t merges level k at t and t + 2^k, for
// the t a window reads; only the runs that hold padded column c, or all (kAllRuns).
template <int kLevels>
void mergeRuns(const Extremes (&run)[kLevels], int c, int len) {
    for (int k = 0; k + 1 < kLevels; ++k) {
        const int span = 2 << k, last = len - span;  // last t a window reads
        const int t0 = c < 0 ? 0 : std::max(0, c - span + 1), t1 = c < 0 ? last : std::min(last, c);
        if (t1 >= t0) mergeOf(shifted(run[k + 1], t0), shifted(run[k], t0), run[k], t0 + (1 << k), t1 - t0 + 1);
    }
}

// Windows of centres x0 .. x1 - 1: padded columns x .. x + 30 = 16 + 8 + 4 + 2 + 1.
template <int kLevels>
void mergeWindows(const Extremes& box, const Extremes (&run)[kLevels], int x0, int x1) {
    const Extremes out = shifted(box, x0);
    const int n = x1 - x0;
    if (n <= 0) return;
    mergeOf(out, shifted(run[4], x0), run[3], x0 + 16, n);
    mergeOf(out, out, run[2], x0 + 24, n);
    mergeOf(out, out, run[1], x0 + 28, n);
    mergeOf(out, out, run[0], x0 + 30, n);
}

}  // namespace

std::int32_t stretchLocalContrastDirect(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* mask, int width,
                                        int height) {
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

// Per row: the extremes of every column over the window's rows (ColumnWindows), then of every
// window. The second-lowest and second-highest need disjoint parts, so a window of 31 columns
// is merged from runs of 16, 8, 4, 2 and 1 columns, each run level made from the one below.
// The mask is only ever cleared, and only at the sample being visited; then that column, the
// runs holding it and the windows of this row that still contain it are recomputed, so every
// window sees the mask as it is when its centre is visited.
std::int32_t stretchLocalContrast(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* mask, int width,
                                  int height) {
    if (width <= 0 || height <= 0) return kSuccess;
    const std::size_t w = static_cast<std::size_t>(width);
    // Runs are kept on lines padded with kRadius absent columns on each side; run level k
    // at padded column t covers padded columns t .. t + 2^k - 1.
    constexpr int kLevels = 5;
    const std::size_t len = w + 2 * kRadius;
    // Running sums of the column counts (width + 1 ints), then the run levels, the windows
    // and the column counts.
    const std::size_t prefixBytes = (w + 1) * sizeof(int);
    auto* block =
        static_cast<std::uint8_t*>(veinAlloc(prefixBytes + 4 * kLevels * len + 5 * w + ColumnWindows::bytesFor(w)));
    if (!block) return kNotEnoughMemory;
    auto* prefix = reinterpret_cast<int*>(block);
    std::uint8_t* bytes = block + prefixBytes;
    Extremes run[kLevels];
    for (int k = 0; k < kLevels; ++k) {
        std::uint8_t* r = bytes + 4 * k * len;
        run[k] = {r, r + len, r + 2 * len, r + 3 * len};
        std::memset(r, 255, 2 * len);          // absent on the low side
        std::memset(r + 2 * len, 0, 2 * len);  // and on the high side
    }
    bytes += 4 * kLevels * len;
    const Extremes col{run[0].low1 + kRadius, run[0].low2 + kRadius, run[0].high1 + kRadius, run[0].high2 + kRadius};
    const Extremes box{bytes, bytes + w, bytes + 2 * w, bytes + 3 * w};
    std::uint8_t* colCount = bytes + 4 * w;
    ColumnWindows columns(bytes + 5 * w, src, mask, width, height);

    for (int y = 0; y < height; ++y) {
        const int r0 = std::max(0, y - kRadius), r1 = std::min(height - 1, y + kRadius);
        const int rows = r1 - r0 + 1;
        columns.advance(y, col, colCount);
        mergeRuns(run, kAllRuns, static_cast<int>(len));
        mergeWindows(box, run, 0, width);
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
                columnAt(src, mask, w, r0, r1, x, col, colCount);
                // Runs holding padded column x + 15, then the windows x + 1 .. x + 15.
                mergeRuns(run, x + kRadius, static_cast<int>(len));
                mergeWindows(box, run, x + 1, std::min(width, x + kRadius + 1));
                continue;
            }
            out[x] = stretchSample(s[x], box.low2[x], box.high2[x]);
        }
    }
    veinFree(block);
    return kSuccess;
}

}  // namespace solmirra
