/*
 * Builds one SVG document as text. scorePlotsSvg stacks a 310-pixel histogram panel per entry of
 * histograms below the title, then one 530-pixel DET panel when detCurves is not empty, and
 * writeScorePlots saves that text. All drawing goes through one Svg, whose ostringstream collects
 * the elements in drawing order, so later elements paint over earlier ones. The DET panel calls
 * scoreStats per set and draws its operating points through curvePath.
 */
#include "support/score_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/score_stats.h"

namespace support {

namespace {

// Picture width; plots start kLeft pixels in, leaving room for axis labels, and kLeft + kPlotWidth
// = 860 leaves 40 pixels on the right.
constexpr int kWidth = 900;
constexpr int kLeft = 80;
constexpr int kPlotWidth = 780;
constexpr int kHistogramHeight = 220;
// Vertical space per histogram: the title row, the 220-pixel plot starting 30 pixels down, then
// the score tick labels and axis title below it.
constexpr int kHistogramPanel = 310;
// The DET plot is square, kDetSide pixels on each axis; kDetPanel adds its header and axis labels.
constexpr int kDetSide = 440;
constexpr int kDetPanel = 530;
constexpr const char* kGenuineColour = "#2a9d45";
constexpr const char* kImpostorColour = "#d1362f";
// Curve colours repeat after the fourth score set.
constexpr const char* kCurveColours[] = {"#1f5fbf", "#e08a00", "#7b3fa0", "#2a9d9d"};

// Escapes the four characters that would break SVG text or a double-quoted attribute; titles and
// labels pass through here via Svg::text.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One decimal by default, which is what pixel coordinates are printed with.
std::string fixed(double v, int decimals = 1) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// A rate in [0, 1] as a percentage with two decimals, e.g. 0.0125 gives "1.25 %".
std::string percent(double rate) { return fixed(100.0 * rate, 2) + " %"; }

// 10^k as a percentage label: 0.01, 0.1, 1, 10, 100.
std::string decadeLabel(int k) {
    // %g drops trailing zeros: k = -4 gives "0.01 %" and k = 0 gives "100 %"; %% prints the
    // percent sign.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g %%", 100.0 * std::pow(10.0, k));
    return buffer;
}

// Appends SVG elements to out; callers also write raw elements to out for what these helpers lack,
// such as paths, circles and a rotated label.
class Svg {
public:
    std::ostringstream out;

    // The font-size attribute is written only when it differs from 12, the size the root svg
    // element sets.
    void text(double x, double y, const std::string& s, const char* anchor = "start", int size = 12) {
        out << "<text x=\"" << fixed(x) << "\" y=\"" << fixed(y) << "\" text-anchor=\"" << anchor << "\"";
        if (size != 12) out << " font-size=\"" << size << "\"";
        out << ">" << escaped(s) << "</text>\n";
    }
    // extra is pasted raw inside the element, so it must begin with a space, as the dash
    // attributes passed in do.
    void line(double x1, double y1, double x2, double y2, const char* stroke, const char* extra = "") {
        out << "<line x1=\"" << fixed(x1) << "\" y1=\"" << fixed(y1) << "\" x2=\"" << fixed(x2) << "\" y2=\""
            << fixed(y2) << "\" stroke=\"" << stroke << "\"" << extra << "/>\n";
    }
    void rect(double x, double y, double w, double h, const char* fill) {
        out << "<rect x=\"" << fixed(x) << "\" y=\"" << fixed(y) << "\" width=\"" << fixed(w) << "\" height=\""
            << fixed(h) << "\" fill=\"" << fill << "\"/>\n";
    }
};

// A tick step of 1, 2 or 5 times a power of ten giving at most about ten ticks.
double tickStep(double range) {
    // Example: range 1000 gives raw 100, decade 100 and step 100 (ten ticks); range 300 gives raw
    // 30 and decade 10, where 10 and 20 are too small, so the step is 50 (six ticks).
    const double raw = range / 10;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * decade >= raw) return m * decade;
    // Reached when raw lies between 5 and 10 times its decade, e.g. raw 70 gives 100.
    return 10 * decade;
}

// Draws one panel with its top edge at y = top: counts per bin, a log count axis, paired bars and
// the score axis.
void histogram(Svg& svg, const ScorePlots& plots, const ScoreSet& set, int top) {
    const double range = plots.scoreHigh - plots.scoreLow;
    // Example: range 1000 and bin width 20 give 50 bins; ceil rounds a partial last bin up to a
    // whole one.
    const int bins = std::max(1, static_cast<int>(std::ceil(range / plots.binWidth)));
    auto counts = [&](const std::vector<double>& scores) {
        std::vector<long> h(bins, 0);
        for (double s : scores) {
            const double bin = std::floor((s - plots.scoreLow) / plots.binWidth);
            // Clamping puts scores below scoreLow into bin 0 and scores at or above scoreHigh into
            // the last bin; scoreHigh itself would otherwise index one past the end.
            h[static_cast<std::size_t>(std::clamp(bin, 0.0, static_cast<double>(bins - 1)))]++;
        }
        return h;
    };
    const auto g = counts(set.genuine);
    const auto im = counts(set.impostor);
    // Starts at 1 so that the log10 below is never negative, also when both sets are empty.
    long most = 1;
    for (int i = 0; i < bins; ++i) most = std::max({most, g[i], im[i]});
    // Log count axis from 0.5, so that a bin of one pair still shows, to the decade above the fullest bin.
    const int decades = std::max(1, static_cast<int>(std::ceil(std::log10(static_cast<double>(most)))));
    const double low = std::log10(0.5);
    const int plotTop = top + 30, bottom = plotTop + kHistogramHeight;
    // Maps a count to a y pixel: 0.5 lands on bottom and 10^decades on plotTop; with 4 decades a
    // count of 1 stands about 15 pixels high (0.301 / 4.301 * 220).
    auto yOf = [&](double count) { return bottom - (std::log10(count) - low) / (decades - low) * kHistogramHeight; };
    svg.text(kLeft, top + 16, set.label + ": pairs per score bin of " + fixed(plots.binWidth, 0) + " (log scale)",
             "start", 13);
    // Gridlines and labels at each power of ten from 1 up to the top of the axis.
    for (int k = 0; k <= decades; ++k) {
        const double y = yOf(std::pow(10.0, k));
        svg.line(kLeft, y, kLeft + kPlotWidth, y, "#dddddd");
        svg.text(kLeft - 6, y + 4, fixed(std::pow(10.0, k), 0), "end");
    }
    const double barWidth = static_cast<double>(kPlotWidth) / bins;
    // Each bin is split in two: genuine in the left half, impostor offset into the right half.
    // Empty bins are skipped, since a count of 0 has no place on the log axis. Example: 50 bins
    // give bins of 15.6 pixels and bars of 7.8.
    auto bars = [&](const std::vector<long>& h, const char* colour, double offset) {
        for (int i = 0; i < bins; ++i) {
            if (h[i] == 0) continue;
            const double y = yOf(static_cast<double>(h[i]));
            svg.rect(kLeft + i * barWidth + offset, y, barWidth / 2, bottom - y, colour);
        }
    };
    bars(g, kGenuineColour, 0);
    bars(im, kImpostorColour, barWidth / 2);
    svg.line(kLeft, bottom, kLeft + kPlotWidth, bottom, "black");
    svg.line(kLeft, plotTop, kLeft, bottom, "black");
    const double step = tickStep(range);
    // Ticks start at the first multiple of step at or above scoreLow; the step / 1000 slack keeps
    // the tick at scoreHigh when repeated addition lands a hair above it.
    for (double s = std::ceil(plots.scoreLow / step) * step; s <= plots.scoreHigh + step / 1000; s += step) {
        const double x = kLeft + (s - plots.scoreLow) / range * kPlotWidth;
        svg.line(x, bottom, x, bottom + 4, "black");
        // Two decimals for steps below 1, so that ticks such as 0.05 are not rounded away.
        svg.text(x, bottom + 17, fixed(s, step < 1 ? 2 : 0), "middle");
    }
    svg.text(kLeft + kPlotWidth / 2.0, bottom + 35, "score", "middle");
    svg.text(18, plotTop + kHistogramHeight / 2.0, "pairs", "middle");
    // The legend sits in the top right corner, 190 pixels in from the plot's right edge.
    const double legendX = kLeft + kPlotWidth - 190;
    svg.rect(legendX, plotTop + 4, 12, 12, kGenuineColour);
    svg.text(legendX + 18, plotTop + 15, "genuine (" + std::to_string(set.genuine.size()) + " pairs)");
    svg.rect(legendX, plotTop + 22, 12, 12, kImpostorColour);
    svg.text(legendX + 18, plotTop + 33, "impostor (" + std::to_string(set.impostor.size()) + " pairs)");
}

// Between two operating points the reachable rates lie on the straight line joining them (a
// threshold drawn at random between the two), so the curve follows that line, cut where a rate
// falls below the axes, down to the points of rate 0 that the log axes cannot show.
template <class X, class Y>
std::string curvePath(const std::vector<OperatingPoint>& points, double smallest, X xOf, Y yOf) {
    // Path data made of M (move) and L (line) commands separated by spaces.
    std::ostringstream d;
    bool joined = false;  // the last segment was drawn to its end point
    // Each pair of neighbouring operating points is one segment, with u running from 0 at a to 1
    // at b.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const OperatingPoint& a = points[k];
        const OperatingPoint& b = points[k + 1];
        // Part of the segment with both rates >= smallest: each rate is linear in u.
        double u0 = 0, u1 = 1;
        // Narrows [u0, u1] to where a rate running linearly from `from` to `to` stays at or above
        // smallest. The division happens only when exactly one end is below, so to never equals
        // from there. Example: smallest 0.001 and an FMR running from 0.002 to 0 give u = 0.5, so
        // u1 = 0.5.
        auto keep = [&](double from, double to) {
            if (from >= smallest && to >= smallest) return;
            if (from < smallest && to < smallest) {
                // Both ends below: an empty interval, which the u0 > u1 test then drops.
                u0 = 1;
                u1 = 0;
                return;
            }
            const double u = (smallest - from) / (to - from);
            if (from < smallest)
                u0 = std::max(u0, u);
            else
                u1 = std::min(u1, u);
        };
        keep(a.fmr, b.fmr);
        keep(a.fnmr, b.fnmr);
        // Nothing of this segment is visible, so the next visible part must start with a move.
        if (u0 > u1) {
            joined = false;
            continue;
        }
        auto at = [&](double u) {
            // The clamp keeps rounding at a cut point from dipping just below smallest, off the
            // axes.
            const double fmr = std::max(smallest, a.fmr + (b.fmr - a.fmr) * u);
            const double fnmr = std::max(smallest, a.fnmr + (b.fnmr - a.fnmr) * u);
            return std::pair{xOf(fmr), yOf(fnmr)};
        };
        const auto [x0, y0] = at(u0);
        const auto [x1, y1] = at(u1);
        // A long segment bends on log axes; a short one is drawn straight.
        const int steps = std::hypot(x1 - x0, y1 - y0) > 6 ? 32 : 1;
        // A new subpath starts at the first drawn segment, after a gap, or where this segment's
        // start was cut off; otherwise the line continues from the previous end point, which is
        // this segment's start.
        if (!joined || u0 > 0) d << (d.tellp() > 0 ? " " : "") << "M" << fixed(x0) << "," << fixed(y0);
        for (int i = 1; i <= steps; ++i) {
            const auto [x, y] = at(u0 + (u1 - u0) * i / steps);
            d << " L" << fixed(x) << "," << fixed(y);
        }
        // Only a segment drawn all the way to b lets the next one, which starts at b, continue
        // without a move.
        joined = u1 == 1;
    }
    return d.str();
}

// Draws the DET panel at y = top: one curve, EER dot, ring and legend entry per score set, all on
// shared log axes.
void det(Svg& svg, const std::vector<ScoreSet>& sets, int top) {
    std::vector<ScoreStats> stats;
    // Starting at 10 keeps at least one decade, also for sets that are tiny or empty.
    std::size_t largest = 10;
    for (const ScoreSet& s : sets) {
        stats.push_back(scoreStats(s.genuine, s.impostor));
        largest = std::max({largest, s.genuine.size(), s.impostor.size()});
    }
    // Both axes reach down to the decade at or below one pair of the largest set.
    const int decades = static_cast<int>(std::ceil(std::log10(static_cast<double>(largest)) - 1e-9));
    const int plotTop = top + 30, bottom = plotTop + kDetSide, right = kLeft + kDetSide;
    // Maps a rate to pixels along either axis: 10^-decades at 0 and 1 at kDetSide; with 3 decades
    // each decade takes about 147 pixels.
    auto position = [&](double rate) { return (std::log10(rate) + decades) / decades * kDetSide; };
    auto xOf = [&](double fmr) { return kLeft + position(fmr); };
    auto yOf = [&](double fnmr) { return bottom - position(fnmr); };
    // The lowest rate the axes show; anything below it, 0 included, is cut off in curvePath and
    // leaves out the EER dot.
    const double smallest = std::pow(10.0, -decades);

    svg.text(kLeft, top + 16, "DET: false non-match rate against false match rate (log axes)", "start", 13);
    for (int k = -decades; k <= 0; ++k) {
        // Nine lines per decade, at 1 to 9 times its power of ten and darker at the power itself;
        // the top decade, 100 %, has only its one line.
        for (int m = 1; m <= (k < 0 ? 9 : 1); ++m) {
            const double v = m * std::pow(10.0, k);
            const char* grid = m == 1 ? "#cccccc" : "#eeeeee";
            svg.line(xOf(v), plotTop, xOf(v), bottom, grid);
            svg.line(kLeft, yOf(v), right, yOf(v), grid);
        }
        svg.text(xOf(std::pow(10.0, k)), bottom + 17, decadeLabel(k), "middle");
        svg.text(kLeft - 6, yOf(std::pow(10.0, k)) + 4, decadeLabel(k), "end");
    }
    svg.line(kLeft, bottom, right, bottom, "black");
    svg.line(kLeft, plotTop, kLeft, bottom, "black");
    // The diagonal FMR = FNMR, on which the EER dot lies.
    svg.line(xOf(smallest), yOf(smallest), xOf(1), yOf(1), "#888888", " stroke-dasharray=\"5,4\"");
    svg.text(xOf(1) - 4, yOf(1) + 14, "FMR = FNMR", "end", 11);
    for (double limit : {0.01, 0.001}) {
        // Example: with 2 decades smallest is 0.01, so both lines are skipped; with 3, FMR100 is
        // drawn and FMR1000 would fall on the axis. The 1.0001 factor absorbs rounding in pow.
        if (limit <= smallest * 1.0001) continue;  // at the axis itself
        svg.line(xOf(limit), plotTop, xOf(limit), bottom, "#888888", " stroke-dasharray=\"2,3\"");
        svg.text(xOf(limit) + 3, plotTop + 12, limit == 0.01 ? "FMR100" : "FMR1000", "start", 11);
    }
    svg.text(kLeft + kDetSide / 2.0, bottom + 35, "false match rate (FMR)", "middle");
    // Written raw, since Svg::text has no rotation; the label turns about its own anchor to read
    // upward along the axis.
    svg.out << "<text x=\"18\" y=\"" << fixed(plotTop + kDetSide / 2.0)
            << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " << fixed(plotTop + kDetSide / 2.0)
            << ")\">false non-match rate (FNMR)</text>\n";

    // The legend column starts 30 pixels right of the plot, at x = 550.
    const double legendX = right + 30;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Colours cycle over the four entries of kCurveColours.
        const char* colour = kCurveColours[i % (sizeof kCurveColours / sizeof *kCurveColours)];
        const ErrorRates& r = stats[i].rates;
        // Later curves dashed, so that one lying on another still shows.
        const char* dash = i == 0 ? "" : " stroke-dasharray=\"7,4\"";
        // Empty when no part of the curve reaches the axes, and then no path element is written.
        const std::string path = curvePath(stats[i].points, smallest, xOf, yOf);
        if (!path.empty())
            svg.out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\"" << dash
                    << "/>\n";
        // The dot sits on the diagonal at (EER, EER); an EER below smallest, such as 0, is left
        // out.
        if (r.defined && r.eer >= smallest)
            svg.out << "<circle cx=\"" << fixed(xOf(r.eer)) << "\" cy=\"" << fixed(yOf(r.eer)) << "\" r=\"4\" fill=\""
                    << colour << "\"/>\n";
        // Where the rates jump across FMR = FNMR the EER lies off the curve; the ring shows the
        // operating point it is read at.
        for (const OperatingPoint& p : stats[i].points)
            if (r.defined && p.threshold == r.eerThreshold && p.fmr >= smallest && p.fnmr >= smallest)
                svg.out << "<circle cx=\"" << fixed(xOf(p.fmr)) << "\" cy=\"" << fixed(yOf(p.fnmr))
                        << "\" r=\"6\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.5\"/>\n";
        // Each legend entry takes 92 pixels: the line sample and label, then up to four text rows
        // 16 pixels apart.
        const double y = plotTop + 10 + 92.0 * static_cast<double>(i);
        // The sample line copies the curve's dash, drawn thicker so that the pattern shows.
        svg.line(legendX, y, legendX + 24, y, colour, (std::string(" stroke-width=\"3\"") + dash).c_str());
        svg.text(legendX + 30, y + 4, sets[i].label);
        svg.text(legendX + 30, y + 20,
                 std::to_string(sets[i].genuine.size()) + " genuine, " + std::to_string(sets[i].impostor.size()) +
                     " impostor pairs",
                 "start", 11);
        // Without rates the legend says so instead of printing NaN.
        if (r.defined) {
            svg.text(legendX + 30, y + 36, "EER " + percent(r.eer) + " (dot), read at the ring", "start", 11);
            svg.text(legendX + 30, y + 52, "FMR100 " + percent(r.fmr100) + ", FMR1000 " + percent(r.fmr1000), "start",
                     11);
            svg.text(legendX + 30, y + 68, "ZeroFMR " + percent(r.zeroFmr), "start", 11);
        } else {
            svg.text(legendX + 30, y + 36, "no rates: a score set is empty", "start", 11);
        }
    }
    svg.text(legendX, bottom - 4, "rates of 0 lie off the log axes", "start", 11);
}

}  // namespace

// Example: two histograms and a DET plot give 40 + 2 * 310 + 530 = 1190 pixels.
std::string scorePlotsSvg(const ScorePlots& plots) {
    const int height =
        40 + kHistogramPanel * static_cast<int>(plots.histograms.size()) + (plots.detCurves.empty() ? 0 : kDetPanel);
    Svg svg;
    svg.out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height
            << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    // A white backdrop, since SVG is transparent by default.
    svg.out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg.text(kLeft, 24, plots.title, "start", 15);
    int top = 40;
    for (const ScoreSet& set : plots.histograms) {
        histogram(svg, plots, set, top);
        top += kHistogramPanel;
    }
    if (!plots.detCurves.empty()) det(svg, plots.detCurves, top);
    svg.out << "</svg>\n";
    return svg.out.str();
}

// Binary mode writes the newlines exactly as generated on every platform.
bool writeScorePlots(const std::string& path, const ScorePlots& plots) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << scorePlotsSvg(plots);
    out.close();
    // Checked after close, so a failure while flushing also gives false.
    return static_cast<bool>(out);
}

}  // namespace support
