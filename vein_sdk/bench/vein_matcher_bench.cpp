// Matched pairs per second on one core, for packed synthetic finger templates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vein_sdk/tests/synthetic_vein_templates.h"
#include "vein_sdk/vein_matcher.h"

namespace {

using solmirra::synthetic::Capture;

std::vector<std::vector<std::uint8_t>> templates() {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::uint32_t f = 1; f <= 8; ++f)
        for (int c = 0; c < 2; ++c)
            out.push_back(solmirra::synthetic::makeTemplate(
                solmirra::synthetic::fingerImage(Capture{f, 6 * c - 3, 2 * c - 1, f * 10 + c, 12}), 0));
    return out;
}

void BM_CompareVeinTemplates(benchmark::State& state) {
    const auto t = templates();
    std::size_t i = 0, j = 1;
    float sink = 0.0f;
    for (auto _ : state) {
        float score = 0.0f;
        solmirra::compareVeinTemplates(t[i].data(), t[j].data(), &score);
        sink += score;
        if (++j == t.size()) {
            j = 0;
            if (++i == t.size()) i = 0;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["pairs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompareVeinTemplates)->Unit(benchmark::kMicrosecond);

void BM_PatchDifference(benchmark::State& state) {
    solmirra::MatchImage a, b;
    solmirra::toMatchImage(solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{3, 0, 0, 1, 12})).data(), a);
    solmirra::toMatchImage(solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{3, 4, 2, 2, 12})).data(), b);
    int dy = -60;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solmirra::patchDifference(a, b, 50, 100, 2, dy));
        dy = dy == 60 ? -60 : dy + 4;
    }
    state.counters["patches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PatchDifference);

}  // namespace

BENCHMARK_MAIN();
