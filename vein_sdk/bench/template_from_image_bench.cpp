// Milliseconds per vein template as ordinals 100 and 104 build it (the descriptor step aside),
// default and edge-guided pipelines, on one core (OpenCV kept to one thread, as in the shipped
// build). Uses a real capture when the shared data folder is there, else a generated finger.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <array>
#include <cstdio>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/fixtures/scanner_images.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_template.h"

namespace {

using namespace solmirra;

const std::vector<std::uint8_t>& capture() {
    static const std::vector<std::uint8_t> image = [] {
        const std::string path = support::sampleDataPath("vein/2_03.pgm");
        support::GreyFrame frame;
        if (!path.empty() && support::readPgm(path, frame) && frame.width == 200 && frame.height == 400)
            return frame.pixels;
        std::fprintf(stderr, "template_from_image_bench: no sample capture, using a generated finger\n");
        return test_images::scannerFingerImage();
    }();
    return image;
}

void templateWithDeviceCode(benchmark::State& state, std::uint8_t deviceCode) {
    cv::setNumThreads(0);
    const auto& image = capture();
    std::array<std::uint8_t, kTemplateWithDescriptorBytes> tmpl{};
    for (auto _ : state) {
        prepareTemplateHeader(tmpl.data());
        setDeviceCode(tmpl.data(), deviceCode);
        benchmark::DoNotOptimize(createVeinTemplate(image.data(), 400, 200, tmpl.data()));
        benchmark::ClobberMemory();
    }
}

void BM_TemplateDefaultPipeline(benchmark::State& state) { templateWithDeviceCode(state, 0); }
void BM_TemplateEdgeGuidedPipeline(benchmark::State& state) { templateWithDeviceCode(state, 26); }

BENCHMARK(BM_TemplateDefaultPipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateEdgeGuidedPipeline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
