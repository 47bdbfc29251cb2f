#include "engine_adapter/fingerprint_sdk/tools/minutiae_overlay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/minutiae_detection.h"
#include "engine_adapter/fingerprint_sdk/minutiae_filtering.h"
#include "engine_adapter/fingerprint_sdk/thinning.h"
#include "engine_adapter/fingerprint_sdk/view_encoding.h"

namespace fpsdk::tools {

MinutiaeStages RunMinutiaeStages(WorkArea& area, FeatureRecord& record,
                                 const ExtractionTuning& tuning, std::uint32_t minimumMinutiae) {
    MinutiaeStages out;
    std::uint8_t* image = area.image[0];
    ThinImage(image, area.image[3]);
    CandidateLists& candidates = *AsCandidateLists(area.image[1]);
    FindCandidates(image, candidates);
    ClearBifurcationCandidates(image, candidates);
    std::int32_t* paths = AsInt32(area.image[2]);
    TraceEndingPaths(image, candidates, paths);
    RestoreLongPaths(image, candidates, paths);
    out.skeleton.assign(image, image + kWorkImageSize);

    MinutiaList& list = *AsMinutiaList(area.image[2]);
    CollectMinutiae(image, candidates, list, tuning);
    out.listed = list.count;
    RemoveFacingPairs(list, tuning);
    out.afterFacingPairs = list.count;
    RemoveCrowdedMinutiae(list, tuning);
    out.afterCrowding = list.count;
    ExportMinutiae(record, list, tuning);
    AdjustQuality(record, minimumMinutiae);
    EncodeViewRecord(record, out.view);
    return out;
}

bool WriteMinutiaeOverlay(const std::string& path, const std::uint8_t* frame, int frameWidth,
                          int originX, int originY, const std::vector<std::uint8_t>& skeleton,
                          const FeatureRecord& record) {
    constexpr int kScale = 2;
    const int width = kCropWidth * kScale, height = kCropHeight * kScale;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int position = WorkPosition(kMargin + y / kScale, kMargin + x / kScale);
            const std::size_t pixel = static_cast<std::size_t>(originY + y / kScale) * frameWidth +
                                      static_cast<std::size_t>(originX + x / kScale);
            const std::uint8_t grey = static_cast<std::uint8_t>(frame[pixel] / 2);
            if (skeleton[position])
                put(x, y, 0, 200, 0);
            else
                put(x, y, grey, grey, grey);
        }
    }
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < record.minutiaCount; ++i) {
        // Exported positions are halved crop coordinates.
        const int cx = record.x[i] * 2 * kScale, cy = record.y[i] * 2 * kScale;
        const double angle = record.direction[i] * 15.0 * kPi / 180.0;  // clockwise on screen
        for (double t = 0; t <= 14; t += 0.5)
            put(cx + static_cast<int>(std::lround(t * std::cos(angle))),
                cy + static_cast<int>(std::lround(t * std::sin(angle))), 255, 230, 0);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dx == -2 || dx == 2 || dy == -2 || dy == 2) put(cx + dx, cy + dy, 255, 0, 0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fpsdk::tools
