// fp_eval FOLDER [--svg FILE]: accuracy and speed of the fingerprint SDK on an FVC-style folder
// of captures F_I.pgm (finger F = 101..110, impression I = 1..8).
//
// Each capture is fed as the scanner's frame, extracted with ExtractView, and every pair is
// scored with IdentifyAgainstCandidates on a one-item list in a default context (score
// threshold 0, so every score comes back; an empty result counts as 0), the later capture
// being the probe. Genuine pairs: every two impressions of a finger. Impostor pairs: the
// first impressions of every two fingers (the FVC protocol) and, separately, all pairs of
// impressions of different fingers. The last lines, over the latter set, are for scripts:
// "EER: <percent>%", "FMR100: <percent>%", "NOVIEW: <count>". Rates as support/score_stats.h
// defines them; the SVG (--svg FILE, by default fp_eval_<folder>.svg) holds the score histogram
// and the DET curves.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/identification.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"
#include "support/score_plots.h"
#include "support/score_stats.h"

namespace {

using namespace fpsdk;
using Clock = std::chrono::steady_clock;

struct Capture {
    int finger = 0;
    int impression = 0;
    bool hasView = false;
    std::vector<std::uint8_t> view;  // single-view template
};

std::string BaseName(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fp_eval FOLDER [--svg FILE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string svgPath = "fp_eval_" + BaseName(folder) + ".svg";
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--svg") == 0) svgPath = argv[i + 1];

    const std::vector<std::string> paths = tools::FvcImpressionPaths(folder);
    if (paths.empty()) {
        std::fprintf(stderr, "fp_eval: no captures F_I.pgm in %s\n", folder.c_str());
        return 1;
    }

    MatcherContext* context = nullptr;
    if (CreateMatcherContext(&context) != kSdkOk) {
        std::fprintf(stderr, "fp_eval: no matcher context\n");
        return 1;
    }

    std::vector<Capture> captures;
    int noView = 0, unreadable = 0, minMinutiae = 1000, maxMinutiae = 0;
    double sumMinutiae = 0;
    Clock::duration extractionTime{};
    for (const std::string& path : paths) {
        Capture c;
        std::sscanf(BaseName(path).c_str(), "%d_%d", &c.finger, &c.impression);
        std::vector<std::uint8_t> frame;
        if (!tools::LoadFvcFrame(path, frame)) {
            ++unreadable;
            ++noView;
            captures.push_back(std::move(c));
            continue;
        }
        c.view.assign(TemplateBytes(1), 0);
        TemplateDescriptor d{static_cast<std::uint32_t>(c.view.size()), c.view.data()};
        const auto start = Clock::now();
        const SdkResult r = ExtractView(context, frame.data(), frame.size(), &d);
        extractionTime += Clock::now() - start;
        c.hasView = r == kSdkOk;
        if (c.hasView) {
            const int m = ViewMinutiaCount(TemplateView(c.view.data(), 0));
            minMinutiae = std::min(minMinutiae, m);
            maxMinutiae = std::max(maxMinutiae, m);
            sumMinutiae += m;
        } else {
            ++noView;
        }
        captures.push_back(std::move(c));
    }

    long matches = 0;
    Clock::duration matchTime{};
    // Score of probe against stored, as the fingerprint engine's match computes it.
    auto score = [&](Capture& probe, Capture& stored) {
        if (!probe.hasView || !stored.hasView) return 0;
        const auto start = Clock::now();
        TemplateDescriptor p{static_cast<std::uint32_t>(probe.view.size()), probe.view.data()};
        TemplateDescriptor s{static_cast<std::uint32_t>(stored.view.size()), stored.view.data()};
        int value = 0;
        if (LoadCandidateTemplate(context, &p) == kSdkOk) {
            CandidateItem item{};
            item.descriptor = &s;
            CandidateList list{1, &item};
            ResultEntry entry{};
            ResultList results{1, &entry};
            std::uint32_t count = 0;
            if (IdentifyAgainstCandidates(context, &list, &count, &results, 0) == kSdkOk && count == 1)
                value = entry.value;
        }
        matchTime += Clock::now() - start;
        ++matches;
        return value;
    };

    // The probe is the view the identification moves onto the stored one, so the order of a
    // pair matters a little; the earlier-as-probe figures are shown beside the protocol's.
    std::vector<int> genuine, impostorFvc, impostorAll, genuineReversed, impostorReversed;
    for (std::size_t i = 0; i < captures.size(); ++i) {
        for (std::size_t j = i + 1; j < captures.size(); ++j) {
            Capture& earlier = captures[i];
            Capture& later = captures[j];
            const int s = score(later, earlier);
            const int reversed = score(earlier, later);
            if (earlier.finger == later.finger) {
                genuine.push_back(s);
                genuineReversed.push_back(reversed);
            } else {
                impostorAll.push_back(s);
                impostorReversed.push_back(reversed);
                if (earlier.impression == 1 && later.impression == 1) impostorFvc.push_back(s);
            }
        }
    }

    const std::vector<double> g = support::asScores(genuine), fvcImpostor = support::asScores(impostorFvc),
                              allImpostor = support::asScores(impostorAll),
                              gReversed = support::asScores(genuineReversed),
                              allReversed = support::asScores(impostorReversed);
    const support::ScoreStats fvcStats = support::scoreStats(g, fvcImpostor);
    const support::ScoreStats allStats = support::scoreStats(g, allImpostor);
    const support::ScoreStats reversedStats = support::scoreStats(gReversed, allReversed);
    const support::ErrorRates& all = allStats.rates;
    const int views = static_cast<int>(captures.size()) - noView;
    const double msPerExtraction =
        std::chrono::duration<double, std::milli>(extractionTime).count() / (captures.size() - unreadable);
    const double seconds = std::chrono::duration<double>(matchTime).count();

    std::printf("fp_eval %s\n", folder.c_str());
    std::printf("  captures %zu, views %d (minutiae %d..%d, mean %.1f), no view %d\n", captures.size(), views,
                views ? minMinutiae : 0, maxMinutiae, views ? sumMinutiae / views : 0.0, noView);
    std::printf("  genuine pairs %zu: mean score %.0f\n", genuine.size(), allStats.genuine.mean);
    std::printf("  %-28s %6s %8s %8s %8s %8s %10s\n", "impostor set", "pairs", "EER", "FMR100", "FMR1000", "ZeroFMR",
                "max score");
    auto row = [](const char* label, const support::ScoreStats& st) {
        const support::ErrorRates& r = st.rates;
        std::printf("  %-28s %6zu %7.2f%% %7.2f%% %7.2f%% %7.2f%% %10d", label, st.impostor.count, 100 * r.eer,
                    100 * r.fmr100, 100 * r.fmr1000, 100 * r.zeroFmr, static_cast<int>(st.impostor.max));
    };
    row("first impressions (FVC)", fvcStats);
    std::printf("\n");
    row("all of different fingers", allStats);
    std::printf("\n");
    row("  earlier impression as probe", reversedStats);
    std::printf("   (genuine mean %.0f)\n", reversedStats.genuine.mean);
    std::printf("  extraction %.2f ms per image, %.0f matches per second (one core)\n", msPerExtraction,
                seconds > 0 ? matches / seconds : 0.0);
    support::ScorePlots plots;
    plots.title = "fp_eval " + BaseName(folder) + ": fingerprint SDK, later impression as probe";
    plots.histograms.push_back({"all pairs of different fingers", g, allImpostor});
    plots.detCurves.push_back({"all pairs of different fingers", g, allImpostor});
    plots.detCurves.push_back({"first impressions (FVC)", g, fvcImpostor});
    if (support::writeScorePlots(svgPath, plots))
        std::printf("  plots: %s (score histogram, DET curves)\n", svgPath.c_str());
    else
        std::fprintf(stderr, "fp_eval: cannot write %s\n", svgPath.c_str());
    std::printf("EER: %.2f%%\n", 100 * all.eer);
    std::printf("FMR100: %.2f%%\n", 100 * all.fmr100);
    std::printf("NOVIEW: %d\n", noView);

    FreeMatcherContext(context);
    return 0;
}
