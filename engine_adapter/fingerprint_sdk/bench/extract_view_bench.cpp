// Time of one whole extraction (ExtractView) of a 320 x 480 frame on one core, on the FVC
// captures fed as the SDK's scanner frames (and on a synthetic print when they are absent),
// and of the second half of it (DetectMinutiae from the binary ridge image).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"
#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/fixtures/frame_crop.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "support/sample_data.h"

namespace {

using namespace fpsdk;

// Gathers the frames of both FVC folders in the sample data. A folder whose lookup comes back
// empty is skipped, and so is each impression LoadFvcFrame refuses, so the result may be empty.
std::vector<std::vector<std::uint8_t>> LoadFrames() {
    std::vector<std::vector<std::uint8_t>> frames;
    for (const char* db : {"fingerprint/fvc2002_db1_b", "fingerprint/fvc2002_db2_b"}) {
        const std::string folder = support::sampleDataPath(db);
        if (folder.empty()) continue;
        for (const std::string& path : tools::FvcImpressionPaths(folder)) {
            std::vector<std::uint8_t> frame;
            if (tools::LoadFvcFrame(path, frame)) frames.push_back(std::move(frame));
        }
    }
    return frames;
}

// Loaded on first use and kept for the whole process, so every benchmark here shares one load and
// its cost stays out of the timings.
const std::vector<std::vector<std::uint8_t>>& Frames() {
    static const auto frames = LoadFrames();
    return frames;
}

void BM_ExtractView(benchmark::State& state) {
    const auto& frames = Frames();
    // An empty set ends the benchmark with an error, which keeps the modulo by the frame count
    // below from dividing by zero.
    if (frames.empty()) {
        state.SkipWithError("no FVC captures in the sample data folder");
        return;
    }
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    // Holds a one-view template, the smallest buffer ExtractView accepts.
    std::vector<std::uint8_t> t(TemplateBytes(1));
    TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
    std::size_t i = 0;
    for (auto _ : state) {
        // The frames are taken in turn and wrap around, so the reported time is an average over
        // the whole set.
        const auto& frame = frames[i++ % frames.size()];
        // ExtractView writes the descriptor's size when it succeeds. The size is reset here so
        // every call starts from the full buffer.
        d.size = static_cast<std::uint32_t>(t.size());
        benchmark::DoNotOptimize(ExtractView(context, frame.data(), frame.size(), &d));
        benchmark::ClobberMemory();
    }
    // Records how many frames the average covers.
    state.counters["frames"] = static_cast<double>(frames.size());
    FreeMatcherContext(context);
}
BENCHMARK(BM_ExtractView)->Unit(benchmark::kMillisecond);

// Without the sample data: the synthetic print of the tests.
void BM_ExtractViewSyntheticPrint(benchmark::State& state) {
    // A 320 x 480 print centred at (160, 240), the frame size a context reads when none is set.
    const std::vector<std::uint8_t> frame = test::SyntheticPrint(320, 480, 160, 240);
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    std::vector<std::uint8_t> t(TemplateBytes(1));
    TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
    for (auto _ : state) {
        d.size = static_cast<std::uint32_t>(t.size());
        benchmark::DoNotOptimize(ExtractView(context, frame.data(), frame.size(), &d));
        benchmark::ClobberMemory();
    }
    FreeMatcherContext(context);
}
BENCHMARK(BM_ExtractViewSyntheticPrint)->Unit(benchmark::kMillisecond);

void BM_DetectMinutiae(benchmark::State& state) {
    const auto& frames = Frames();
    if (frames.empty()) {
        state.SkipWithError("no FVC captures in the sample data folder");
        return;
    }
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    // This is the context's own work area, which the first half below fills for each frame in
    // turn.
    WorkArea& area = *AsWorkArea(context->workArea);
    const ExtractionTuning& tuning = kExtractionTuningProfile3;
    // The binary ridge images and orientation maps the first half leaves, made once.
    std::vector<std::vector<std::uint8_t>> ridges;
    std::vector<FeatureRecord> records;
    // Each frame is cropped and taken through the first half once, outside the timed loop. The
    // whole work image 0 (the binary ridge image, margin included) and the feature record are kept
    // for each frame.
    for (const auto& frame : frames) {
        tools::CropFrameIntoWorkArea(frame.data(), tools::kFvcFrameWidth, tools::kFvcFrameHeight, area);
        FeatureRecord record;
        PreprocessImage(area, record, tuning);
        EstimateOrientationField(area.image[3], record, area.blockMap, tuning);
        BinarizeImage(area, record, tuning);
        ridges.emplace_back(area.image[0], area.image[0] + kWorkImageSize);
        records.push_back(record);
    }
    std::uint8_t view[kViewRecordBytes];
    std::size_t i = 0;
    for (auto _ : state) {
        // With the clock stopped, work image 0 gets this frame's ridge image back and the record
        // becomes a fresh copy, because DetectMinutiae thins image 0 in place and writes the
        // record. The view is zeroed as well.
        state.PauseTiming();
        const std::size_t k = i++ % ridges.size();
        std::memcpy(area.image[0], ridges[k].data(), kWorkImageSize);
        FeatureRecord record = records[k];
        std::memset(view, 0, sizeof view);
        state.ResumeTiming();
        // Only the second half is timed: thinning, candidate tracing, filtering and encoding into
        // view.
        DetectMinutiae(area, record, view, *context, tuning);
        benchmark::ClobberMemory();
    }
    FreeMatcherContext(context);
}
BENCHMARK(BM_DetectMinutiae)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
