#include "vein_sdk/enhancement_pipelines.h"

#include <cstddef>
#include <cstring>

#include "vein_sdk/background_normalisation.h"
#include "vein_sdk/finger_mask.h"
#include "vein_sdk/grey_filters.h"
#include "vein_sdk/local_contrast.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {

// An over-exposed image gives an all-zero half image and no failure.
bool writeSaturated(const std::uint8_t* image, std::uint8_t* quality, std::uint8_t* half, int w, int h, int* hw,
                    int* hh) {
    if (centreBrightness(image, w, h) < kSaturatedCentreBrightness) return false;
    *hw = w / 2;
    *hh = h / 2;
    const std::size_t n = static_cast<std::size_t>(w / 2) * static_cast<std::size_t>(h / 2);
    if (quality) std::memset(quality, 0, n);
    if (half) std::memset(half, 0, n);
    return true;
}

// Keeps 0 for "outside the finger" and 255 out of the half image.
void finalClamp(std::uint8_t* image, const std::uint8_t* mask, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t v = image[i];
        v = v == 0 ? 1 : (v == 255 ? 254 : v);
        image[i] = mask[i] ? v : 0;
    }
}

// The 3 x 3 median moved the image 2 samples right and down; the mask follows.
void shiftMask(std::uint8_t* m, int w, int h) {
    const std::size_t ws = static_cast<std::size_t>(w);
    for (int y = h - 1; y >= 2; --y) std::memmove(m + y * ws + 2, m + (y - 2) * ws, ws - 2);
}

void clearColumns(std::uint8_t* m, int w, int h, int left, int right) {
    const std::size_t ws = static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) {
        std::memset(m + y * ws, 0, static_cast<std::size_t>(left));
        std::memset(m + y * ws + (w - right), 0, static_cast<std::size_t>(right));
    }
}

// What one run makes: the quality pipeline's half image, a template pipeline's, or both. Both
// begin with the 5 x 5 median of the image, and the quality and default pipelines with the
// same finger mask, so a run making both does that work once.
struct Outputs {
    std::uint8_t* quality = nullptr;
    std::uint8_t* half = nullptr;
    EdgeDetector detect = nullptr;  // the template pipeline is edge-guided when set
};

std::int32_t runPipelines(const std::uint8_t* image, const Outputs& out, int w, int h, int* hw, int* hh) {
    if (w < kMinPipelineSide || h < kMinPipelineSide) return kInvalidParameter;
    if (writeSaturated(image, out.quality, out.half, w, h, hw, hh)) return kSuccess;

    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    auto* work = static_cast<std::uint8_t*>(veinAlloc(3 * n));
    if (!work) return kNotEnoughMemory;
    std::uint8_t* b0 = work;
    std::uint8_t* b1 = work + n;
    std::uint8_t* m = work + 2 * n;
    // The 5 x 5 median leaves the first 5 rows and columns of B1; zeroed so that they are
    // the same on every call (the quality pipeline's background estimate reads them). Every
    // other sample of the three areas is written before it is read.
    const std::size_t ws = static_cast<std::size_t>(w);
    std::memset(b1, 0, 5 * ws);
    for (int y = 5; y < h; ++y) std::memset(b1 + y * ws, 0, 5);

    std::int32_t rc = kSuccess;
    const bool defaultMask = out.quality || !out.detect;
    if (defaultMask) rc = buildFingerMask(image, m, w, h);
    if (rc == kSuccess) medianFilter(image, b1, 2, 2, w, h);
    if (rc == kSuccess && out.quality) {
        // B0 takes the quality image and is free again afterwards; B1 keeps the median.
        rc = normaliseBackground(b1, b0, m, w, h);
        if (rc == kSuccess) {
            finalClamp(b0, m, n);
            downsampleMasked(b0, out.quality, w, h, hw, hh);
        }
    }
    if (rc == kSuccess && out.half) {
        if (out.detect) {
            rc = out.detect(image, m, w, h);
            if (rc == kSuccess) rc = buildFingerMaskFromEdges(image, m, w, h);
        }
        if (rc == kSuccess) rc = stretchLocalContrast(b1, b0, m, w, h);
        if (rc == kSuccess) rc = normaliseBackground(b0, b1, m, w, h);
        if (rc == kSuccess) rc = stretchLocalContrast(b1, b0, m, w, h);
        if (rc == kSuccess) {
            medianFilter(b0, b1, 1, 1, w, h);
            shiftMask(m, w, h);
            if (out.detect) clearColumns(m, w, h, 8, 9);
            finalClamp(b1, m, n);
            downsampleMasked(b1, out.half, w, h, hw, hh);
        }
    }
    veinFree(work);
    return rc;
}

}  // namespace

std::int32_t enhanceVeinImage(const std::uint8_t* image, std::uint8_t* half, int width, int height, int* halfWidth,
                              int* halfHeight) {
    return runPipelines(image, {nullptr, half, nullptr}, width, height, halfWidth, halfHeight);
}

std::int32_t enhanceVeinImageEdgeGuided(const std::uint8_t* image, std::uint8_t* half, int width, int height,
                                        int* halfWidth, int* halfHeight) {
    return runPipelines(image, {nullptr, half, detectEdges}, width, height, halfWidth, halfHeight);
}

std::int32_t enhanceVeinImageEdgeGuided(const std::uint8_t* image, std::uint8_t* half, int width, int height,
                                        int* halfWidth, int* halfHeight, EdgeDetector detect) {
    return runPipelines(image, {nullptr, half, detect ? detect : detectEdges}, width, height, halfWidth, halfHeight);
}

std::int32_t enhanceForQuality(const std::uint8_t* image, std::uint8_t* half, int width, int height, int* halfWidth,
                               int* halfHeight) {
    return runPipelines(image, {half, nullptr, nullptr}, width, height, halfWidth, halfHeight);
}

std::int32_t enhanceForTemplate(const std::uint8_t* image, std::uint8_t* quality, std::uint8_t* half, bool edgeGuided,
                                int width, int height, int* halfWidth, int* halfHeight) {
    return runPipelines(image, {quality, half, edgeGuided ? detectEdges : nullptr}, width, height, halfWidth,
                        halfHeight);
}

}  // namespace solmirra
