/*
 * Turns two score lists into summaries, operating points and error rates. scoreStats sorts copies
 * of both lists and takes every distinct score plus +infinity as a threshold. At each threshold it
 * counts false matches and false non-matches with binary searches and derives the rates from those
 * integer counts. The EER and the FMR-limited rates are chosen by comparing counts scaled to a
 * common denominator, so no rounding of a rate decides a case.
 */
#include "support/score_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace support {

namespace {

// Counts at one operating point; decisions are taken on counts so that no rounding of a
// rate moves a point across a limit.
struct Counts {
    double threshold;
    std::uint64_t falseMatches;     // impostor scores >= threshold
    std::uint64_t falseNonMatches;  // genuine scores < threshold
};

}  // namespace

// Empty input gives count 0 and zeros elsewhere; otherwise the mean is the plain sum divided by
// the count.
ScoreSummary summarise(std::span<const double> scores) {
    ScoreSummary s;
    s.count = scores.size();
    if (scores.empty()) return s;
    double sum = 0;
    for (double v : scores) sum += v;
    s.mean = sum / static_cast<double>(scores.size());
    const auto [lo, hi] = std::minmax_element(scores.begin(), scores.end());
    s.min = *lo;
    s.max = *hi;
    return s;
}

ScoreStats scoreStats(std::span<const double> genuine, std::span<const double> impostor) {
    ScoreStats stats;
    stats.genuine = summarise(genuine);
    stats.impostor = summarise(impostor);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    stats.rates = {false, kNaN, kNaN, kNaN, kNaN, kNaN};
    // The operating points stay empty as well.
    if (genuine.empty() || impostor.empty()) return stats;

    std::vector<double> g(genuine.begin(), genuine.end());
    std::vector<double> im(impostor.begin(), impostor.end());
    std::sort(g.begin(), g.end());
    std::sort(im.begin(), im.end());
    std::vector<double> thresholds(g);
    thresholds.insert(thresholds.end(), im.begin(), im.end());
    std::sort(thresholds.begin(), thresholds.end());
    // Duplicates are removed, so each threshold, and each operating point, appears once.
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    thresholds.push_back(std::numeric_limits<double>::infinity());

    const std::uint64_t G = g.size(), I = im.size();
    std::vector<Counts> counts;
    counts.reserve(thresholds.size());
    for (double t : thresholds) {
        // lower_bound finds the first score >= t, so it counts the genuine scores below t, and the
        // rest of im are the impostor scores at or above t. Example: genuine {3, 5} and impostor
        // {1, 3} give thresholds 1, 3, 5, +inf with (false matches, false non-matches) of (2, 0),
        // (1, 0), (0, 1), (0, 2).
        const auto below = static_cast<std::uint64_t>(std::lower_bound(g.begin(), g.end(), t) - g.begin());
        const auto notBelow = static_cast<std::uint64_t>(im.end() - std::lower_bound(im.begin(), im.end(), t));
        counts.push_back({t, notBelow, below});
    }

    auto fmr = [I](const Counts& c) { return static_cast<double>(c.falseMatches) / static_cast<double>(I); };
    auto fnmr = [G](const Counts& c) { return static_cast<double>(c.falseNonMatches) / static_cast<double>(G); };
    // FNMR <= FMR, FNMR >= FMR and the error sums compared exactly, on a common denominator.
    auto fnmrScaled = [I](const Counts& c) { return c.falseNonMatches * I; };
    auto fmrScaled = [G](const Counts& c) { return c.falseMatches * G; };

    stats.points.reserve(counts.size());
    for (const Counts& c : counts) stats.points.push_back({c.threshold, fmr(c), fnmr(c)});

    // The first point accepts everything (FNMR 0) and the last nothing (FMR 0), so both exist.
    std::size_t t1 = 0, t2 = counts.size() - 1;
    // In the example t1 = 1 (threshold 3: FNMR 0 <= FMR 0.5) and t2 = 2 (threshold 5: FNMR 0.5 >=
    // FMR 0).
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (fnmrScaled(counts[k]) <= fmrScaled(counts[k])) t1 = k;
    // Walking downward, the last assignment is the lowest qualifying index.
    for (std::size_t k = counts.size(); k-- > 0;)
        if (fnmrScaled(counts[k]) >= fmrScaled(counts[k])) t2 = k;
    const Counts& a = counts[t1];
    const Counts& b = counts[t2];
    // Each sum is the error sum times G * I, so comparing them is exact. In the example both sums
    // are 2, so t1 wins and the EER is (0.5 + 0) / 2 = 0.25 at threshold 3.
    const Counts& at = fnmrScaled(a) + fmrScaled(a) <= fnmrScaled(b) + fmrScaled(b) ? a : b;

    ErrorRates& r = stats.rates;
    r.defined = true;
    r.eer = (fmr(at) + fnmr(at)) / 2;
    r.eerThreshold = at.threshold;
    // FMR <= 1 / divisor, as falseMatches * divisor <= I.
    auto lowestFnmr = [&](std::uint64_t divisor) {
        double best = 1.0;
        for (const Counts& c : counts)
            if (divisor == 0 ? c.falseMatches == 0 : c.falseMatches * divisor <= I) best = std::min(best, fnmr(c));
        return best;
    };
    r.fmr100 = lowestFnmr(100);
    r.fmr1000 = lowestFnmr(1000);
    r.zeroFmr = lowestFnmr(0);
    return stats;
}

}  // namespace support
