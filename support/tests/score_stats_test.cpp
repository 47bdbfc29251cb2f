/*
 * Checks scoreStats against rates worked by hand: the EER and its threshold, the FNMR at FMR
 * limits of 1 %, 0.1 % and zero, the point list in which a score equal to the threshold is
 * accepted, summaries of an empty set, and independence from the order of scores.
 */
#include "support/score_stats.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace support {
namespace {

struct RatesCase {
    const char* name;
    std::vector<double> genuine;
    std::vector<double> impostor;
    double eer, eerThreshold, fmr100, fmr1000, zeroFmr;
};

std::vector<double> repeated(double score, int n) { return std::vector<double>(n, score); }

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The last point's threshold, above every score, where both sets are rejected.
constexpr double kAboveAll = std::numeric_limits<double>::infinity();

const RatesCase kRates[] = {
    // Points (threshold: FMR, FNMR): 1: 1, 0; 2: .8, 0; 3: .6, .25; 4: .4, .25; 5: .2, .25;
    // 6: 0, .5. The curves cross between 4 and 5; 5 has the smaller error sum.
    {"crossing", {2, 5, 6, 8}, {1, 2, 3, 4, 5}, 0.225, 5, 0.5, 0.5, 0.5},
    // 5: FMR .3, FNMR .1 (sum .4); 9: FMR .3, FNMR .45 (sum .75). The nearer rates are at 9,
    // but the EER is read at the smaller error sum.
    {"smaller sum over nearer rates", joined({0, 0}, joined(repeated(5, 7), repeated(10, 11))),
     joined(repeated(1, 7), repeated(9, 3)), 0.2, 5, 0.45, 0.45, 0.45},
    // 200 impostors, 2 at 50: FMR is exactly 1 % from 1 to 50, which FMR100 admits.
    {"FMR exactly at the 1 % limit", joined({40}, repeated(60, 9)), joined(repeated(0, 198), {50, 50}), 0.005, 40, 0.0,
     0.1, 0.1},
    {"separated", {800, 900}, {100, 200}, 0.0, 800, 0.0, 0.0, 0.0},
    // One threshold accepts everything, the next nothing.
    {"all scores equal", repeated(500, 3), repeated(500, 4), 0.5, 500, 1.0, 1.0, 1.0},
};

class ErrorRatesTest : public ::testing::TestWithParam<RatesCase> {};

TEST_P(ErrorRatesTest, MatchHandWorkedFigures) {
    const RatesCase& c = GetParam();
    const ErrorRates r = scoreStats(c.genuine, c.impostor).rates;
    ASSERT_TRUE(r.defined);
    EXPECT_DOUBLE_EQ(c.eer, r.eer);
    EXPECT_EQ(c.eerThreshold, r.eerThreshold);
    EXPECT_DOUBLE_EQ(c.fmr100, r.fmr100);
    EXPECT_DOUBLE_EQ(c.fmr1000, r.fmr1000);
    EXPECT_DOUBLE_EQ(c.zeroFmr, r.zeroFmr);
}

// Only letters and digits are kept, since gtest parameter names allow no spaces: "FMR exactly at
// the 1 % limit" becomes FMRexactlyatthe1limit.
INSTANTIATE_TEST_SUITE_P(ScoreStats, ErrorRatesTest, ::testing::ValuesIn(kRates), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

TEST(ScoreStats, ScoreAtTheThresholdIsAcceptedForBothSets) {
    // At threshold 10 the impostor 10 is accepted (FMR 1/2) and so is the genuine 10 (FNMR 0); the
    // points are the distinct scores 0, 10, 20 plus one above all.
    const ScoreStats s = scoreStats(std::vector<double>{10, 20}, std::vector<double>{0, 10});
    ASSERT_EQ(4u, s.points.size());
    const double thresholds[] = {0, 10, 20, kAboveAll};
    const double fmr[] = {1.0, 0.5, 0.0, 0.0};
    const double fnmr[] = {0.0, 0.0, 0.5, 1.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(thresholds[i], s.points[i].threshold) << i;
        EXPECT_DOUBLE_EQ(fmr[i], s.points[i].fmr) << i;
        EXPECT_DOUBLE_EQ(fnmr[i], s.points[i].fnmr) << i;
    }
}

TEST(ScoreStats, EmptySetHasSummaryButNoRates) {
    for (const bool genuineEmpty : {true, false}) {
        const std::vector<double> some{300, 100, 200};
        // The empty set gives no rates and no points, while the other set is still summed: 300,
        // 100 and 200 give a mean of 200.
        const std::vector<double> none;
        const ScoreStats s = genuineEmpty ? scoreStats(none, some) : scoreStats(some, none);
        EXPECT_FALSE(s.rates.defined);
        EXPECT_TRUE(std::isnan(s.rates.eer));
        EXPECT_TRUE(std::isnan(s.rates.zeroFmr));
        EXPECT_TRUE(s.points.empty());
        const ScoreSummary& full = genuineEmpty ? s.impostor : s.genuine;
        const ScoreSummary& empty = genuineEmpty ? s.genuine : s.impostor;
        EXPECT_EQ(3u, full.count);
        EXPECT_DOUBLE_EQ(200, full.mean);
        EXPECT_EQ(100, full.min);
        EXPECT_EQ(300, full.max);
        EXPECT_EQ(0u, empty.count);
        EXPECT_EQ(0, empty.mean);
    }
}

TEST(ScoreStats, RatesDoNotDependOnScoreOrder) {
    // The scores of the crossing case, shuffled: the same EER and threshold must come out.
    const std::vector<double> genuine{8, 2, 6, 5}, impostor{5, 1, 4, 2, 3};
    const ErrorRates r = scoreStats(genuine, impostor).rates;
    EXPECT_DOUBLE_EQ(0.225, r.eer);
    EXPECT_EQ(5, r.eerThreshold);
}

}  // namespace
}  // namespace support
