// fp_eval FOLDER [--svg FILE]: accuracy and speed of the fingerprint SDK on an FVC-style folder
// of captures F_I.pgm (finger F = 101..110, impression I = 1..8).
//
// Each capture is fed as the scanner's frame, extracted with ExtractView, and every pair is
// scored with IdentifyAgainstCandidates on a one-item list in a default context (score
// threshold 0, so every score comes back; an empty result counts as 0), the later capture
// being the probe. Genuine pairs: every two impressions of a finger. Impostor pairs: the
// first impressions of every two fingers (the FVC protocol) and, separately, all pairs of
// impressions of different fingers. The last lines, over the latter set, are for scripts:
// "EER: <percent>%", "FMR100: <percent>%", "NOVIEW: <count>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/identification.h"
#include "engine_adapter/fingerprint_sdk/tools/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace {

using namespace fpsdk;
using Clock = std::chrono::steady_clock;

struct Capture {
    int finger = 0;
    int impression = 0;
    bool hasView = false;
    std::vector<std::uint8_t> view;  // single-view template
};

struct ErrorRates {
    double eer = 0;
    double fmr100 = 0;
    double fmr1000 = 0;
    double zeroFmr = 0;
};

// False non-match and false match rates with threshold t: a pair matches when score >= t.
struct RateCurve {
    std::vector<double> fnmr;
    std::vector<double> fmr;
};

RateCurve Curve(const std::vector<int>& genuine, const std::vector<int>& impostor) {
    RateCurve c;
    for (int t = 0; t <= 1001; ++t) {
        const auto below = std::count_if(genuine.begin(), genuine.end(), [t](int s) { return s < t; });
        const auto above = std::count_if(impostor.begin(), impostor.end(), [t](int s) { return s >= t; });
        c.fnmr.push_back(genuine.empty() ? 0 : 100.0 * below / genuine.size());
        c.fmr.push_back(impostor.empty() ? 0 : 100.0 * above / impostor.size());
    }
    return c;
}

ErrorRates Rates(const std::vector<int>& genuine, const std::vector<int>& impostor) {
    const RateCurve c = Curve(genuine, impostor);
    const int n = static_cast<int>(c.fmr.size());
    // EER where the curves cross (FVC: the nearer of the last t with FNMR <= FMR and the first
    // t with FNMR >= FMR).
    int t1 = 0, t2 = n - 1;
    for (int t = 0; t < n; ++t)
        if (c.fnmr[t] <= c.fmr[t]) t1 = t;
    for (int t = n - 1; t >= 0; --t)
        if (c.fnmr[t] >= c.fmr[t]) t2 = t;
    const double s1 = c.fnmr[t1] + c.fmr[t1];
    const double s2 = c.fnmr[t2] + c.fmr[t2];
    ErrorRates r;
    r.eer = (s1 <= s2 ? s1 : s2) / 2;
    auto lowestFnmr = [&](double fmrLimit) {
        double best = 100;
        for (int t = 0; t < n; ++t)
            if (c.fmr[t] <= fmrLimit) best = std::min(best, c.fnmr[t]);
        return best;
    };
    r.fmr100 = lowestFnmr(1.0);
    r.fmr1000 = lowestFnmr(0.1);
    r.zeroFmr = lowestFnmr(0.0);
    return r;
}

double Mean(const std::vector<int>& v) {
    double sum = 0;
    for (int s : v) sum += s;
    return v.empty() ? 0 : sum / v.size();
}

int Max(const std::vector<int>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Genuine and impostor score histograms (bins of 20) as one SVG picture.
bool WriteHistogramSvg(const std::string& path, const std::string& title,
                       const std::vector<int>& genuine, const std::vector<int>& impostor) {
    constexpr int kBins = 50;
    auto histogram = [](const std::vector<int>& scores) {
        std::vector<double> h(kBins, 0);
        for (int s : scores) h[std::min(kBins - 1, std::max(0, s) / 20)] += 1;
        for (double& v : h) v = scores.empty() ? 0 : v / scores.size();
        return h;
    };
    const auto g = histogram(genuine);
    const auto im = histogram(impostor);
    double top = 0.01;
    for (int i = 0; i < kBins; ++i) top = std::max({top, g[i], im[i]});
    constexpr int kLeft = 60, kWidth = 800, kHeight = 300, kTop = 40;
    std::ofstream out(path);
    if (!out) return false;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kLeft + kWidth + 20 << "\" height=\""
        << kTop + kHeight + 50 << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out << "<text x=\"" << kLeft << "\" y=\"20\" font-size=\"14\">" << title
        << ": share of pairs per score bin of 20 (green genuine, red impostor)</text>\n";
    const double barWidth = static_cast<double>(kWidth) / kBins;
    auto bars = [&](const std::vector<double>& h, const char* colour, double offset) {
        for (int i = 0; i < kBins; ++i) {
            const double height = h[i] / top * kHeight;
            out << "<rect x=\"" << kLeft + i * barWidth + offset << "\" y=\"" << kTop + kHeight - height
                << "\" width=\"" << barWidth / 2 << "\" height=\"" << height << "\" fill=\"" << colour
                << "\"/>\n";
        }
    };
    bars(g, "#2a9d45", 0);
    bars(im, "#d1362f", barWidth / 2);
    out << "<line x1=\"" << kLeft << "\" y1=\"" << kTop + kHeight << "\" x2=\"" << kLeft + kWidth << "\" y2=\""
        << kTop + kHeight << "\" stroke=\"black\"/>\n";
    for (int s = 0; s <= 1000; s += 100)
        out << "<text x=\"" << kLeft + s * kWidth / 1000 - 10 << "\" y=\"" << kTop + kHeight + 18 << "\">" << s
            << "</text>\n";
    out << "<text x=\"" << kLeft + kWidth / 2 - 20 << "\" y=\"" << kTop + kHeight + 40 << "\">score</text>\n";
    out << "<text x=\"5\" y=\"" << kTop + 10 << "\">" << static_cast<int>(top * 100 + 0.5) << " %</text>\n";
    out << "</svg>\n";
    return static_cast<bool>(out);
}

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

    const ErrorRates fvc = Rates(genuine, impostorFvc);
    const ErrorRates all = Rates(genuine, impostorAll);
    const ErrorRates reversed = Rates(genuineReversed, impostorReversed);
    const int views = static_cast<int>(captures.size()) - noView;
    const double msPerExtraction =
        std::chrono::duration<double, std::milli>(extractionTime).count() / (captures.size() - unreadable);
    const double seconds = std::chrono::duration<double>(matchTime).count();

    std::printf("fp_eval %s\n", folder.c_str());
    std::printf("  captures %zu, views %d (minutiae %d..%d, mean %.1f), no view %d\n", captures.size(), views,
                views ? minMinutiae : 0, maxMinutiae, views ? sumMinutiae / views : 0.0, noView);
    std::printf("  genuine pairs %zu: mean score %.0f\n", genuine.size(), Mean(genuine));
    std::printf("  %-28s %6s %8s %8s %8s %8s %10s\n", "impostor set", "pairs", "EER", "FMR100", "FMR1000",
                "ZeroFMR", "max score");
    std::printf("  %-28s %6zu %7.2f%% %7.2f%% %7.2f%% %7.2f%% %10d\n", "first impressions (FVC)",
                impostorFvc.size(), fvc.eer, fvc.fmr100, fvc.fmr1000, fvc.zeroFmr, Max(impostorFvc));
    std::printf("  %-28s %6zu %7.2f%% %7.2f%% %7.2f%% %7.2f%% %10d\n", "all of different fingers",
                impostorAll.size(), all.eer, all.fmr100, all.fmr1000, all.zeroFmr, Max(impostorAll));
    std::printf("  %-28s %6zu %7.2f%% %7.2f%% %7.2f%% %7.2f%% %10d   (genuine mean %.0f)\n",
                "  earlier impression as probe", impostorReversed.size(), reversed.eer, reversed.fmr100,
                reversed.fmr1000, reversed.zeroFmr, Max(impostorReversed), Mean(genuineReversed));
    std::printf("  extraction %.2f ms per image, %.0f matches per second (one core)\n", msPerExtraction,
                seconds > 0 ? matches / seconds : 0.0);
    if (WriteHistogramSvg(svgPath, BaseName(folder), genuine, impostorAll))
        std::printf("  histograms: %s\n", svgPath.c_str());
    else
        std::fprintf(stderr, "fp_eval: cannot write %s\n", svgPath.c_str());
    std::printf("EER: %.2f%%\n", all.eer);
    std::printf("FMR100: %.2f%%\n", all.fmr100);
    std::printf("NOVIEW: %d\n", noView);

    FreeMatcherContext(context);
    return 0;
}
