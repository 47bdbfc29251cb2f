#include "vein_sdk/background_normalisation.h"

#include <algorithm>
#include <cstddef>

#include "vein_sdk/grey_filters.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

// Blocks on the image's outer edge leave out this many rows or columns on that side.
constexpr int kEdgeTrim = 6;

// The grid extended by one virtual row and column on each side, extrapolated linearly from
// the two nearest cells and kept non-negative. I in 0 .. gh + 1, J in 0 .. gw + 1.
class ExtendedGrid {
public:
    ExtendedGrid(const std::uint8_t* grid, int gw, int gh) : g_(grid), gw_(gw), gh_(gh) {}

    int at(int I, int J) const {
        const bool top = I == 0, bottom = I == gh_ + 1, left = J == 0, right = J == gw_ + 1;
        if ((top || bottom) && (left || right)) {
            const int i = top ? 0 : gh_ - 1, di = top ? 1 : -1;
            const int j = left ? 0 : gw_ - 1, dj = left ? 1 : -1;
            return std::max(0, 4 * g(i, j) - 2 * g(i, j + dj) - 2 * g(i + di, j) + g(i + di, j + dj));
        }
        if (top) return std::max(0, 2 * g(0, J - 1) - g(1, J - 1));
        if (bottom) return std::max(0, 2 * g(gh_ - 1, J - 1) - g(gh_ - 2, J - 1));
        if (left) return std::max(0, 2 * g(I - 1, 0) - g(I - 1, 1));
        if (right) return std::max(0, 2 * g(I - 1, gw_ - 1) - g(I - 1, gw_ - 2));
        return g(I - 1, J - 1);
    }

private:
    int g(int i, int j) const { return g_[static_cast<std::size_t>(i) * gw_ + j]; }
    const std::uint8_t* g_;
    int gw_, gh_;
};

// Where a row (or column) lies between two extended-grid lines: `first` is the upper (left)
// line, with weights toward it and toward the next line that sum to the block size.
struct Span {
    int first = -1;  // -1: not written
    int wNear = 0, wFar = 0;
    int end = 0;  // first row (column) after the run that shares `first`
};

// Rows (columns) in the order the regions overwrite one another: the interior first, then the
// strips. Where the first strip overlaps the interior's first line (odd block sizes), the strip
// is written last and so holds the sample.
Span spanAt(int p, int block, int cells) {
    const int half = block / 2;
    const int firstStripEnd = block - half;             // exclusive
    const int lastCentre = (cells - 1) * block + half;  // centre of the last cell
    if (p < firstStripEnd) return {0, block - half - p, half + p, firstStripEnd};
    if (p < lastCentre) {
        const int i = (p - half) / block, k = p - (i * block + half);
        return {i + 1, block - k, k, (i + 1) * block + half};
    }
    const int k = p - lastCentre;
    if (k < half) return {cells, block - k, k, lastCentre + half};
    return {};
}

}  // namespace

void blockMeans(const std::uint8_t* image, std::uint8_t* grid, const std::uint8_t* mask, int width, int height, int gw,
                int gh) {
    if (gw <= 0 || gh <= 0) return;
    const int bw = width / gw, bh = height / gh;
    const std::size_t w = static_cast<std::size_t>(width);
    for (int i = 0; i < gh; ++i) {
        for (int j = 0; j < gw; ++j) {
            int r0 = i * bh, r1 = r0 + bh - 1, c0 = j * bw, c1 = c0 + bw - 1;
            if (i == 0) r0 += kEdgeTrim;
            if (i == gh - 1) r1 -= kEdgeTrim;
            if (j == 0) c0 += kEdgeTrim;
            if (j == gw - 1) c1 -= kEdgeTrim;
            long n = 0, sum = 0;
            for (int y = r0; y <= r1; y += 2) {
                const std::uint8_t* im = image + y * w;
                const std::uint8_t* m = mask + y * w;
                for (int x = c0; x <= c1; x += 2) {
                    if (m[x]) {
                        ++n;
                        sum += im[x];
                    }
                }
            }
            const long rw = c1 - c0 + 1, rh = r1 - r0 + 1;
            const long needed = (rw > 0 && rh > 0) ? rw * rh / 16 : 0;
            // n == 0 can only pass the count test on blocks under 16 samples: no mean to take.
            grid[static_cast<std::size_t>(i) * gw + j] =
                (n < needed || n == 0) ? 128 : static_cast<std::uint8_t>(sum / n);
        }
    }
}

void applyBackgroundGrid(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* grid, int width, int height,
                         int gw, int gh) {
    if (gw < 2 || gh < 2) return;  // the virtual lines extrapolate from two cells
    const int bw = width / gw, bh = height / gh;
    const int scale = bh * bw * 128;
    const ExtendedGrid ext(grid, gw, gh);
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const Span row = spanAt(y, bh, gh);
        if (row.first < 0) continue;
        const std::uint8_t* s = src + y * w;
        std::uint8_t* d = dst + y * w;
        int x = 0;
        while (x < width) {
            const Span col = spanAt(x, bw, gw);
            if (col.first < 0) break;  // every later column is unwritten too
            const int v00 = ext.at(row.first, col.first), v01 = ext.at(row.first, col.first + 1);
            const int v10 = ext.at(row.first + 1, col.first), v11 = ext.at(row.first + 1, col.first + 1);
            // Along one run the four cell values stay and the weights move by one per column.
            // The quotient is taken in double, which divides faster than int here, and is the
            // integer quotient: the numerator stays below 2^27 and D below 2^22, so a quotient
            // short of an integer is at least 2^-22 short of it, far more than the rounding of
            // the division can make up.
            const int end = std::min(col.end, width);
            for (int wl = col.wNear, wr = col.wFar; x < end; ++x, --wl, ++wr) {
                const int D = row.wNear * (wl * v00 + wr * v01) + row.wFar * (wl * v10 + wr * v11);
                const double q = static_cast<double>(scale * s[x]) / static_cast<double>(D);
                d[x] = D <= 0 ? 0 : (q > 255.0 ? 255 : static_cast<std::uint8_t>(q));
            }
        }
    }
}

std::int32_t normaliseBackground(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask, int width,
                                 int height) {
    const int gw = width / 32, gh = height / 32;
    auto* grid = static_cast<std::uint8_t*>(
        veinAlloc(static_cast<std::size_t>(gw > 0 ? gw : 0) * static_cast<std::size_t>(gh > 0 ? gh : 0)));
    if (!grid) return kNotEnoughMemory;
    std::int32_t rc = closeThenOpen(src, dst, width, height);
    if (rc == kSuccess) {
        blockMeans(dst, grid, mask, width, height, gw, gh);
        applyBackgroundGrid(src, dst, grid, width, height, gw, gh);
    }
    veinFree(grid);
    return rc;
}

}  // namespace solmirra
