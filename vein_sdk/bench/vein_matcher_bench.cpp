// Matched pairs per second on one core: packed synthetic finger templates, and templates made
// from the real captures beside the project when they are there.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/fixtures/reference_vein_matcher.h"
#include "vein_sdk/fixtures/synthetic_vein_templates.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_matcher.h"
#include "vein_sdk/vein_template.h"

namespace {

using solmirra::synthetic::Capture;

// Sixteen templates, two captures for each of fingers 1 to 8. For finger f, c = 0 gives the
// Capture fields f, -3, -1, f*10, 12 and c = 1 gives f, 3, 1, f*10+1, 12, so a finger's two
// captures differ and no two captures share the fourth field.
std::vector<std::vector<std::uint8_t>> templates() {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::uint32_t f = 1; f <= 8; ++f)
        for (int c = 0; c < 2; ++c)
            out.push_back(solmirra::synthetic::makeTemplate(
                solmirra::synthetic::fingerImage(Capture{f, 6 * c - 3, 2 * c - 1, f * 10 + c, 12}), 0));
    return out;
}

// Builds templates from the 36 files vein/1_01.pgm to vein/6_06.pgm. The first missing file or
// failed template empties the whole result, so the matching benchmark either runs on all 36 or is
// skipped.
std::vector<std::vector<std::uint8_t>> captureTemplates() {
    std::vector<std::vector<std::uint8_t>> out;
    for (int f = 1; f <= 6; ++f) {
        for (int c = 1; c <= 6; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "vein/%d_%02d.pgm", f, c);
            const std::string path = support::sampleDataPath(name);
            support::GreyFrame frame;
            if (path.empty() || !support::readPgm(path, frame)) return {};
            std::vector<std::uint8_t> t(solmirra::kTemplateBytes, 0);
            // createVeinTemplate takes the height before the width; any result other than 0 counts
            // as a failure.
            if (solmirra::createVeinTemplate(frame.pixels.data(), frame.height, frame.width, t.data()) != 0) return {};
            out.push_back(std::move(t));
        }
    }
    return out;
}

// Steps through ordered pairs (i, j) like an odometer: j advances on every iteration, and when it
// wraps it moves i on. With 16 templates the cycle is 256 pairs, starting from (0, 1) and
// including self-pairs such as (1, 1).
void matchAllPairs(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& t) {
    std::size_t i = 0, j = 1;
    float sink = 0.0f;
    for (auto _ : state) {
        float score = 0.0f;
        solmirra::compareVeinTemplates(t[i].data(), t[j].data(), &score);
        // Summing the scores gives them a use, so the compare calls are not optimised away; the
        // result code is not checked.
        sink += score;
        if (++j == t.size()) {
            j = 0;
            if (++i == t.size()) i = 0;
        }
    }
    benchmark::DoNotOptimize(sink);
    // Each iteration does one compare, so the iteration rate is the number of pairs per second.
    state.counters["pairs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The templates are built before the timed loop starts, so building them does not count in the
// figure.
void BM_CompareVeinTemplates(benchmark::State& state) { matchAllPairs(state, templates()); }
BENCHMARK(BM_CompareVeinTemplates)->Unit(benchmark::kMicrosecond);

void BM_CompareVeinTemplatesFromCaptures(benchmark::State& state) {
    const auto t = captureTemplates();
    if (t.empty()) {
        state.SkipWithError("sample data folder vein/ is absent");
        return;
    }
    matchAllPairs(state, t);
}
BENCHMARK(BM_CompareVeinTemplatesFromCaptures)->Unit(benchmark::kMicrosecond);

// A packed payload into the matcher's form: done twice per match.
void BM_UnpackToMatchImage(benchmark::State& state) {
    const auto t = solmirra::synthetic::makeTemplate(solmirra::synthetic::fingerImage(Capture{4, 0, 0, 1, 12}), 0);
    solmirra::MatchImage image;
    for (auto _ : state) {
        // Reads from the payload, which starts at kPayloadOffset after the template header.
        solmirra::unpackToMatchImage(t.data() + solmirra::kPayloadOffset, image);
        benchmark::DoNotOptimize(image.planes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnpackToMatchImage);

void BM_PatchDifference(benchmark::State& state) {
    solmirra::MatchImage a, b;
    solmirra::toMatchImage(
        solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{3, 0, 0, 1, 12})).data(), a);
    solmirra::toMatchImage(
        solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{3, 4, 2, 2, 12})).data(), b);
    // dy steps through -60, -56, ..., 60 and then wraps back to -60. That is 31 values, so the
    // timing averages over the whole range rather than a single shift.
    int dy = -60;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solmirra::patchDifference(a, b, 50, 100, 2, dy));
        dy = dy == 60 ? -60 : dy + 4;
    }
    state.counters["patches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PatchDifference);

// One forward and one backward search of a genuine synthetic pair: the bulk of a match.
void BM_SearchBestShifts(benchmark::State& state) {
    solmirra::MatchImage a, b;
    solmirra::toMatchImage(
        solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{5, 0, 0, 1, 12})).data(), a);
    solmirra::toMatchImage(
        solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{5, 6, -2, 2, 12})).data(), b);
    // Uses the same inputs as BM_PlainSearchBestShifts, so the two figures compare directly.
    const int xA[3] = {50, 50, 50}, xB[3] = {48, 49, 51};
    for (auto _ : state) {
        benchmark::DoNotOptimize(solmirra::searchBestShifts(a, b, xA, xB));
        benchmark::DoNotOptimize(solmirra::searchBestShifts(b, a, xB, xA));
    }
}
BENCHMARK(BM_SearchBestShifts)->Unit(benchmark::kMicrosecond);

// The same pair through the plain step-by-step matcher of the tests, for comparison.
void BM_PlainSearchBestShifts(benchmark::State& state) {
    // The plain matcher reads the packed bytes directly, while the fast search's conversion to
    // MatchImage happens before its loop and is not timed.
    const auto a = solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{5, 0, 0, 1, 12}));
    const auto b = solmirra::synthetic::packedImage(solmirra::synthetic::fingerImage(Capture{5, 6, -2, 2, 12}));
    const int xA[3] = {50, 50, 50}, xB[3] = {48, 49, 51};
    for (auto _ : state) {
        benchmark::DoNotOptimize(solmirra::reference::searchBestShifts(a.data(), b.data(), xA, xB));
        benchmark::DoNotOptimize(solmirra::reference::searchBestShifts(b.data(), a.data(), xB, xA));
    }
}
BENCHMARK(BM_PlainSearchBestShifts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
