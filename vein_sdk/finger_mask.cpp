#include "vein_sdk/finger_mask.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vein_sdk/grey_filters.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

// Blocks are 3 samples deep across the edge and 11 along it.
constexpr int kBlockDepth = 3;
constexpr int kHalfSpan = 5;

// An edge where the finger-side block is at least 1.5 times as bright as the background
// block. In integers, 2I >= 3O is exactly the double quotient test: a quotient below 1.5
// differs from it by at least 1 / (2O), far above rounding.
inline bool isEdge(std::uint32_t inner, std::uint32_t outer) {
    if (outer == 0) outer = 1;
    return 2ull * inner >= 3ull * outer;
}

struct Work {
    std::uint8_t* mask = nullptr;     // M
    std::uint8_t* scratch = nullptr;  // between the final erosion and dilation
    std::uint32_t* sums = nullptr;    // one line of 11-sample sums, along a row or a column
    bool ownsMask = false;

    // M is `output` when the scans need nothing else from it, else a buffer of its own.
    bool allocate(int w, int h, std::uint8_t* output) {
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        ownsMask = output == nullptr;
        mask = ownsMask ? static_cast<std::uint8_t*>(veinAlloc(n)) : output;
        scratch = static_cast<std::uint8_t*>(veinAlloc(n));
        sums = static_cast<std::uint32_t*>(veinAlloc(sizeof(std::uint32_t) * static_cast<std::size_t>(std::max(w, h))));
        if (!mask || !scratch || !sums) return false;
        std::memset(mask, 255, n);
        return true;
    }
    ~Work() {
        if (ownsMask) veinFree(mask);
        veinFree(scratch);
        veinFree(sums);
    }
};

// Sum of `sums` over [a, a + 3); callers keep a in range.
inline std::uint32_t block3(const std::uint32_t* sums, int a) { return sums[a] + sums[a + 1] + sums[a + 2]; }

inline bool blockInside(int a, int n) { return a >= 0 && a + kBlockDepth <= n; }

// Column sums over rows y - 5 .. y + 5 for every row y = 5 .. h - 7, handed to `scanRow`.
template <typename ScanRow>
void forEachRowSums(const std::uint8_t* image, int w, int h, std::uint32_t* sums, ScanRow scanRow) {
    const std::size_t ws = static_cast<std::size_t>(w);
    const int first = kHalfSpan, last = h - 7;
    if (last < first) return;
    std::fill(sums, sums + w, 0u);
    for (int r = first - kHalfSpan; r <= first + kHalfSpan; ++r)
        for (int x = 0; x < w; ++x) sums[x] += image[r * ws + x];
    for (int y = first;; ++y) {
        scanRow(y, static_cast<const std::uint32_t*>(sums));
        if (y == last) break;
        const std::uint8_t* add = image + (y + kHalfSpan + 1) * ws;
        const std::uint8_t* drop = image + (y - kHalfSpan) * ws;
        for (int x = 0; x < w; ++x) sums[x] += add[x] - drop[x];
    }
}

// Row sums over columns x - 5 .. x + 5 for every column x = 5 .. w - 7, handed to `scanColumn`.
template <typename ScanColumn>
void forEachColumnSums(const std::uint8_t* image, int w, int h, std::uint32_t* sums, ScanColumn scanColumn) {
    const std::size_t ws = static_cast<std::size_t>(w);
    const int first = kHalfSpan, last = w - 7;
    if (last < first) return;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* row = image + r * ws;
        std::uint32_t s = 0;
        for (int c = first - kHalfSpan; c <= first + kHalfSpan; ++c) s += row[c];
        sums[r] = s;
    }
    for (int x = first;; ++x) {
        scanColumn(x, static_cast<const std::uint32_t*>(sums));
        if (x == last) break;
        for (int r = 0; r < h; ++r) sums[r] += image[r * ws + x + kHalfSpan + 1] - image[r * ws + x - kHalfSpan];
    }
}

void clearRowFrom(std::uint8_t* m, int w, int y, int from) {
    from = std::max(from, 0);
    if (from < w) std::memset(m + static_cast<std::size_t>(y) * w + from, 0, static_cast<std::size_t>(w - from));
}

void clearRowTo(std::uint8_t* m, int w, int y, int to) {
    const int n = std::min(to + 1, w);
    if (n > 0) std::memset(m + static_cast<std::size_t>(y) * w, 0, static_cast<unsigned>(n));
}

// Bottom and top edges, shared by both masks: column x from the topmost bottom hit down, and
// rows up to the lowest top hit.
void scanBottomAndTop(const std::uint8_t* image, Work& work, int w, int h) {
    if (w <= 11) return;
    std::uint8_t* m = work.mask;
    forEachColumnSums(image, w, h, work.sums, [&](int x, const std::uint32_t* s) {
        for (int k = h - 47; k <= h - 13; ++k) {
            if (!blockInside(k + 3, h) || !blockInside(k + 9, h)) continue;
            if (isEdge(block3(s, k + 3), block3(s, k + 9))) {
                for (int y = std::max(k, 0); y < h; ++y) m[static_cast<std::size_t>(y) * w + x] = 0;
                break;
            }
        }
        for (int n = 47; n >= 11; --n) {
            if (!blockInside(n - 5, h) || !blockInside(n - 11, h)) continue;
            if (isEdge(block3(s, n - 5), block3(s, n - 11))) {
                for (int y = 0; y <= std::min(n, h - 1); ++y) m[static_cast<std::size_t>(y) * w + x] = 0;
                break;
            }
        }
    });
}

void clearBorder(std::uint8_t* m, int w, int h, int near, int far) {
    const std::size_t ws = static_cast<std::size_t>(std::max(w, 0));
    for (int y = 0; y < h; ++y) {
        if (y < near || y >= h - far) {
            std::memset(m + y * ws, 0, ws);
            continue;
        }
        clearRowTo(m, w, y, near - 1);
        clearRowFrom(m, w, y, w - far);
    }
}

// Three erosions and two dilations of radius 2 remove thin spurs; the result goes to `out`.
// Chained erosions (dilations) of radius 2 are one of radius 6 (4): clipped windows around
// the samples of a clipped window add up to the clipped window of the summed radius.
std::int32_t smoothMask(Work& work, std::uint8_t* out, int w, int h) {
    std::int32_t rc = greyErode(work.scratch, work.mask, 6, w, h);
    if (rc == kSuccess) rc = greyDilate(out, work.scratch, 4, w, h);
    return rc;
}

}  // namespace

int centreBrightness(const std::uint8_t* image, int width, int height) {
    const int hw = width / 2, hh = height / 2;
    if (hw <= 0 || hh <= 0) return 0;
    const std::size_t w = static_cast<std::size_t>(width);
    double sum = 0.0;
    for (int y = height / 4; y < 3 * height / 4; ++y) {
        std::uint32_t row = 0;
        for (int x = 3 * width / 8; x < 5 * width / 8; ++x) row += image[y * w + x];
        sum += row;
    }
    return static_cast<int>(sum * 2 / hw / hh);
}

std::int32_t buildFingerMask(const std::uint8_t* image, std::uint8_t* mask, int width, int height) {
    if (width <= 0 || height <= 0) return kSuccess;
    Work work;
    if (!work.allocate(width, height, mask)) return kNotEnoughMemory;
    const int w = width, h = height;
    std::uint8_t* m = work.mask;
    forEachRowSums(image, w, h, work.sums, [&](int y, const std::uint32_t* s) {
        // Right edge: the leftmost hit decides.
        for (int j = w / 2 - 7; j <= w - 13; ++j) {
            if (!blockInside(j + 3, w) || !blockInside(j + 9, w)) continue;
            if (isEdge(block3(s, j + 3), block3(s, j + 9))) {
                clearRowFrom(m, w, y, j);
                break;
            }
        }
        // Left edge: the rightmost hit decides.
        for (int c = w / 2 + 7; c >= 11; --c) {
            if (!blockInside(c - 5, w) || !blockInside(c - 11, w)) continue;
            if (isEdge(block3(s, c - 5), block3(s, c - 11))) {
                clearRowTo(m, w, y, c);
                break;
            }
        }
    });
    scanBottomAndTop(image, work, w, h);
    clearBorder(m, w, h, 7, 8);
    return smoothMask(work, mask, w, h);
}

std::int32_t buildFingerMaskFromEdges(const std::uint8_t* image, std::uint8_t* edgesAndMask, int width, int height) {
    if (width <= 0 || height <= 0) return kSuccess;
    Work work;
    if (!work.allocate(width, height, nullptr)) return kNotEnoughMemory;
    const int w = width, h = height;
    const std::size_t ws = static_cast<std::size_t>(w);
    std::uint8_t* m = work.mask;
    const std::uint8_t* edges = edgesAndMask;
    forEachRowSums(image, w, h, work.sums, [&](int y, const std::uint32_t* s) {
        const std::uint8_t* e = edges + y * ws;
        // Right edge, pulled left to the start of an edge run that lies close inside it.
        int runStart = w - 1;
        for (int j = std::max(w / 2 + w / 4, 1); j <= w - 1; ++j) {
            if (e[j] == 255 && e[j - 1] != 255) {
                runStart = j;
                break;
            }
        }
        for (int k = w / 2; k <= w - 6; ++k) {
            if (!blockInside(k - 4, w) || !blockInside(k + 2, w)) continue;
            if (isEdge(block3(s, k - 4), block3(s, k + 2))) {
                int pos = k;
                if (runStart < pos && pos - runStart < w / 4) pos = runStart;
                clearRowFrom(m, w, y, pos - 7);
                break;
            }
        }
        // Left edge, pulled right to the end of an edge run that lies close inside it.
        int runEnd = 0;
        for (int n = std::min(w / 2 - w / 4, w - 2); n >= 1; --n) {
            if (e[n] == 255 && e[n + 1] != 255) {
                runEnd = n;
                break;
            }
        }
        for (int k = w / 2; k >= 4; --k) {
            if (!blockInside(k + 2, w) || !blockInside(k - 4, w)) continue;
            if (isEdge(block3(s, k + 2), block3(s, k - 4))) {
                int pos = k;
                if (runEnd > pos && runEnd - pos < w / 4) pos = runEnd;
                clearRowTo(m, w, y, pos + 7);
                break;
            }
        }
    });
    scanBottomAndTop(image, work, w, h);
    clearBorder(m, w, h, 9, 10);
    return smoothMask(work, edgesAndMask, w, h);
}

}  // namespace solmirra
