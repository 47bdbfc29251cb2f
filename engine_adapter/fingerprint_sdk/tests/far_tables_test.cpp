/*
 * Checks the two FAR-to-score tables and the lookups over whichever one is active. Every row must
 * have a lower FAR and a higher score than the one before, and each table must end with FAR 0 and
 * score 1000. SetActiveFarScoreTable picks the table both lookups consult, so each parameterised
 * case sets it before looking up.
 */
#include "engine_adapter/fingerprint_sdk/far_tables.h"

#include <gtest/gtest.h>

namespace fpsdk {
namespace {

// The lookups walk the tables in both directions and rely on their shape.
TEST(FarScoreTables, RunFromTheLargestFarDownToTheEndRow) {
    for (const FarScoreTable* t : {&kFarScoreTableSet1, &kFarScoreTableSet0}) {
        ASSERT_GE(t->count, 2u);
        // The end row, FAR 0 at score 1000, bounds both lookups: a FAR of 0 maps to 1000 and a
        // score of 1000 to FAR 0.
        EXPECT_EQ(t->rows[t->count - 1].far, 0u);
        EXPECT_EQ(t->rows[t->count - 1].score, 1000);
        for (std::size_t i = 1; i < t->count; ++i) {
            // Strictly monotone in both columns, so each search direction meets at most one
            // matching boundary.
            EXPECT_LT(t->rows[i].far, t->rows[i - 1].far) << "row " << i;
            EXPECT_GT(t->rows[i].score, t->rows[i - 1].score) << "row " << i;
        }
    }
    EXPECT_EQ(kFarScoreTableSet1.count, 26u);
    EXPECT_EQ(kFarScoreTableSet0.count, 27u);
}

struct LookupCase {
    std::uint32_t set;
    std::uint32_t far;  // LookupScoreForFar(far) == score
    std::int32_t score;
};

class FarToScore : public ::testing::TestWithParam<LookupCase> {};

// A FAR maps to the score of the first row whose FAR is at or below it. In set 1, 471108348 gives
// 1 while one less gives 21, and 0xFFFFFFFF, above every row, also gives 1.
TEST_P(FarToScore, FirstRowAtOrBelowTheFar) {
    const LookupCase c = GetParam();
    SetActiveFarScoreTable(c.set);
    EXPECT_EQ(LookupScoreForFar(c.far), c.score);
}

// Boundary cases: the first row's FAR and one below it, the largest 32-bit value, 0, and small
// FARs near the end row.
INSTANTIATE_TEST_SUITE_P(BothTables, FarToScore,
                         ::testing::Values(LookupCase{1, 214748, 189}, LookupCase{1, 2147, 233}, LookupCase{1, 0, 1000},
                                           LookupCase{1, 1, 419}, LookupCase{1, 0xFFFFFFFFu, 1},
                                           LookupCase{1, 471108348, 1}, LookupCase{1, 471108347, 21},
                                           LookupCase{0, 214748, 148}, LookupCase{0, 648348443, 1},
                                           LookupCase{0, 648348442, 16}, LookupCase{0, 0, 1000},
                                           LookupCase{0, 2, 371}));

struct ReverseCase {
    std::uint32_t set;
    std::int32_t score;  // LookupFarForScore(score) == far
    std::uint32_t far;
};

class ScoreToFar : public ::testing::TestWithParam<ReverseCase> {};

// A score maps to the FAR of the last row whose score is at or below it. In set 1, 189 gives
// 185244, the row that FAR 214748 reached above. Scores below the first row, such as 0 or -5, give
// the first row's FAR.
TEST_P(ScoreToFar, LastRowAtOrBelowTheScore) {
    const ReverseCase c = GetParam();
    SetActiveFarScoreTable(c.set);
    EXPECT_EQ(LookupFarForScore(c.score), c.far);
}

INSTANTIATE_TEST_SUITE_P(BothTables, ScoreToFar,
                         ::testing::Values(ReverseCase{1, 189, 185244}, ReverseCase{1, 200, 92620},
                                           ReverseCase{1, 0, 471108348}, ReverseCase{1, -5, 471108348},
                                           ReverseCase{1, 1000, 0}, ReverseCase{1, 999, 1}, ReverseCase{1, 419, 1},
                                           ReverseCase{0, 148, 204270}, ReverseCase{0, 0, 648348443},
                                           ReverseCase{0, 1000, 0}, ReverseCase{0, 390, 2}));

}  // namespace
}  // namespace fpsdk
