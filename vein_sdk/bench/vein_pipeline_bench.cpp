// Milliseconds per 200 x 400 vein image for each pipeline and its heavier stages, on one
// core (run under `taskset -c N` for a steady figure; OpenCV is kept to one thread). Uses a real capture when the shared
// data folder is there, else a synthetic finger.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstdio>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/background_normalisation.h"
#include "vein_sdk/edge_map.h"
#include "vein_sdk/enhancement_pipelines.h"
#include "vein_sdk/finger_mask.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/grey_filters.h"
#include "vein_sdk/local_contrast.h"
#include "vein_sdk/orientation.h"
#include "vein_sdk/quality_grade.h"

namespace {

using namespace solmirra;

// Every buffer in this file is sized from these, and a sample capture is used only when it has
// exactly this shape.
constexpr int kW = 200, kH = 400;

const std::vector<std::uint8_t>& capture() {
    // Loaded once, as a function-local static, on the first call; every benchmark then reads the
    // same pixels.
    static const std::vector<std::uint8_t> image = [] {
        const std::string path = support::sampleDataPath("vein/3_04.pgm");
        support::GreyFrame frame;
        if (!path.empty() && support::readPgm(path, frame) && frame.width == kW && frame.height == kH)
            return frame.pixels;
        std::fprintf(stderr, "vein_pipeline_bench: no sample capture, using a synthetic finger\n");
        return fixtures::syntheticFinger(true);
    }();
    return image;
}

// Built once from the capture and shared read-only; BM_Stretch gives each run a copy of it.
const std::vector<std::uint8_t>& fingerMask() {
    static const std::vector<std::uint8_t> mask = [] {
        std::vector<std::uint8_t> m(kW * kH);
        buildFingerMask(capture().data(), m.data(), kW, kH);
        return m;
    }();
    return mask;
}

// One benchmark body for any function with the pipeline's six-argument signature; a nonzero result
// marks the run as failed.
template <std::int32_t (*Pipeline)(const std::uint8_t*, std::uint8_t*, int, int, int*, int*)>
void BM_Pipeline(benchmark::State& state) {
    // kW * kH / 4 = 20000 bytes, a quarter of the image, for the half image the pipelines write.
    std::vector<std::uint8_t> half(kW * kH / 4);
    int hw = 0, hh = 0;
    for (auto _ : state) {
        if (Pipeline(capture().data(), half.data(), kW, kH, &hw, &hh) != 0) state.SkipWithError("pipeline failed");
        benchmark::DoNotOptimize(half.data());
    }
}

// Forwards to the six-argument overload, which runs the edge-guided pipeline with detectEdges.
std::int32_t edgeGuided(const std::uint8_t* image, std::uint8_t* half, int w, int h, int* hw, int* hh) {
    return enhanceVeinImageEdgeGuided(image, half, w, h, hw, hh);
}

// Name replaces the template instantiation's name in the report.
BENCHMARK(BM_Pipeline<enhanceVeinImage>)->Name("enhanceVeinImage")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipeline<edgeGuided>)->Name("enhanceVeinImageEdgeGuided")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipeline<enhanceForQuality>)->Name("enhanceForQuality")->Unit(benchmark::kMillisecond);

// The template step's run: the quality and a template pipeline together.
void BM_EnhanceForTemplate(benchmark::State& state) {
    // Both outputs are requested in one call, so runPipelines computes the shared 5 x 5 median
    // once; with Arg 0 it also builds the finger mask once.
    std::vector<std::uint8_t> quality(kW * kH / 4), half(kW * kH / 4);
    int hw = 0, hh = 0;
    for (auto _ : state) {
        if (enhanceForTemplate(capture().data(), quality.data(), half.data(), state.range(0) != 0, kW, kH, &hw, &hh) !=
            0)
            state.SkipWithError("pipeline failed");
        benchmark::DoNotOptimize(half.data());
    }
}
// Through state.range(0) != 0, Arg 0 times the default template pipeline and Arg 1 the edge-guided
// one.
BENCHMARK(BM_EnhanceForTemplate)->Name("enhanceForTemplate/edgeGuided")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GradeImageQuality(benchmark::State& state) {
    int grade = 0;
    for (auto _ : state) {
        // gradeImageQuality takes the height before the width, unlike the other stages in this
        // file.
        gradeImageQuality(capture().data(), kH, kW, &grade);
        benchmark::DoNotOptimize(grade);
    }
}
BENCHMARK(BM_GradeImageQuality)->Name("gradeImageQuality")->Unit(benchmark::kMillisecond);

void BM_NormaliseOrientation(benchmark::State& state) {
    std::vector<std::uint8_t> half(kW * kH / 4), out(half.size());
    int hw = 0, hh = 0;
    // The half image is enhanced once before the loop, so only the orientation step is timed; hw
    // and hh come from that run.
    enhanceVeinImage(capture().data(), half.data(), kW, kH, &hw, &hh);
    double angle = 0;
    for (auto _ : state) {
        normaliseOrientation(half.data(), out.data(), &angle, hw, hh);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_NormaliseOrientation)->Name("normaliseOrientation")->Unit(benchmark::kMillisecond);

template <std::int32_t (*Stretch)(const std::uint8_t*, std::uint8_t*, std::uint8_t*, int, int)>
void BM_Stretch(benchmark::State& state) {
    std::vector<std::uint8_t> dst(kW * kH), mask;
    for (auto _ : state) {
        // The stretch takes a writable mask, so each run gets a fresh copy of the shared one;
        // making the copy is kept out of the timing.
        state.PauseTiming();
        mask = fingerMask();
        state.ResumeTiming();
        Stretch(capture().data(), dst.data(), mask.data(), kW, kH);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_Stretch<stretchLocalContrast>)->Name("stretchLocalContrast")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch<stretchLocalContrastDirect>)->Name("stretchLocalContrastDirect")->Unit(benchmark::kMillisecond);

void BM_NormaliseBackground(benchmark::State& state) {
    std::vector<std::uint8_t> dst(kW * kH);
    for (auto _ : state) {
        // normaliseBackground takes the mask read-only, so the shared mask is passed in without a
        // copy.
        normaliseBackground(capture().data(), dst.data(), fingerMask().data(), kW, kH);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_NormaliseBackground)->Name("normaliseBackground")->Unit(benchmark::kMillisecond);

void BM_Median(benchmark::State& state) {
    // Radius 1 gives the 3 x 3 median and radius 2 the 5 x 5 median, the two sizes runPipelines
    // uses.
    const int r = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> dst(kW * kH);
    for (auto _ : state) {
        medianFilter(capture().data(), dst.data(), r, r, kW, kH);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_Median)->Name("medianFilter")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BuildFingerMask(benchmark::State& state) {
    std::vector<std::uint8_t> mask(kW * kH);
    for (auto _ : state) {
        buildFingerMask(capture().data(), mask.data(), kW, kH);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_BuildFingerMask)->Name("buildFingerMask")->Unit(benchmark::kMillisecond);

void BM_DetectEdges(benchmark::State& state) {
    std::vector<std::uint8_t> edges(kW * kH);
    for (auto _ : state) {
        detectEdges(capture().data(), edges.data(), kW, kH);
        benchmark::DoNotOptimize(edges.data());
    }
}
BENCHMARK(BM_DetectEdges)->Name("detectEdges")->Unit(benchmark::kMillisecond);

}  // namespace

// The shipped MinGW build of OpenCV has no parallel framework; run Canny on one thread here too.
int main(int argc, char** argv) {
    // Runs before any benchmark, so OpenCV uses one thread for every figure, Canny included; main
    // is written out instead of using BENCHMARK_MAIN so that this call comes first.
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    // Any argument the library does not recognise ends the run with exit code 1 before anything is
    // timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
