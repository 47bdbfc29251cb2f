// Score plots of a verification run as one SVG picture, for the evaluation tools: a histogram
// of genuine and impostor scores per score set, with a log count axis (impostor pairs pile up
// in one bin and would flatten a linear one), then one DET plot, FNMR against FMR on log axes,
// with a curve and its EER, FMR100, FMR1000 and ZeroFMR per score set. Rates follow
// score_stats.h. Not part of any deliverable.
#pragma once

#include <string>
#include <vector>

namespace support {

struct ScoreSet {
    std::string label;
    std::vector<double> genuine;
    std::vector<double> impostor;
};

struct ScorePlots {
    std::string title;
    double scoreLow = 0;  // histogram range; scores outside fall into the end bins
    double scoreHigh = 1000;
    double binWidth = 20;
    std::vector<ScoreSet> histograms;  // one histogram each
    std::vector<ScoreSet> detCurves;   // one curve each, all in one DET plot
};

std::string scorePlotsSvg(const ScorePlots& plots);
// False when the file cannot be written (a missing folder is not created).
bool writeScorePlots(const std::string& path, const ScorePlots& plots);

}  // namespace support
