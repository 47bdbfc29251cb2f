#include "vein_sdk/vein_matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vein_sdk/result_codes.h"
#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {

namespace {

constexpr int kW = kImageWidth;
constexpr int kH = kImageHeight;
constexpr int kMinPairs = 229;

}  // namespace

FingerEdges findFingerEdges(const std::uint8_t* image) {
    FingerEdges e{};
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t* row = image + kMatchRows[k] * kW;
        e.left[k] = 0;
        for (int c = 0; c <= 49; ++c)
            if (row[c] != 0) { e.left[k] = c; break; }
        e.right[k] = 100;
        for (int c = 99; c >= 51; --c)
            if (row[c] != 0) { e.right[k] = c; break; }
    }
    return e;
}

float patchDifference(const std::uint8_t* P, const std::uint8_t* Q, int x, int y, int dx, int dy) {
    if (x < 0 || x > kW - 1) return kUnusablePatchCost;
    const int rLo = std::max({-26, -y, -(y + dy)});
    const int rHi = std::min({26, kH - 1 - y, kH - 1 - y - dy});
    const int cLo = std::max({-16, -x, -(x + dx)});
    const int cHi = std::min({16, kW - 1 - x, kW - 1 - x - dx});
    float sum = 0.0f;
    int count = 0;
    for (int r = rLo; r <= rHi; r += 4) {
        for (int c = cLo; c <= cHi; c += 2) {
            const int p = P[(y + r) * kW + x + c];
            const int q = Q[(y + dy + r) * kW + x + dx + c];
            if (p != 0 && q != 0) {
                ++count;
                sum += static_cast<float>((p - q) * (p - q));
            }
        }
    }
    if (count < kMinPairs) return kUnusablePatchCost;
    return std::sqrt(sum / static_cast<float>(count));
}

ShiftSearch searchBestShifts(const std::uint8_t* P, const std::uint8_t* Q, const int xP[3],
                             const int xQ[3]) {
    float best[3];
    int bestY[3], bestX[3];
    for (int k = 0; k < 3; ++k) {
        best[k] = kUnusablePatchCost;
        bestY[k] = 0;
        bestX[k] = 0;
    }
    auto tryCandidate = [&](int k, int sy, int sx) {
        const float cost = patchDifference(P, Q, xP[k], kMatchRows[k], (xQ[k] - xP[k]) + sx, sy);
        if (cost < best[k]) {
            best[k] = cost;
            bestY[k] = sy;
            bestX[k] = sx;
        }
    };
    for (int sy = -60; sy <= 60; sy += 4)
        for (int sx = -24; sx <= 24; sx += 4)
            for (int k = 0; k < 3; ++k) tryCandidate(k, sy, sx);

    static constexpr int kRefine[4] = {-3, -1, 1, 3};
    int cy[3], cx[3];
    for (int k = 0; k < 3; ++k) { cy[k] = bestY[k]; cx[k] = bestX[k]; }
    for (int oy : kRefine)
        for (int ox : kRefine)
            for (int k = 0; k < 3; ++k) tryCandidate(k, cy[k] + oy, cx[k] + ox);

    static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 3; ++k) { cy[k] = bestY[k]; cx[k] = bestX[k]; }
    for (const auto& d : kDiagonal)
        for (int k = 0; k < 3; ++k) tryCandidate(k, cy[k] + d[0], cx[k] + d[1]);

    ShiftSearch out;
    for (int k = 0; k < 3; ++k) {
        out.point[k].rowShift = bestY[k];
        out.point[k].columnShift = bestX[k];
        const float score = 1000.0f - std::min(10.0f * best[k], 1000.0f);
        out.point[k].score = std::max(score, 0.0f);
    }
    return out;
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

// The template's image: the raw payload itself, or the packed one unpacked into `local`.
const std::uint8_t* templateImage(const void* tmpl, std::uint8_t* local) {
    const TemplateHeader h = readTemplateHeader(tmpl);
    if (h.magic != kTemplateMagic || h.headerSize != kHeaderBytes) return nullptr;
    if (h.payloadSize == kRawPayloadBytes) return templatePayload(tmpl);
    if (h.payloadSize != kPackedPayloadBytes) return nullptr;
    unpackTemplateImage(templatePayload(tmpl), local);
    return local;
}

int countZeros(const std::uint8_t* image) {
    int n = 0;
    for (std::size_t i = 0; i < kImageBytes; ++i) n += image[i] == 0;
    return n;
}

int fingerWidth(const FingerEdges& e) { return (e.right[2] - e.left[2]) + (e.right[1] - e.left[1]); }

}  // namespace

std::int32_t compareVeinTemplates(const void* a, const void* b, float* score) {
    if (score != nullptr) *score = 0.0f;
    if (a == nullptr || b == nullptr || score == nullptr) return kInvalidParameter;

    std::uint8_t localA[kImageBytes];
    std::uint8_t localB[kImageBytes];
    const std::uint8_t* imgA = templateImage(a, localA);
    if (imgA == nullptr) return kInvalidParameter;
    const std::uint8_t* imgB = templateImage(b, localB);
    if (imgB == nullptr) return kInvalidParameter;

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
