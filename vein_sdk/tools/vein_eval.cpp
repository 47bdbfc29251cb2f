// vein_eval FOLDER [--svg FILE]: accuracy and speed of the vein template step and matcher on a
// folder of captures named F_NN.pgm (F names the finger). Templates are built as ordinal 100
// builds them into zero-filled buffers; every pair is matched as ordinal 102 matches it. Rates as
// support/score_stats.h defines them; the SVG (by default vein_eval_<folder>.svg) holds the score
// histogram and the DET curve.
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "support/score_plots.h"
#include "support/score_stats.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_matcher.h"
#include "vein_sdk/vein_template.h"

namespace {

using Clock = std::chrono::steady_clock;
using Template = std::array<std::uint8_t, solmirra::kTemplateBytes>;

// One capture: the file stem, its finger label and its template. The template is value-initialized
// to zeros before the template step fills it.
struct Capture {
    std::string name;
    std::string finger;
    Template tmpl{};
};

// Strips trailing slashes or backslashes before taking the last path component, so data/set1/
// gives set1. A path made only of separators gives an empty name.
std::string baseName(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printDistribution(const char* label, const support::ScoreSummary& s) {
    std::printf("%-9s pairs %5zu  mean %7.1f  min %5.0f  max %5.0f\n", label, s.count, s.mean, s.min, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    // Accepts only FOLDER or FOLDER --svg FILE; anything else prints the usage and exits with 2.
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--svg") == 0)) {
        std::fprintf(stderr, "usage: vein_eval FOLDER [--svg FILE]   (captures named F_NN.pgm, 200 x 400)\n");
        return 2;
    }
    const std::string svgPath = argc == 4 ? argv[3] : "vein_eval_" + baseName(argv[1]) + ".svg";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overload reports a missing or unreadable folder through ec instead of
    // throwing. Only .pgm files whose stem holds an underscore are kept, because the finger label
    // is cut at it.
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
        const auto& p = entry.path();
        if (p.extension() == ".pgm" && p.stem().string().find('_') != std::string::npos) files.push_back(p);
    }
    if (ec || files.empty()) {
        std::fprintf(stderr, "vein_eval: no F_NN.pgm captures in %s\n", argv[1]);
        return 1;
    }
    // Directory order is unspecified; sorting fixes the capture order, and so the pair order and
    // the output.
    std::sort(files.begin(), files.end());
    // One core, as the shipped library runs inside the caller's thread.
    cv::setNumThreads(0);

    std::vector<Capture> captures;
    double buildSeconds = 0.0;
    for (const auto& path : files) {
        support::GreyFrame frame;
        if (!support::readPgm(path.string(), frame)) {
            std::fprintf(stderr, "vein_eval: cannot read %s\n", path.string().c_str());
            return 1;
        }
        Capture c;
        c.name = path.stem().string();
        // The label is the stem up to the first underscore, so every file sharing that prefix
        // counts as the same finger.
        c.finger = c.name.substr(0, c.name.find('_'));
        // Times only the template step, not the file read.
        auto start = Clock::now();
        std::int32_t result =
            solmirra::createVeinTemplate(frame.pixels.data(), frame.height, frame.width, c.tmpl.data());
        buildSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // Any non-zero result ends the whole run with exit code 1.
        if (result != 0) {
            std::fprintf(stderr, "vein_eval: %s: template step failed with %d\n", c.name.c_str(), result);
            return 1;
        }
        captures.push_back(c);
    }

    std::vector<float> genuine, impostor;
    // Keyed by the score divided by 50 and truncated: 0-49 is bin 0, and 1000 lands in bin 20 with
    // anything up to 1049. The map keeps the bins sorted for printing.
    std::map<int, std::array<int, 2>> histogram;  // bin of 50 -> {genuine, impostor}
    int asymmetric = 0, selfMisses = 0;
    auto start = Clock::now();
    long matches = 0;
    // Each capture is matched against itself once, and every unordered pair in both orders. Result
    // codes are ignored, and a score stays 0 if a call leaves it unset. matches counts every call
    // for the speed figure.
    for (std::size_t i = 0; i < captures.size(); ++i) {
        float self = 0.0f;
        solmirra::compareVeinTemplates(captures[i].tmpl.data(), captures[i].tmpl.data(), &self);
        ++matches;
        if (self != 1000.0f) ++selfMisses;
        for (std::size_t j = i + 1; j < captures.size(); ++j) {
            float ab = 0.0f, ba = 0.0f;
            solmirra::compareVeinTemplates(captures[i].tmpl.data(), captures[j].tmpl.data(), &ab);
            solmirra::compareVeinTemplates(captures[j].tmpl.data(), captures[i].tmpl.data(), &ba);
            matches += 2;
            // Only the first-order score enters the rates and histogram; the reverse order serves
            // only to count asymmetric pairs.
            if (ab != ba) ++asymmetric;
            bool same = captures[i].finger == captures[j].finger;
            (same ? genuine : impostor).push_back(ab);
            histogram[static_cast<int>(ab) / 50][same ? 0 : 1]++;
        }
    }
    double matchSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The rates need both kinds of score; for example, a folder with one finger gives no impostor
    // pairs.
    if (genuine.empty() || impostor.empty()) {
        std::fprintf(stderr, "vein_eval: need at least two fingers with two captures each\n");
        return 1;
    }

    // Counts distinct finger labels through a map.
    std::printf("captures %zu, fingers %zu\n", captures.size(), [&] {
        std::map<std::string, int> f;
        for (auto& c : captures) f[c.finger]++;
        return f.size();
    }());
    std::printf("\nscore bin   genuine  impostor\n");
    for (const auto& [bin, counts] : histogram)
        std::printf("%4d-%-4d  %8d  %8d\n", bin * 50, bin * 50 + 49, counts[0], counts[1]);
    std::printf("\n");
    const std::vector<double> g = support::asScores(genuine), im = support::asScores(impostor);
    const support::ScoreStats stats = support::scoreStats(g, im);
    printDistribution("genuine", stats.genuine);
    printDistribution("impostor", stats.impostor);
    std::printf("self-matches not scoring 1000: %d, pairs scoring differently by order: %d\n", selfMisses, asymmetric);
    std::printf("\nms per template: %.2f\n", 1000.0 * buildSeconds / static_cast<double>(captures.size()));
    // The count includes the self-matches and both orders of each pair, all timed together.
    std::printf("matches per second (one core): %.0f\n", static_cast<double>(matches) / matchSeconds);
    std::printf("ZeroFMR: %.2f%%\n", 100.0 * stats.rates.zeroFmr);
    std::printf("EER: %.2f%%\n", 100.0 * stats.rates.eer);
    std::printf("FMR100: %.2f%%\n", 100.0 * stats.rates.fmr100);
    support::ScorePlots plots;
    plots.title = "vein_eval " + baseName(argv[1]) + ": vein template step and matcher";
    plots.histograms.push_back({"all pairs", g, im});
    plots.detCurves.push_back({"all pairs", g, im});
    // All text results are printed before the plots are written; a failed write still exits with
    // 1.
    if (support::writeScorePlots(svgPath, plots)) {
        std::printf("plots: %s (score histogram, DET curve)\n", svgPath.c_str());
    } else {
        std::fprintf(stderr, "vein_eval: cannot write %s\n", svgPath.c_str());
        return 1;
    }
    return 0;
}
