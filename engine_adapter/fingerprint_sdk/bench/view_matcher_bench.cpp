// Time of the view matcher, of one engine-style match (candidate load plus identification on a
// one-item list) and of a five-view enrollment merge, on one core. Views come from the FVC
// captures when the sample data is there, else from hand-made print-like views.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"
#include "engine_adapter/fingerprint_sdk/matching/identification.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "support/sample_data.h"

namespace {

using namespace fpsdk;

struct Views {
    std::vector<std::vector<std::uint8_t>> templates;  // single-view templates
    std::vector<int> finger;
    bool real = false;
};

// Builds single-view templates from the DB1 captures, each with its finger number. When none
// extract, or the folder is absent, forty hand-made views are used instead, one per seed and each
// its own finger.
Views LoadViews() {
    Views v;
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    const std::string folder = support::sampleDataPath("fingerprint/fvc2002_db1_b");
    if (!folder.empty()) {
        for (const std::string& path : tools::FvcImpressionPaths(folder)) {
            std::vector<std::uint8_t> frame;
            if (!tools::LoadFvcFrame(path, frame)) continue;
            // Each capture gets its own one-view buffer, and a capture for which ExtractView gives
            // no view is dropped.
            std::vector<std::uint8_t> t(TemplateBytes(1));
            TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
            if (ExtractView(context, frame.data(), frame.size(), &d) != kSdkOk) continue;
            v.templates.push_back(std::move(t));
            // Takes the finger number from the file name: for .../101_1.pgm, the three characters
            // starting nine from the end are 101.
            v.finger.push_back(std::stoi(path.substr(path.size() - 9, 3)));
        }
        // Set only when at least one capture gave a view.
        v.real = !v.templates.empty();
    }
    if (!v.real) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            v.templates.push_back(test::MakeTemplate({test::PrintLikeView(seed)}, kTemplateKindSingle));
            v.finger.push_back(static_cast<int>(seed));
        }
    }
    FreeMatcherContext(context);
    return v;
}

const Views& AllViews() {
    static const Views views = LoadViews();
    return views;
}

struct Pair {
    std::size_t probe;
    std::size_t stored;
};

// Pairs every index i < j whose finger numbers agree (genuine) or differ (impostor), with the
// later index as the probe. When no pair qualifies, as for genuine pairs of the hand-made views
// where every finger is distinct, the single pair (0, 0) matches a view with itself.
std::vector<Pair> Pairs(bool genuine) {
    const Views& v = AllViews();
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < v.templates.size(); ++i)
        for (std::size_t j = i + 1; j < v.templates.size(); ++j)
            if ((v.finger[i] == v.finger[j]) == genuine) pairs.push_back({j, i});
    if (pairs.empty()) pairs.push_back({0, 0});
    return pairs;
}

void Label(benchmark::State& state) { state.SetLabel(AllViews().real ? "FVC2002 DB1 views" : "hand-made views"); }

// One ScoreViews per pair, pairs in order, so the probe's rotated grids are mostly cached.
void BM_ScoreViews(benchmark::State& state) {
    const Views& v = AllViews();
    // The benchmark argument picks the pairs: 1 gives genuine pairs and 0 gives impostor pairs.
    const std::vector<Pair> pairs = Pairs(state.range(0) != 0);
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ % pairs.size()];
        // Scores view 0 of each template, using the context's score workspace.
        benchmark::DoNotOptimize(ScoreViews(context->scoreWorkspace, TemplateView(v.templates[p.probe].data(), 0),
                                            TemplateView(v.templates[p.stored].data(), 0), *context));
    }
    Label(state);
    FreeMatcherContext(context);
}
BENCHMARK(BM_ScoreViews)->ArgName("genuine")->Arg(1)->Arg(0);

// The fingerprint engine's match: the probe loaded as the candidate set, then identification
// against a one-item list.
void BM_EngineMatch(benchmark::State& state) {
    // Takes a copy so the templates yield the mutable data pointers the descriptors hold.
    Views v = AllViews();
    const std::vector<Pair> pairs = Pairs(state.range(0) != 0);
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    // Parameter 7 gets 214748, the same value as the engine's kFarIndexTable entry at its default
    // FAR index 2.
    SetSdkParameter(context, 7, 214748);
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ % pairs.size()];
        TemplateDescriptor probe{static_cast<std::uint32_t>(v.templates[p.probe].size()), v.templates[p.probe].data()};
        TemplateDescriptor stored{static_cast<std::uint32_t>(v.templates[p.stored].size()),
                                  v.templates[p.stored].data()};
        // The probe is loaded as the candidate set. The stored template is then the single item of
        // the list, with one result entry to receive its outcome.
        LoadCandidateTemplate(context, &probe);
        CandidateItem item{};
        item.descriptor = &stored;
        CandidateList list{1, &item};
        ResultEntry entry{};
        ResultList results{1, &entry};
        std::uint32_t count = 0;
        benchmark::DoNotOptimize(IdentifyAgainstCandidates(context, &list, &count, &results, 0));
    }
    Label(state);
    FreeMatcherContext(context);
}
BENCHMARK(BM_EngineMatch)->ArgName("genuine")->Arg(1)->Arg(0);

// Five views of one finger merged into an enrollment template (20 view comparisons).
void BM_EnrollmentMerge(benchmark::State& state) {
    // Takes a copy for the same reason as in the match benchmark: the descriptors need mutable
    // data pointers.
    Views v = AllViews();
    MatcherContext* context = nullptr;
    CreateMatcherContext(&context);
    std::vector<TemplateDescriptor> inputs;
    // Takes up to the first five templates, in load order.
    for (std::size_t k = 0; k < 5 && k < v.templates.size(); ++k)
        inputs.push_back({static_cast<std::uint32_t>(v.templates[k].size()), v.templates[k].data()});
    std::vector<std::uint8_t> output(TemplateBytes(5));
    // Parameter 10 is set to the number of inputs before any view is added.
    SetSdkParameter(context, 10, inputs.size());
    for (auto _ : state) {
        // Rebuilt each iteration so the merge starts on the whole output buffer.
        TemplateDescriptor out{static_cast<std::uint32_t>(output.size()), output.data()};
        std::uint32_t more = 0;
        for (std::size_t k = 0; k < inputs.size(); ++k)
            benchmark::DoNotOptimize(AddEnrollmentView(context, &inputs[k], k == 0 ? &out : nullptr, &more, nullptr));
    }
    Label(state);
    FreeMatcherContext(context);
}
BENCHMARK(BM_EnrollmentMerge);

}  // namespace

BENCHMARK_MAIN();
