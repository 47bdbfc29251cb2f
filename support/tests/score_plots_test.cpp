/*
 * Builds a ScorePlots with one histogram and one DET curve from the same label and scores, renders
 * it with scorePlotsSvg and checks the text: labels escaped, an empty impostor set reported as
 * having no rates, and writeScorePlots writing exactly the rendered text or failing.
 */
#include "support/score_plots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace support {
namespace {

// The histogram copies the scores before they are moved into the curve; the other order would
// leave the histogram with emptied vectors.
ScorePlots plotsOf(const std::string& label, std::vector<double> genuine, std::vector<double> impostor) {
    ScorePlots p;
    p.title = label;
    p.histograms.push_back({label, genuine, impostor});
    p.detCurves.push_back({label, std::move(genuine), std::move(impostor)});
    return p;
}

TEST(ScorePlots, LabelsAreEscaped) {
    const std::string svg = scorePlotsSvg(plotsOf("<a> & \"b\"", {700, 800}, {100, 0}));
    EXPECT_EQ(std::string::npos, svg.find("<a>"));
    EXPECT_NE(std::string::npos, svg.find("&lt;a&gt; &amp; &quot;b&quot;"));
}

TEST(ScorePlots, EmptySetSaysThereAreNoRates) {
    const std::string svg = scorePlotsSvg(plotsOf("one finger", {700, 800}, {}));
    EXPECT_NE(std::string::npos, svg.find("no rates"));
    // rfind from position 0 matches only at the start, so the document must begin with its svg
    // element.
    EXPECT_EQ(0u, svg.rfind("<svg", 0));
    EXPECT_NE(std::string::npos, svg.find("</svg>"));
}

TEST(ScorePlots, WriteFailsInAMissingFolderAndWritesTheSvgOtherwise) {
    const auto dir = std::filesystem::temp_directory_path() / "kestrova_score_plots_test";
    // Removing the folder first makes the write below fail even if an earlier run left it behind.
    std::filesystem::remove_all(dir);
    const ScorePlots p = plotsOf("set", {700, 800}, {100, 0});
    EXPECT_FALSE(writeScorePlots((dir / "plots.svg").string(), p));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(writeScorePlots((dir / "plots.svg").string(), p));
    // Read in binary so that the bytes compare exactly with the rendered text, with no line-end
    // translation.
    std::ifstream in(dir / "plots.svg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(scorePlotsSvg(p), text.str());
    // Closed before the removal, since Windows refuses to delete a file that is still open.
    in.close();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace support
