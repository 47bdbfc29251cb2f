// vein_eval FOLDER: accuracy and speed of the vein template step and matcher on a folder of
// captures named F_NN.pgm (F names the finger). Templates are built as ordinal 100 builds them
// into zero-filled buffers; every pair is matched as ordinal 102 matches it.
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_matcher.h"
#include "vein_sdk/vein_template.h"

namespace {

using Clock = std::chrono::steady_clock;
using Template = std::array<std::uint8_t, solmirra::kTemplateBytes>;

struct Capture {
    std::string name;
    std::string finger;
    Template tmpl{};
};

struct Rates {
    double fmr;   // impostor scores above the threshold
    double fnmr;  // genuine scores at or below it
};

// The engine accepts a match when the score is greater than its threshold.
Rates ratesAt(double threshold, const std::vector<float>& genuine, const std::vector<float>& impostor) {
    auto above = [threshold](float s) { return s > threshold; };
    double accepted = static_cast<double>(std::count_if(impostor.begin(), impostor.end(), above));
    double rejected = static_cast<double>(genuine.size()) -
                      static_cast<double>(std::count_if(genuine.begin(), genuine.end(), above));
    return {accepted / static_cast<double>(impostor.size()), rejected / static_cast<double>(genuine.size())};
}

void printDistribution(const char* label, const std::vector<float>& scores) {
    double sum = 0.0;
    for (float s : scores) sum += s;
    auto [lo, hi] = std::minmax_element(scores.begin(), scores.end());
    std::printf("%-9s pairs %5zu  mean %7.1f  min %5.0f  max %5.0f\n", label, scores.size(),
                sum / static_cast<double>(scores.size()), *lo, *hi);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vein_eval FOLDER   (captures named F_NN.pgm, 200 x 400)\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
        const auto& p = entry.path();
        if (p.extension() == ".pgm" && p.stem().string().find('_') != std::string::npos) files.push_back(p);
    }
    if (ec || files.empty()) {
        std::fprintf(stderr, "vein_eval: no F_NN.pgm captures in %s\n", argv[1]);
        return 1;
    }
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
        c.finger = c.name.substr(0, c.name.find('_'));
        auto start = Clock::now();
        std::int32_t result = solmirra::createVeinTemplate(frame.pixels.data(), frame.height, frame.width,
                                                           c.tmpl.data());
        buildSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (result != 0) {
            std::fprintf(stderr, "vein_eval: %s: template step failed with %d\n", c.name.c_str(), result);
            return 1;
        }
        captures.push_back(c);
    }

    std::vector<float> genuine, impostor;
    std::map<int, std::array<int, 2>> histogram;  // bin of 50 -> {genuine, impostor}
    int asymmetric = 0, selfMisses = 0;
    auto start = Clock::now();
    long matches = 0;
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
            if (ab != ba) ++asymmetric;
            bool same = captures[i].finger == captures[j].finger;
            (same ? genuine : impostor).push_back(ab);
            histogram[static_cast<int>(ab) / 50][same ? 0 : 1]++;
        }
    }
    double matchSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (genuine.empty() || impostor.empty()) {
        std::fprintf(stderr, "vein_eval: need at least two fingers with two captures each\n");
        return 1;
    }

    std::printf("captures %zu, fingers %zu\n", captures.size(),
                [&] { std::map<std::string, int> f; for (auto& c : captures) f[c.finger]++; return f.size(); }());
    std::printf("\nscore bin   genuine  impostor\n");
    for (const auto& [bin, counts] : histogram)
        std::printf("%4d-%-4d  %8d  %8d\n", bin * 50, bin * 50 + 49, counts[0], counts[1]);
    std::printf("\n");
    printDistribution("genuine", genuine);
    printDistribution("impostor", impostor);
    std::printf("self-matches not scoring 1000: %d, pairs scoring differently by order: %d\n", selfMisses,
                asymmetric);

    // Thresholds: just below every score that occurs, and above the highest.
    std::vector<double> thresholds = {-1.0};
    for (float s : genuine) thresholds.push_back(s);
    for (float s : impostor) thresholds.push_back(s);
    std::sort(thresholds.begin(), thresholds.end());
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    double eer = 1.0, bestGap = 2.0, fmr100 = 1.0, zeroFmr = 1.0;
    for (double t : thresholds) {
        Rates r = ratesAt(t, genuine, impostor);
        double gap = std::abs(r.fmr - r.fnmr);
        if (gap < bestGap) {
            bestGap = gap;
            eer = (r.fmr + r.fnmr) / 2.0;
        }
        if (r.fmr <= 0.01) fmr100 = std::min(fmr100, r.fnmr);
        if (r.fmr == 0.0) zeroFmr = std::min(zeroFmr, r.fnmr);
    }

    std::printf("\nms per template: %.2f\n", 1000.0 * buildSeconds / static_cast<double>(captures.size()));
    std::printf("matches per second (one core): %.0f\n", static_cast<double>(matches) / matchSeconds);
    std::printf("ZeroFMR: %.2f%%\n", 100.0 * zeroFmr);
    std::printf("EER: %.2f%%\n", 100.0 * eer);
    std::printf("FMR100: %.2f%%\n", 100.0 * fmr100);
    return 0;
}
