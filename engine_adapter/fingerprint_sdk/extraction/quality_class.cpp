#include "engine_adapter/fingerprint_sdk/extraction/quality_class.h"

namespace fpsdk {

namespace {

constexpr int kBlock = 8;

// A block belongs to the print when its mean squared Sobel gradient reaches this (about 6
// grey levels a pixel of slope): flat background and the zero padding of a frame stay out.
constexpr std::int64_t kLeastMeanEnergy = 2304;

// A block flows coherently when |(Gxx - Gyy, 2 Gxy)| >= kCoherence * (Gxx + Gyy), with
// kCoherence = 1/2: one dominant ridge direction rather than noise or a crossing.
constexpr std::int64_t kCoherenceDenominator = 2;

// Fewer print blocks than this cannot be rated.
constexpr int kLeastPrintBlocks = 16;

// Class limits on the percentage of print blocks that flow coherently.
constexpr int kClassLimits[4] = {80, 65, 50, 35};

}  // namespace

int ComputeQualityClass(const std::uint8_t* image, int width, int height, int depth, int ppi, int* qualityClass) {
    if (!image || !qualityClass || depth != 8 || ppi <= 0) return kQualityClassFailed;
    if (width < 3 * kBlock || height < 3 * kBlock) return kQualityClassFailed;

    const int blocksX = width / kBlock;
    const int blocksY = height / kBlock;
    int print = 0;
    int coherent = 0;
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            std::int64_t gxx = 0, gyy = 0, gxy = 0;
            int pixels = 0;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                if (y < 1 || y > height - 2) continue;
                const std::uint8_t* u = image + static_cast<std::int64_t>(y - 1) * width;
                const std::uint8_t* m = u + width;
                const std::uint8_t* l = m + width;
                for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
                    if (x < 1 || x > width - 2) continue;
                    const int gx = 2 * (m[x + 1] - m[x - 1]) + u[x + 1] + l[x + 1] - u[x - 1] - l[x - 1];
                    const int gy = 2 * (u[x] - l[x]) + u[x - 1] + u[x + 1] - l[x - 1] - l[x + 1];
                    gxx += gx * gx;
                    gyy += gy * gy;
                    gxy += gx * gy;
                    ++pixels;
                }
            }
            const std::int64_t energy = gxx + gyy;
            if (pixels == 0 || energy < kLeastMeanEnergy * pixels) continue;
            ++print;
            const std::int64_t d = gxx - gyy;
            const std::int64_t flow = d * d + 4 * gxy * gxy;
            if (kCoherenceDenominator * kCoherenceDenominator * flow >= energy * energy) ++coherent;
        }
    }
    if (print < kLeastPrintBlocks) return kQualityClassFailed;

    const int percent = static_cast<int>(100LL * coherent / print);
    int cls = 5;
    for (int k = 0; k < 4; ++k) {
        if (percent >= kClassLimits[k]) {
            cls = k + 1;
            break;
        }
    }
    *qualityClass = cls;
    return kQualityClassComputed;
}

}  // namespace fpsdk
