#include "engine_adapter/fingerprint_sdk/matching/enrollment_consistency.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace fpsdk {
namespace {

class WeakestLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMatcherContext(&ctx_), kSdkOk); }
    void TearDown() override { FreeMatcherContext(ctx_); }

    // Fills the context's matrix for n views: every off-diagonal cost `base`, then the
    // given entries; the diagonal holds 2001 as the merge leaves it.
    void Costs(int n, std::int32_t base, std::initializer_list<std::array<int, 3>> entries = {}) {
        ctx_->maxViews = static_cast<std::uint32_t>(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) ctx_->costMatrix[i * n + j] = i == j ? 2001 : base;
        }
        for (const auto& e : entries) ctx_->costMatrix[e[0] * n + e[1]] = e[2];
    }
    void Symmetric(int n, int i, int j, std::int32_t cost) {
        ctx_->costMatrix[i * n + j] = cost;
        ctx_->costMatrix[j * n + i] = cost;
    }
    std::vector<std::pair<int, int>> Edges(int n) const {
        std::vector<std::pair<int, int>> out;
        for (int e = 0; e < n - 1; ++e) out.emplace_back(ctx_->spanningEdges[e].from, ctx_->spanningEdges[e].to);
        return out;
    }
    using EdgeList = std::vector<std::pair<int, int>>;
    MatcherContext* ctx_ = nullptr;
};

TEST_F(WeakestLink, EqualCostsChooseTheFirstEdge) {
    Costs(3, 2500);
    EXPECT_EQ(WeakestLinkCost(ctx_), 2500);
    EXPECT_EQ(Edges(3), EdgeList({{0, 1}, {0, 2}}));
    EXPECT_EQ(ctx_->spanningEdges[0].chosen, 1u);
    EXPECT_EQ(ctx_->spanningEdges[1].chosen, 0u);
}

// Nine alike views and one that matches them all poorly: it hangs on the tree by one
// expensive edge (to the view it matches least badly), and that edge is the weakest link.
TEST_F(WeakestLink, OutlyingViewHangsOnTheChosenEdge) {
    const int n = 10;
    Costs(n, 2100);
    for (int k = 0; k < 9; ++k) Symmetric(n, k, 9, 2900);
    Symmetric(n, 4, 9, 2800);
    EXPECT_EQ(WeakestLinkCost(ctx_), 2800);
    const EdgeList edges = Edges(n);
    EXPECT_EQ(edges.back(), std::make_pair(4, 9));
    for (int e = 0; e < n - 1; ++e) EXPECT_EQ(ctx_->spanningEdges[e].chosen, e == n - 2 ? 1u : 0u) << e;
}

// The tree reads M[parent][child] only; the reverse entries would give another tree.
TEST_F(WeakestLink, AsymmetricCostsAreUsedAsGiven) {
    Costs(3, 0, {{{0, 1, 2000}}, {{1, 0, 2900}}, {{0, 2, 2600}}, {{2, 0, 2100}}, {{1, 2, 2200}}, {{2, 1, 2700}}});
    // Edges (0,1) 2000 and (1,2) 2200; (1,2) has the cheaper neighbour, so it stands out.
    EXPECT_EQ(WeakestLinkCost(ctx_), 2200);
    EXPECT_EQ(Edges(3), EdgeList({{0, 1}, {1, 2}}));
}

TEST_F(WeakestLink, ViewsWithoutEdgesToTheRestGiveNoLink) {
    Costs(4, 2300);
    for (int k = 0; k < 3; ++k) {
        ctx_->costMatrix[k * 4 + 3] = -1;
        ctx_->costMatrix[3 * 4 + k] = -1;
    }
    EXPECT_EQ(WeakestLinkCost(ctx_), -1);
}

TEST_F(WeakestLink, TwoViewsEndWithTheirOneEdge) {
    Costs(2, 2600);
    EXPECT_EQ(WeakestLinkCost(ctx_), 2600);
    Costs(1, 2600);
    EXPECT_EQ(WeakestLinkCost(ctx_), -1);
}

TEST(CostCeiling, IgnoresTheDiagonal) {
    const std::int32_t m[9] = {9000, 2100, 2500, 2900, 9000, -1, 2000, 2200, 9000};
    EXPECT_EQ(CostCeiling(3, m), 2901);
    const std::int32_t none[4] = {5, -1, -1, 5};
    EXPECT_EQ(CostCeiling(2, none), 1);
}

// Subsets in the order a binary counter (entry 0 lowest) meets them.
TEST(NextSubset, CountsThroughTheSubsetsOfOneSize) {
    struct Step {
        int k;
        std::vector<std::vector<int>> sequence;  // after SetFirstFlags, then after each NextSubset
        std::vector<int> answers;
    };
    const Step steps[] = {
        {1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {1, 1, 3}},
        {2, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {2, 2, 3}},
    };
    for (const Step& s : steps) {
        EdgeRatio flags[3];
        SetFirstFlags(flags, 3, s.k);
        for (std::size_t i = 0; i < s.sequence.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(NextSubset(flags, 3, s.k), s.answers[i - 1]);
            }
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(static_cast<int>(flags[j].member), s.sequence[i][j]) << "k " << s.k << " step " << i;
            }
        }
    }
    // Once every flag is marked the counter wraps around instead of starting over.
    EdgeRatio one[1];
    SetFirstFlags(one, 1, 1);
    EXPECT_EQ(NextSubset(one, 1, 1), 0);
}

}  // namespace
}  // namespace fpsdk
