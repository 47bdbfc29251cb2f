#include "vein_sdk/vein_matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vein_sdk/result_codes.h"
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

#if defined(__SSE2__)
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
#endif

// The patch cost, or the unusable cost as soon as the partial sum reaches `sumLimit` (a cost
// that could then no longer beat the caller's best).
float patchCost(const MatchImage& P, const MatchImage& Q, int x, int y, int dx, int dy,
                std::int32_t sumLimit) {
    PatchGrid g;
    if (!clipPatch(x, y, dx, dy, g)) return kUnusablePatchCost;
    const int px = x + g.cLo;
    const int qx = x + dx + g.cLo;
    const std::uint8_t* p = P.planes + (px & 1) * kPlaneBytes + (y + g.rLo) * kPlaneW + (px >> 1);
    const std::uint8_t* q = Q.planes + (qx & 1) * kPlaneBytes + (y + dy + g.rLo) * kPlaneW + (qx >> 1);
    constexpr int kRowStep = 4 * kPlaneW;
    std::int32_t sum = 0;
    int count = 0;
#if defined(__SSE2__)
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
        if ((i & 1) && sumLimit != kNoLimit && sum + horizontalSum(squares) >= sumLimit)
            return kUnusablePatchCost;
    }
    sum += horizontalSum(squares);
    const __m128i byteSums = _mm_sad_epu8(counts, zero);
    count += _mm_cvtsi128_si32(byteSums) + _mm_extract_epi16(byteSums, 4);
#else
    for (int i = 0; i < g.nRows; ++i, p += kRowStep, q += kRowStep) {
        for (int j = 0; j < g.nCols; ++j) {
            const int a = p[j], b = q[j];
            if (a != 0 && b != 0) {
                ++count;
                sum += (a - b) * (a - b);
            }
        }
        if (sum >= sumLimit) return kUnusablePatchCost;
    }
#endif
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
            for (int sx = -24; sx <= 24; sx += 4, ++n)
                at[n] = {std::int16_t(sy), std::int16_t(sx), std::int16_t(n)};
        std::sort(at, at + n, [](const CoarseCandidate& a, const CoarseCandidate& b) {
            const int da = (a.sy < 0 ? -a.sy : a.sy) + (a.sx < 0 ? -a.sx : a.sx);
            const int db = (b.sy < 0 ? -b.sy : b.sy) + (b.sx < 0 ? -b.sx : b.sx);
            return da != db ? da < db : a.order < b.order;
        });
    }
};
constexpr CoarseOrder kCoarseOrder;

}  // namespace

void toMatchImage(const std::uint8_t* image, MatchImage& out) {
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* row = image + y * kW;
        std::uint8_t* even = out.planes + y * kPlaneW;
        std::uint8_t* odd = out.planes + kPlaneBytes + y * kPlaneW;
        for (int i = 0; i < kPlaneW; ++i) {
            even[i] = row[2 * i];
            odd[i] = row[2 * i + 1];
        }
    }
    std::memset(out.planes + 2 * kPlaneBytes, 0, sizeof(out.planes) - 2 * kPlaneBytes);
}

void unpackToMatchImage(const std::uint8_t* payload, MatchImage& out) {
    // Decode the bit stream first: groups of eight samples do not line up with rows.
    std::uint8_t samples[kImageWidth * kPackedRows];
    for (int g = 0; g < kPackedPayloadBytes / 5; ++g) {
        const std::uint8_t* in = payload + g * 5;
        const std::uint64_t bits = (std::uint64_t(in[0]) << 32) | (std::uint64_t(in[1]) << 24) |
                                   (std::uint64_t(in[2]) << 16) | (std::uint64_t(in[3]) << 8) | in[4];
        for (int i = 0; i < 8; ++i)
            samples[g * 8 + i] = static_cast<std::uint8_t>(((bits >> (5 * (7 - i))) & 0x1F) << 3);
    }
    for (int row = 0; row < kPackedRows; ++row) {
        const std::uint8_t* src = samples + row * kW;
        std::uint8_t* even = out.planes + (2 * row) * kPlaneW;
        std::uint8_t* odd = even + kPlaneBytes;
        for (int i = 0; i < kPlaneW; ++i) {
            even[i] = src[2 * i];
            odd[i] = src[2 * i + 1];
        }
        std::memcpy(even + kPlaneW, even, kPlaneW);
        std::memcpy(odd + kPlaneW, odd, kPlaneW);
    }
    std::memset(out.planes + 2 * kPlaneBytes, 0, sizeof(out.planes) - 2 * kPlaneBytes);
}

namespace {

template <typename Image>
FingerEdges edgesOf(const Image& at) {
    FingerEdges e{};
    for (int k = 0; k < 3; ++k) {
        const int y = kMatchRows[k];
        e.left[k] = 0;
        for (int c = 0; c <= 49; ++c)
            if (at(y, c) != 0) { e.left[k] = c; break; }
        e.right[k] = 100;
        for (int c = 99; c >= 51; --c)
            if (at(y, c) != 0) { e.right[k] = c; break; }
    }
    return e;
}

}  // namespace

FingerEdges findFingerEdges(const std::uint8_t* image) {
    return edgesOf([image](int y, int c) { return image[y * kW + c]; });
}

FingerEdges findFingerEdges(const MatchImage& image) {
    return edgesOf([&image](int y, int c) { return image.at(y, c); });
}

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

ShiftSearch searchBestShifts(const MatchImage& P, const MatchImage& Q, const int xP[3],
                             const int xQ[3]) {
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

ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3],
                             const int xQ[3]) {
    MatchImage p, q;
    toMatchImage(P, p);
    toMatchImage(Q, q);
    return searchBestShifts(p, q, xP, xQ);
}

float passWeight(const ShiftSearch& pass) {
    const float s0 = pass.point[0].score, s1 = pass.point[1].score, s2 = pass.point[2].score;
    int i = 1, j = 2;
    if (s0 <= s1 && s0 <= s2) { i = 1; j = 2; }
    if (s1 <= s0 && s1 <= s2) { i = 0; j = 2; }
    if (s2 <= s0 && s2 <= s1) { i = 0; j = 1; }
    const PointShift& a = pass.point[i];
    const PointShift& b = pass.point[j];
    const float mean = (a.score + b.score) * 0.5f;
    const int mix = std::abs(b.rowShift - a.rowShift) + std::abs(b.columnShift - a.columnShift);
    return mean * (1.0f - static_cast<float>(mix) / 1200.0f);
}

float descriptorDistance(const float* descA, const float* descB) {
    float d = 0.0f;
    for (std::size_t i = 0; i < kDescriptorValues; ++i) {
        const float diff = descA[i] - descB[i];
        d += diff * diff;
    }
    return d;
}

bool descriptorsClose(float distance) { return distance < 8.0f; }

namespace {

// The template's image in the matcher's form; false for a header the matcher does not accept.
bool loadTemplateImage(const void* tmpl, MatchImage& out) {
    const TemplateHeader h = readTemplateHeader(tmpl);
    if (h.magic != kTemplateMagic || h.headerSize != kHeaderBytes) return false;
    if (h.payloadSize == kRawPayloadBytes)
        toMatchImage(templatePayload(tmpl), out);
    else if (h.payloadSize == kPackedPayloadBytes)
        unpackToMatchImage(templatePayload(tmpl), out);
    else
        return false;
    return true;
}

int countZeros(const MatchImage& image) {
    int n = 0;
    for (int i = 0; i < 2 * kPlaneBytes; ++i) n += image.planes[i] == 0;
    return n;
}

int fingerWidth(const FingerEdges& e) { return (e.right[2] - e.left[2]) + (e.right[1] - e.left[1]); }

}  // namespace

std::int32_t compareVeinTemplates(const void* a, const void* b, float* score) {
    if (score != nullptr) *score = 0.0f;
    if (a == nullptr || b == nullptr || score == nullptr) return kInvalidParameter;

    MatchImage imgA, imgB;
    if (!loadTemplateImage(a, imgA)) return kInvalidParameter;
    if (!loadTemplateImage(b, imgB)) return kInvalidParameter;

    if (countZeros(imgA) >= 18000 || countZeros(imgB) >= 18000) return kSuccess;

    const FingerEdges eA = findFingerEdges(imgA);
    const FingerEdges eB = findFingerEdges(imgB);
    const int wA = fingerWidth(eA);
    const int wB = fingerWidth(eB);
    const int smaller = std::min(wA, wB);
    const int larger = std::max({wA, wB, 1});
    const float f = 1.0f - static_cast<float>(smaller) / static_cast<float>(larger);

    int xA[3], xB[3];
    for (int k = 0; k < 3; ++k) {
        xA[k] = (eA.left[k] + eA.right[k]) / 2;
        xB[k] = (eB.left[k] + eB.right[k]) / 2;
    }
    const float w1 = passWeight(searchBestShifts(imgA, imgB, xA, xB));
    const float w2 = passWeight(searchBestShifts(imgB, imgA, xB, xA));
    const float best = w1 > w2 ? w1 : w2;

    float s = (1.0f - 0.51f * f) * best + 0.499f;
    const bool edgeA = readTemplateHeader(a).deviceCode == kEdgeGuidedDeviceCode;
    const bool edgeB = readTemplateHeader(b).deviceCode == kEdgeGuidedDeviceCode;
    if (edgeA && edgeB)
        s = s * 0.896f;
    else if (edgeA != edgeB)
        s = s * 1.013f;
    *score = static_cast<float>(static_cast<std::int32_t>(s));
    return kSuccess;
}

namespace {

std::int32_t prefilteredCompare(const void* a, const void* b, const float* descA,
                                const float* descB, float* score) {
    if (descriptorsClose(descriptorDistance(descA, descB))) return compareVeinTemplates(a, b, score);
    *score = 0.0f;
    return kSuccess;
}

}  // namespace

std::int32_t fastMatchTemplates(const void* a, const void* b, const float* descA,
                                const float* descB, float* score) {
    if (score != nullptr) *score = 0.0f;
    if (a == nullptr || b == nullptr || descA == nullptr || descB == nullptr || score == nullptr)
        return kInvalidParameter;
    return prefilteredCompare(a, b, descA, descB, score);
}

std::int32_t matchTemplatesEx(const void* a, const void* b, float* score) {
    if (a == nullptr || b == nullptr || score == nullptr) {
        if (score != nullptr) *score = 0.0f;
        return kInvalidParameter;
    }
    if (!hasTemplateMagic(b) || !hasTemplateMagic(a)) return kBadMagic;
    if (readTemplateHeader(a).descriptorSize == kDescriptorBytes &&
        readTemplateHeader(b).descriptorSize == kDescriptorBytes) {
        float descA[kDescriptorValues];
        float descB[kDescriptorValues];
        readTemplateDescriptor(a, descA);
        readTemplateDescriptor(b, descB);
        return prefilteredCompare(a, b, descA, descB, score);
    }
    return compareVeinTemplates(a, b, score);
}

}  // namespace solmirra
