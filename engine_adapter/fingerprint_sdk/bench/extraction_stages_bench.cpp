// Time of the first extraction stages per 320 x 480 frame, one core. Uses a real capture
// when the sample folder is present, else a synthetic print.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/fixtures/frame_crop.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "support/sample_data.h"

namespace {

using namespace fpsdk;

// Uses the capture when the sample file loads. Otherwise it draws concentric rings with a period
// of 9 pixels, centred on (160, 180), inside an ellipse with semi-axes 130 x 190 centred on (160,
// 240), and leaves zero outside it.
std::vector<std::uint8_t> BenchFrame() {
    const std::string path = support::sampleDataPath("fingerprint/fvc2002_db1_b/101_1.pgm");
    std::vector<std::uint8_t> frame;
    if (!path.empty() && tools::LoadFvcFrame(path, frame)) return frame;
    frame.assign(static_cast<std::size_t>(tools::kFvcFrameWidth) * tools::kFvcFrameHeight, 0);
    for (int y = 0; y < tools::kFvcFrameHeight; ++y) {
        for (int x = 0; x < tools::kFvcFrameWidth; ++x) {
            const double dx = x - 160.0, dy = y - 240.0;
            if (dx * dx / (130.0 * 130.0) + dy * dy / (190.0 * 190.0) > 1.0) continue;
            // The ring centre sits 60 rows above the ellipse centre. At r = 0 a pixel is 128, and
            // the values range over 28..228.
            const double r = std::hypot(dx, dy + 60.0);
            frame[y * tools::kFvcFrameWidth + x] =
                static_cast<std::uint8_t>(128 + 100 * std::sin(r * 2 * std::numbers::pi / 9.0));
        }
    }
    return frame;
}

// Shared set-up: a cropped work area, a second work area to restore it from, a record and tuning
// profile 3. Both work areas live on the heap.
struct Stages {
    std::unique_ptr<WorkArea> area = std::make_unique<WorkArea>();
    std::unique_ptr<WorkArea> saved = std::make_unique<WorkArea>();
    FeatureRecord record{};
    const ExtractionTuning& tuning = kExtractionTuningProfile3;

    Stages() {
        const std::vector<std::uint8_t> frame = BenchFrame();
        tools::CropFrameIntoWorkArea(frame.data(), tools::kFvcFrameWidth, tools::kFvcFrameHeight, *area);
    }
};

void BM_PreprocessImage(benchmark::State& state) {
    Stages s;
    // Keeps a copy of the freshly cropped area to restore from.
    std::memcpy(s.saved.get(), s.area.get(), sizeof(WorkArea));
    for (auto _ : state) {
        state.PauseTiming();
        // Only work image 0, the crop, is put back before each run, and this happens outside the
        // timing.
        std::memcpy(s.area->image[0], s.saved->image[0], kWorkImageSize);
        state.ResumeTiming();
        PreprocessImage(*s.area, s.record, s.tuning);
        // Reading one output pixel keeps the stage's work from being optimised away.
        benchmark::DoNotOptimize(s.area->image[3][WorkPosition(200, 150)]);
    }
}
BENCHMARK(BM_PreprocessImage)->Unit(benchmark::kMicrosecond);

void BM_EstimateOrientationField(benchmark::State& state) {
    Stages s;
    // Pre-processed once. Each iteration then reads the same work image 3 with no restore in
    // between.
    PreprocessImage(*s.area, s.record, s.tuning);
    for (auto _ : state) {
        EstimateOrientationField(s.area->image[3], s.record, s.area->blockMap, s.tuning);
        benchmark::DoNotOptimize(s.record.quality);
    }
}
BENCHMARK(BM_EstimateOrientationField)->Unit(benchmark::kMicrosecond);

void BM_BinarizeImage(benchmark::State& state) {
    Stages s;
    PreprocessImage(*s.area, s.record, s.tuning);
    EstimateOrientationField(s.area->image[3], s.record, s.area->blockMap, s.tuning);
    // Saves the area as it stands before binarisation. It is restored in full each iteration
    // because BinarizeImage overwrites work image 0 and uses image 1 as scratch.
    std::memcpy(s.saved.get(), s.area.get(), sizeof(WorkArea));
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(s.area.get(), s.saved.get(), sizeof(WorkArea));
        state.ResumeTiming();
        BinarizeImage(*s.area, s.record, s.tuning);
        benchmark::DoNotOptimize(s.area->image[0][WorkPosition(200, 150)]);
    }
}
BENCHMARK(BM_BinarizeImage)->Unit(benchmark::kMicrosecond);

// Crop, pre-processing, orientation field and binarisation of one frame.
void BM_FirstHalfOfExtraction(benchmark::State& state) {
    Stages s;
    const std::vector<std::uint8_t> frame = BenchFrame();
    for (auto _ : state) {
        // The crop is redone each iteration, so nothing needs restoring and the crop's own cost is
        // included in the time.
        tools::CropFrameIntoWorkArea(frame.data(), tools::kFvcFrameWidth, tools::kFvcFrameHeight, *s.area);
        PreprocessImage(*s.area, s.record, s.tuning);
        EstimateOrientationField(s.area->image[3], s.record, s.area->blockMap, s.tuning);
        BinarizeImage(*s.area, s.record, s.tuning);
        benchmark::DoNotOptimize(s.area->image[0][WorkPosition(200, 150)]);
    }
}
BENCHMARK(BM_FirstHalfOfExtraction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
