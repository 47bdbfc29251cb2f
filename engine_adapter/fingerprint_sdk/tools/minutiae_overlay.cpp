/*
 * Runs minutiae detection with an observer that records the skeleton and the minutia counts
 * between steps, and draws the result as a colour PPM. DetectMinutiae calls StageRecorder back,
 * and StageRecorder writes into the MinutiaeStages that RunMinutiaeStages returns. The skeleton
 * buffer has to be sized before detection starts.
 */
#include "engine_adapter/fingerprint_sdk/tools/minutiae_overlay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/extraction/minutiae_observer.h"

namespace fpsdk::tools {

namespace {

// Copies into the stages record; the skeleton's storage is made before the extraction runs.
class StageRecorder final : public MinutiaeObserver {
public:
    explicit StageRecorder(MinutiaeStages& stages) : stages_(stages) {}

    // Copies skeleton.size() bytes, which is kWorkImageSize once RunMinutiaeStages has sized the
    // buffer.
    void OnSkeleton(const std::uint8_t* image) override {
        std::memcpy(stages_.skeleton.data(), image, stages_.skeleton.size());
    }
    // Each step overwrites its own count, and a step that is never reported leaves its count at 0.
    void OnMinutiae(MinutiaeStep step, const MinutiaList& list) override {
        switch (step) {
        case MinutiaeStep::kCollected:
            stages_.listed = list.count;
            break;
        case MinutiaeStep::kFacingPairsRemoved:
            stages_.afterFacingPairs = list.count;
            break;
        case MinutiaeStep::kCrowdingRemoved:
            stages_.afterCrowding = list.count;
            break;
        }
    }

private:
    MinutiaeStages& stages_;
};

}  // namespace

MinutiaeStages RunMinutiaeStages(WorkArea& area, FeatureRecord& record, const MatcherContext& context,
                                 const ExtractionTuning& tuning) {
    MinutiaeStages out;
    // This must happen before DetectMinutiae runs, because OnSkeleton copies into this buffer.
    out.skeleton.assign(kWorkImageSize, 0);
    StageRecorder recorder(out);
    DetectMinutiae(area, record, out.view, context, tuning, &recorder);
    return out;
}

bool WriteMinutiaeOverlay(const std::string& path, const std::uint8_t* frame, int frameWidth, int originX, int originY,
                          const std::vector<std::uint8_t>& skeleton, const FeatureRecord& record) {
    constexpr int kScale = 2;
    const int width = kCropWidth * kScale, height = kCropHeight * kScale;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // Clips every write to the picture, so markers near the edge are cut rather than written out
    // of range.
    const auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each picture pixel maps to crop pixel (x/2, y/2); for example, x = 5 and y = 7 read
            // crop column 2, row 3. The skeleton is read at its work-image position and the frame
            // at the crop origin's offset. The frame is halved to grey so the marks stand out.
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
        // Directions come in 15-degree steps. With y growing downward, direction 6 (90 degrees)
        // draws the line straight down.
        const double angle = record.direction[i] * 15.0 * kPi / 180.0;  // clockwise on screen
        for (double t = 0; t <= 14; t += 0.5)
            put(cx + static_cast<int>(std::lround(t * std::cos(angle))),
                cy + static_cast<int>(std::lround(t * std::sin(angle))), 255, 230, 0);
        // Only the outline of the 5 x 5 square is drawn, leaving the centre pixel visible.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dx == -2 || dx == 2 || dy == -2 || dy == 2) put(cx + dx, cy + dy, 255, 0, 0);
    }
    // Writes a P6 header followed by the raw RGB bytes. The function returns false if opening,
    // writing or closing fails, and the file is closed even when the write fell short.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fpsdk::tools
