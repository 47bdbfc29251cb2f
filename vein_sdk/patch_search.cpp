#include "vein_sdk/patch_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Every build we ship targets SSE2 (x86-64, and the 32-bit tree with -msse2); the row-major
// patchDifference is the plain form the fast one is tested against.
#if !defined(__SSE2__)
#error "the patch search needs SSE2"
#endif
#include <emmintrin.h>

#include "vein_sdk/vein_template.h"

namespace solmirra {

namespace {

constexpr int kW = kImageWidth;
constexpr int kH = kImageHeight;
constexpr int kMinPairs = 229;
constexpr int kPlaneW = MatchImage::kPlaneWidth;
constexpr int kPlaneBytes = MatchImage::kPlaneBytes;
constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

// The patch's sample grid after clipping to both images: rows rLo, rLo + 4, ... (nRows of them),
// columns cLo, cLo + 2, ... (nCols). False when it cannot hold 229 pairs.
struct PatchGrid {
    int rLo, cLo, nRows, nCols;
};

inline bool clipPatch(int x, int y, int dx, int dy, PatchGrid& g) {
    if (x < 0 || x > kW - 1) return false;
    const int rLo = std::max({-26, -y, -(y + dy)});
    const int rHi = std::min({26, kH - 1 - y, kH - 1 - y - dy});
    const int cLo = std::max({-16, -x, -(x + dx)});
    const int cHi = std::min({16, kW - 1 - x, kW - 1 - x - dx});
    if (rHi < rLo || cHi < cLo) return false;
    g.rLo = rLo;
    g.cLo = cLo;
    g.nRows = (rHi - rLo) / 4 + 1;
    g.nCols = (cHi - cLo) / 2 + 1;
    return g.nRows * g.nCols >= kMinPairs;
}

inline float costOf(std::int32_t sum, int count) {
    if (count < kMinPairs) return kUnusablePatchCost;
    // The sum is below 2^24, so it is exact in single precision, as a float sum would be.
    return std::sqrt(static_cast<float>(sum) / static_cast<float>(count));
}

struct LaneMasks {
    alignas(16) std::uint8_t mask[17][16] = {};
    constexpr LaneMasks() {
        for (int n = 0; n <= 16; ++n)
            for (int i = 0; i < 16; ++i) mask[n][i] = i < n ? 0xFF : 0x00;
    }
};
constexpr LaneMasks kLaneMasks;

inline std::int32_t horizontalSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

// The patch cost, or the unusable cost as soon as the partial sum reaches `sumLimit` (a cost
// that could then no longer beat the caller's best).
float patchCost(const MatchImage& P, const MatchImage& Q, int x, int y, int dx, int dy, std::int32_t sumLimit) {
    PatchGrid g;
    if (!clipPatch(x, y, dx, dy, g)) return kUnusablePatchCost;
    const int px = x + g.cLo;
    const int qx = x + dx + g.cLo;
    const std::uint8_t* p = P.planes + (px & 1) * kPlaneBytes + (y + g.rLo) * kPlaneW + (px >> 1);
    const std::uint8_t* q = Q.planes + (qx & 1) * kPlaneBytes + (y + dy + g.rLo) * kPlaneW + (qx >> 1);
    constexpr int kRowStep = 4 * kPlaneW;
    std::int32_t sum = 0;
    int count = 0;
    // 16 columns in the vector lanes, the 17th (when the patch is not clipped) by hand.
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks.mask[std::min(g.nCols, 16)]));
    const bool tail = g.nCols > 16;
    const __m128i zero = _mm_setzero_si128();
    __m128i squares = zero;
    __m128i counts = zero;
    for (int i = 0; i < g.nRows; ++i, p += kRowStep, q += kRowStep) {
        __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i qv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i missing = _mm_or_si128(_mm_cmpeq_epi8(pv, zero), _mm_cmpeq_epi8(qv, zero));
        const __m128i valid = _mm_andnot_si128(missing, lanes);
        pv = _mm_and_si128(pv, valid);
        qv = _mm_and_si128(qv, valid);
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(pv, qv), _mm_subs_epu8(qv, pv));
        const __m128i lo = _mm_unpacklo_epi8(diff, zero);
        const __m128i hi = _mm_unpackhi_epi8(diff, zero);
        squares = _mm_add_epi32(squares, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
        counts = _mm_sub_epi8(counts, valid);
        if (tail) {
            const int a = p[16], b = q[16];
            const int both = (a != 0) & (b != 0);
            count += both;
            sum += both * (a - b) * (a - b);
        }
        if ((i & 1) && sumLimit != kNoLimit && sum + horizontalSum(squares) >= sumLimit) return kUnusablePatchCost;
    }
    sum += horizontalSum(squares);
    const __m128i byteSums = _mm_sad_epu8(counts, zero);
    count += _mm_cvtsi128_si32(byteSums) + _mm_extract_epi16(byteSums, 4);
    return costOf(sum, count);
}

// The smallest patch sum from which the cost is sure to be at least `best` (or, `strictly`,
// above it), whatever the pair count (at most 238): the search skips the rest of a patch once
// its partial sum gets there.
std::int32_t sumLimitFor(float best, bool strictly) {
    if (!(best < 256.0f)) return kNoLimit;  // no real cost reaches 256
    auto reaches = [best, strictly](std::int64_t t) {
        const float bound = std::sqrt(static_cast<float>(t) / 238.0f);
        return strictly ? bound > best : bound >= best;
    };
    std::int64_t t = std::max<std::int64_t>(0, static_cast<std::int64_t>(best * best * 238.0f) - 4);
    while (!reaches(t)) ++t;
    while (t > 0 && reaches(t - 1)) --t;
    return static_cast<std::int32_t>(t);
}

// The coarse candidates (31 row offsets by 13 column offsets, `order` = their place in the
// row-major sequence) sorted from the centre outwards: small shifts are the likely winners,
// and a good early best lets most other patches stop after a few rows.
struct CoarseCandidate {
    std::int16_t sy, sx, order;
};

struct CoarseOrder {
    CoarseCandidate at[31 * 13] = {};
    constexpr CoarseOrder() {
        int n = 0;
        for (int sy = -60; sy <= 60; sy += 4)
            for (int sx = -24; sx <= 24; sx += 4, ++n) at[n] = {std::int16_t(sy), std::int16_t(sx), std::int16_t(n)};
        std::sort(at, at + n, [](const CoarseCandidate& a, const CoarseCandidate& b) {
            const int da = (a.sy < 0 ? -a.sy : a.sy) + (a.sx < 0 ? -a.sx : a.sx);
            const int db = (b.sy < 0 ? -b.sy : b.sy) + (b.sx < 0 ? -b.sx : b.sx);
            return da != db ? da < db : a.order < b.order;
        });
    }
};
constexpr CoarseOrder kCoarseOrder;

}  // namespace

float patchDifference(const std::uint8_t* P, const std::uint8_t* Q, int x, int y, int dx, int dy) {
    PatchGrid g;
    if (!clipPatch(x, y, dx, dy, g)) return kUnusablePatchCost;
    std::int32_t sum = 0;
    int count = 0;
    for (int i = 0; i < g.nRows; ++i) {
        const int r = g.rLo + 4 * i;
        for (int j = 0; j < g.nCols; ++j) {
            const int c = g.cLo + 2 * j;
            const int p = P[(y + r) * kW + x + c];
            const int q = Q[(y + dy + r) * kW + x + dx + c];
            if (p != 0 && q != 0) {
                ++count;
                sum += (p - q) * (p - q);
            }
        }
    }
    return costOf(sum, count);
}

float patchDifference(const MatchImage& P, const MatchImage& Q, int x, int y, int dx, int dy) {
    return patchCost(P, Q, x, y, dx, dy, kNoLimit);
}

ShiftSearch searchBestShifts(const MatchImage& P, const MatchImage& Q, const int xP[3], const int xQ[3]) {
    static constexpr int kRefine[4] = {-3, -1, 1, 3};
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    ShiftSearch out;
    // The points do not interact: each runs its own candidates.
    for (int k = 0; k < 3; ++k) {
        const int x = xP[k];
        const int y = kMatchRows[k];
        const int base = xQ[k] - xP[k];
        float best = kUnusablePatchCost;
        int bestY = 0, bestX = 0;

        // Coarse: the winner is the lowest cost, the earliest in row-major order among equals,
        // whatever order the candidates are evaluated in. A candidate before the current best
        // wins a tie, so it may only be cut short once it is sure to cost more.
        int bestOrder = std::numeric_limits<int>::max();
        std::int32_t limitLater = kNoLimit, limitEarlier = kNoLimit;
        for (const CoarseCandidate& c : kCoarseOrder.at) {
            const bool earlier = c.order < bestOrder;
            const float cost = patchCost(P, Q, x, y, base + c.sx, c.sy, earlier ? limitEarlier : limitLater);
            if (cost < best || (earlier && cost == best && cost < kUnusablePatchCost)) {
                best = cost;
                bestOrder = c.order;
                bestY = c.sy;
                bestX = c.sx;
                limitLater = sumLimitFor(best, false);
                limitEarlier = sumLimitFor(best, true);
            }
        }

        // Refine and diagonal: in their own order, only a strictly lower cost replaces.
        std::int32_t limit = limitLater;
        auto consider = [&](int sy, int sx) {
            const float cost = patchCost(P, Q, x, y, base + sx, sy, limit);
            if (cost < best) {
                best = cost;
                limit = sumLimitFor(best, false);
                bestY = sy;
                bestX = sx;
            }
        };
        const int coarseY = bestY, coarseX = bestX;
        for (int oy : kRefine)
            for (int ox : kRefine) consider(coarseY + oy, coarseX + ox);
        const int refinedY = bestY, refinedX = bestX;
        for (const auto& d : kDiagonal) consider(refinedY + d[0], refinedX + d[1]);

        out.point[k].rowShift = bestY;
        out.point[k].columnShift = bestX;
        out.point[k].score = std::max(1000.0f - std::min(10.0f * best, 1000.0f), 0.0f);
    }
    return out;
}

ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3], const int xQ[3]) {
    MatchImage p, q;
    toMatchImage(P, p);
    toMatchImage(Q, q);
    return searchBestShifts(p, q, xP, xQ);
}

}  // namespace solmirra
