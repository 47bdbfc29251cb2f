// Statistics of a verification run: genuine scores (pairs of one finger) against impostor
// scores (pairs of different fingers), for the evaluation tools. Not part of any deliverable.
//
// Conventions:
// - A higher score means more alike. At threshold t a pair is accepted when its score >= t.
// - FMR(t) is the share of impostor scores >= t, FNMR(t) the share of genuine scores < t.
//   Rates are fractions in [0, 1].
// - The operating points are the thresholds at every distinct score of either set, ascending,
//   and one above the highest score (+infinity: nothing accepted). Any other threshold gives
//   the rates of the next operating point, so these are all the rates there are. (An engine
//   that accepts score > t instead sees the same points, shifted by one score.)
// - EER is read as FVC reads it, without interpolation: t1 is the highest operating point with
//   FNMR <= FMR, t2 the lowest with FNMR >= FMR; of the two the one with the smaller
//   FMR + FNMR is taken (t1 when equal), and the EER is the mean of its FMR and FNMR.
// - FMR100, FMR1000, ZeroFMR: the lowest FNMR over the operating points with FMR <= 1 %,
//   FMR <= 0.1 %, FMR = 0. The last operating point has FMR = 0, so each exists.
// - With an empty genuine or impostor set there are no rates: `defined` is false, the rates
//   are NaN and there are no operating points.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace support {

struct ScoreSummary {
    std::size_t count = 0;
    double mean = 0;  // 0 for an empty set, as are min and max
    double min = 0;
    double max = 0;
};

struct OperatingPoint {
    double threshold = 0;  // accepted: score >= threshold
    double fmr = 0;
    double fnmr = 0;
};

struct ErrorRates {
    bool defined = false;
    double eer;
    double eerThreshold;  // the operating point the EER was read at
    double fmr100;
    double fmr1000;
    double zeroFmr;
};

struct ScoreStats {
    ScoreSummary genuine;
    ScoreSummary impostor;
    ErrorRates rates{};
    std::vector<OperatingPoint> points;  // ascending threshold: FMR falls, FNMR rises (the DET curve)
};

ScoreSummary summarise(std::span<const double> scores);
ScoreStats scoreStats(std::span<const double> genuine, std::span<const double> impostor);

// Scores of any arithmetic type as doubles (exact for float and int scores).
template <class T>
std::vector<double> asScores(const std::vector<T>& scores) {
    return std::vector<double>(scores.begin(), scores.end());
}

}  // namespace support
