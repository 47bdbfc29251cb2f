/*
 * Turns two match images into the integer score. It finds the finger edges on three rows and takes
 * their midpoints as matching points. It then weights the shift search run in both directions and
 * scales the better pass by the width mismatch and the device codes. The descriptor distance and
 * its threshold serve the matcher's prefilter.
 */
#include "vein_sdk/vein_scoring.h"

#include <algorithm>
#include <cstdlib>

#include "vein_sdk/vein_template.h"

namespace solmirra {

namespace {

template <typename Image>
FingerEdges edgesOf(const Image& at) {
    FingerEdges e{};
    // Left scans columns 0..49 from the left and right scans 99 down to 51, each stopping at the
    // first non-zero sample. A half with no non-zero sample gives 0 or 100.
    for (int k = 0; k < 3; ++k) {
        const int y = kMatchRows[k];
        e.left[k] = 0;
        for (int c = 0; c <= 49; ++c)
            if (at(y, c) != 0) {
                e.left[k] = c;
                break;
            }
        e.right[k] = 100;
        for (int c = 99; c >= 51; --c)
            if (at(y, c) != 0) {
                e.right[k] = c;
                break;
            }
    }
    return e;
}

int countZeros(const MatchImage& image) {
    int n = 0;
    for (int i = 0; i < 2 * MatchImage::kPlaneBytes; ++i) n += image.planes[i] == 0;
    return n;
}

// Rows 100 and 150 only.
int fingerWidth(const FingerEdges& e) { return (e.right[2] - e.left[2]) + (e.right[1] - e.left[1]); }

}  // namespace

FingerEdges findFingerEdges(const std::uint8_t* image) {
    return edgesOf([image](int y, int c) { return image[y * kImageWidth + c]; });
}

FingerEdges findFingerEdges(const MatchImage& image) {
    return edgesOf([&image](int y, int c) { return image.at(y, c); });
}

float passWeight(const ShiftSearch& pass) {
    const float s0 = pass.point[0].score, s1 = pass.point[1].score, s2 = pass.point[2].score;
    int i = 1, j = 2;
    // The three tests run in turn, so on ties the later one wins: with scores 5, 5 and 9 the
    // second test keeps points 0 and 2.
    if (s0 <= s1 && s0 <= s2) {
        i = 1;
        j = 2;
    }
    if (s1 <= s0 && s1 <= s2) {
        i = 0;
        j = 2;
    }
    if (s2 <= s0 && s2 <= s1) {
        i = 0;
        j = 1;
    }
    const PointShift& a = pass.point[i];
    const PointShift& b = pass.point[j];
    const float mean = (a.score + b.score) * 0.5f;
    const int mix = std::abs(b.rowShift - a.rowShift) + std::abs(b.columnShift - a.columnShift);
    // Shifts that differ by 3 rows and 3 columns give mix 6, so the mean is scaled by 1 - 6/1200 =
    // 0.995.
    return mean * (1.0f - static_cast<float>(mix) / 1200.0f);
}

float scoreMatchImages(const MatchImage& imgA, const MatchImage& imgB, std::uint8_t deviceA, std::uint8_t deviceB) {
    if (countZeros(imgA) >= 18000 || countZeros(imgB) >= 18000) return 0.0f;

    const FingerEdges eA = findFingerEdges(imgA);
    const FingerEdges eB = findFingerEdges(imgB);
    const int wA = fingerWidth(eA);
    const int wB = fingerWidth(eB);
    const int smaller = std::min(wA, wB);
    // The 1 keeps the division defined when both widths are 0. With widths 80 and 100, f is 0.2
    // and the factor below is 1 - 0.51 * 0.2 = 0.898.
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

    // The 0.499 added before the final truncation rounds most fractions to nearest. For example,
    // 0.898 * 700 = 628.6 becomes 629.099 and then 629 when neither device is 26.
    float s = (1.0f - 0.51f * f) * best + 0.499f;
    const bool edgeA = deviceA == kEdgeGuidedDeviceCode;
    const bool edgeB = deviceB == kEdgeGuidedDeviceCode;
    if (edgeA && edgeB)
        s = s * 0.896f;
    else if (edgeA != edgeB)
        s = s * 1.013f;
    return static_cast<float>(static_cast<std::int32_t>(s));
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

}  // namespace solmirra
