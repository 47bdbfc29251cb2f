// What identification pays per stored template before any scoring: loading and checking its
// views, and what a pipeline pays once for its context.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace {

using namespace fpsdk;

// Builds a view record with profile 3 and the standard grid. Border cells are empty and inner
// cells hold (r * 7 + c) % 60. The minutiae are spread by fixed strides; point 1, for example,
// lies at (45, 61) with direction 1.
std::vector<std::uint8_t> MakeView(int minutiae) {
    std::vector<std::uint8_t> v(kViewRecordBytes, 0);
    SetViewProfile(v.data(), 3);
    v[kViewGridWidthOffset] = kViewGridWidth;
    v[kViewGridHeightOffset] = kViewGridHeight;
    // The count is stored in one byte, so minutiae must stay below 256.
    v[kViewMinutiaCountOffset] = static_cast<std::uint8_t>(minutiae);
    for (int r = 0; r < kViewGridHeight; ++r) {
        for (int c = 0; c < kViewGridWidth; ++c) {
            const bool border = r == 0 || r == kViewGridHeight - 1 || c == 0 || c == kViewGridWidth - 1;
            v[kViewGridOffset + kViewGridWidth * r + c] =
                border ? kEmptyCell : static_cast<std::uint8_t>((r * 7 + c) % 60);
        }
    }
    for (int i = 0; i < minutiae; ++i) {
        v[kViewXOffset + i] = static_cast<std::uint8_t>(8 + (i * 37) % 132);
        v[kViewYOffset + i] = static_cast<std::uint8_t>(8 + (i * 53) % 188);
        v[kViewDirectionOffset + i] = static_cast<std::uint8_t>(i % 24);
    }
    return v;
}

void BM_ValidateView(benchmark::State& state) {
    // Uses forty minutiae, the count every view in this file uses.
    const auto view = MakeView(40);
    for (auto _ : state) benchmark::DoNotOptimize(ValidateView(view.data(), nullptr));
}
BENCHMARK(BM_ValidateView);

// An enrolled template of the adapter's default size (5 views).
void BM_LoadCandidateTemplate(benchmark::State& state) {
    MatcherContext* ctx = nullptr;
    if (CreateMatcherContext(&ctx) != kSdkOk) {
        state.SkipWithError("no context");
        return;
    }
    const auto view = MakeView(40);
    // Five copies of the same view under a header that gives the template's length and the
    // enrollment kind.
    std::vector<std::uint8_t> t(TemplateBytes(5));
    SetTemplateLength(t.data(), static_cast<std::uint16_t>(t.size()));
    SetTemplateKind(t.data(), kTemplateKindEnrollment);
    for (int k = 0; k < 5; ++k) std::memcpy(TemplateView(t.data(), k), view.data(), view.size());
    const TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
    // Times only loading an already built template into the context.
    for (auto _ : state) benchmark::DoNotOptimize(LoadCandidateTemplate(ctx, &d));
    FreeMatcherContext(ctx);
}
BENCHMARK(BM_LoadCandidateTemplate);

void BM_CreateAndFreeContext(benchmark::State& state) {
    for (auto _ : state) {
        MatcherContext* ctx = nullptr;
        // Each iteration creates and frees one context, so the two costs are timed together.
        benchmark::DoNotOptimize(CreateMatcherContext(&ctx));
        FreeMatcherContext(ctx);
    }
}
BENCHMARK(BM_CreateAndFreeContext);

}  // namespace

BENCHMARK_MAIN();
