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

enum class Pipeline { Default, EdgeGuided, Quality };

// An over-exposed image gives an all-zero half image and no failure.
bool writeSaturated(const std::uint8_t* image, std::uint8_t* half, int w, int h, int* hw, int* hh) {
    if (centreBrightness(image, w, h) < kSaturatedCentreBrightness) return false;
    *hw = w / 2;
    *hh = h / 2;
    std::memset(half, 0, static_cast<std::size_t>(w / 2) * static_cast<std::size_t>(h / 2));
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

std::int32_t runPipeline(Pipeline kind, const std::uint8_t* image, std::uint8_t* half, int w, int h,
                         int* hw, int* hh, EdgeDetector detect) {
    if (w < kMinPipelineSide || h < kMinPipelineSide) return kInvalidParameter;
    if (writeSaturated(image, half, w, h, hw, hh)) return kSuccess;

    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    auto* work = static_cast<std::uint8_t*>(veinAlloc(3 * n));
    if (!work) return kNotEnoughMemory;
    // Zeroed so that samples no filter writes (the median's leading rows and columns) are
    // the same on every call.
    std::memset(work, 0, 3 * n);
    std::uint8_t* b0 = work;
    std::uint8_t* b1 = work + n;
    std::uint8_t* m = work + 2 * n;

    std::int32_t rc = kSuccess;
    if (kind == Pipeline::EdgeGuided) {
        rc = detect(image, m, w, h);
        if (rc == kSuccess) rc = buildFingerMaskFromEdges(image, m, w, h);
    } else {
        rc = buildFingerMask(image, m, w, h);
    }
    if (rc == kSuccess) {
        medianFilter(image, b1, 2, 2, w, h);
        if (kind == Pipeline::Quality) {
            std::memcpy(b0, b1, n);
            rc = normaliseBackground(b0, b1, m, w, h);
        } else {
            rc = stretchLocalContrast(b1, b0, m, w, h);
            if (rc == kSuccess) rc = normaliseBackground(b0, b1, m, w, h);
            if (rc == kSuccess) rc = stretchLocalContrast(b1, b0, m, w, h);
            if (rc == kSuccess) {
                medianFilter(b0, b1, 1, 1, w, h);
                shiftMask(m, w, h);
                if (kind == Pipeline::EdgeGuided) clearColumns(m, w, h, 8, 9);
            }
        }
    }
    if (rc == kSuccess) {
        finalClamp(b1, m, n);
        downsampleMasked(b1, half, w, h, hw, hh);
    }
    veinFree(work);
    return rc;
}

}  // namespace

std::int32_t enhanceVeinImage(const std::uint8_t* image, std::uint8_t* half, int width, int height,
                              int* halfWidth, int* halfHeight) {
    return runPipeline(Pipeline::Default, image, half, width, height, halfWidth, halfHeight, nullptr);
}

std::int32_t enhanceVeinImageEdgeGuided(const std::uint8_t* image, std::uint8_t* half, int width,
                                        int height, int* halfWidth, int* halfHeight) {
    return runPipeline(Pipeline::EdgeGuided, image, half, width, height, halfWidth, halfHeight, detectEdges);
}

std::int32_t enhanceVeinImageEdgeGuided(const std::uint8_t* image, std::uint8_t* half, int width,
                                        int height, int* halfWidth, int* halfHeight,
                                        EdgeDetector detect) {
    return runPipeline(Pipeline::EdgeGuided, image, half, width, height, halfWidth, halfHeight,
                       detect ? detect : detectEdges);
}

std::int32_t enhanceForQuality(const std::uint8_t* image, std::uint8_t* half, int width, int height,
                               int* halfWidth, int* halfHeight) {
    return runPipeline(Pipeline::Quality, image, half, width, height, halfWidth, halfHeight, nullptr);
}

}  // namespace solmirra
