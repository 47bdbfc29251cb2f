#include "engine_adapter/fingerprint_sdk/extraction/minutiae_filtering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {
namespace {

const ExtractionTuning& Profile3() { return kExtractionTuningProfile3; }
const ExtractionTuning& Profile1() { return kExtractionTuningProfile1; }

struct Entry {
    int x, y, direction;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.x << ", " << e.y << ", " << e.direction << ")";
}

MinutiaList ListOf(const std::vector<Entry>& entries) {
    MinutiaList list{};
    for (const Entry& e : entries) {
        const int k = list.count++;
        list.x[k] = static_cast<std::int16_t>(e.x);
        list.y[k] = static_cast<std::int16_t>(e.y);
        list.direction[k] = static_cast<std::uint8_t>(e.direction);
        list.valid[k] = 1;
    }
    return list;
}

std::vector<Entry> EntriesOf(const MinutiaList& list) {
    std::vector<Entry> out;
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.valid[i], 1);
        out.push_back({list.x[i], list.y[i], list.direction[i]});
    }
    return out;
}

TEST(RoundedDistance, RoundsTheEuclideanDistance) {
    for (int a = 0; a < 14; ++a)
        for (int b = 0; b < 14; ++b)
            EXPECT_EQ(RoundedDistance(a, b), std::lround(std::sqrt(a * a + b * b))) << a << ", " << b;
}

TEST(VectorDirection, AxesAndScaledVectors) {
    const std::tuple<int, int, int> cases[] = {
        {0, 0, 6},      {0, -3, 18}, {0, 5, 6}, {-4, 0, 12}, {5, 0, 0}, {3, 3, 3}, {12, 1, 0},  // scaled to (10, 0)
        {-11, -11, 15},                                                                         // scaled to (-10, -10)
        {1, -20, 18},                                                                           // scaled to (0, -10)
        {13, 12, 3},                                                                            // scaled to (10, 9)
    };
    for (const auto& [dx, dy, direction] : cases) EXPECT_EQ(VectorDirection(dx, dy), direction) << dx << ", " << dy;
}

TEST(PairScore, ScoresEndsThatFaceEachOtherAcrossAGap) {
    struct Case {
        int x1, y1, d1, x2, y2, d2, score;
    } const cases[] = {
        {100, 100, 12, 105, 100, 0, 5},                // the two ends of a broken horizontal ridge
        {100, 100, 12, 105, 100, 4, 1000},             // directions 120 degrees apart: not facing
        {100, 100, 12, 105, 100, 3, 5 - 9 - 12 + 24},  // 135 degrees apart is enough
        {100, 100, 0, 105, 100, 12, 1000},             // the first points towards the second
        {100, 100, 12, 113, 100, 0, 1000},             // outside the window (13 in profile 3)
        {100, 100, 12, 112, 100, 0, 12},
        {100, 100, 12, 100, 112, 0, 1000},  // below: the gap lies 90 degrees off its direction
        {100, 100, 16, 103, 104, 4, 5 - 12 - 12 + 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PairScore(c.x1, c.y1, c.d1, c.x2, c.y2, c.d2, Profile3()), c.score)
            << c.x2 << ", " << c.y2 << ", " << c.d2;
    EXPECT_EQ(PairScore(100, 100, 12, 112, 100, 0, Profile1()), 1000);  // window 12
}

TEST(RemoveFacingPairs, TakesOutMutualBestPairsOnly) {
    // Entries 0 and 1 face each other across 5 pixels; entry 2 pairs with nothing. Of the
    // row at y 300, entry 3's best partner is entry 4, but entry 4's best is entry 5 (3
    // pixels away against 8), and 5's best is 4: so 4 and 5 go and 3 stays.
    MinutiaList list =
        ListOf({{100, 100, 12}, {105, 100, 0}, {200, 200, 6}, {40, 300, 12}, {48, 300, 0}, {45, 300, 12}});
    RemoveFacingPairs(list, Profile3());
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{200, 200, 6}, {40, 300, 12}}));
}

TEST(BestPartner, IgnoresInvalidEntriesAndPrefersTheEarlierOnTies) {
    MinutiaList list = ListOf({{100, 100, 12}, {105, 98, 0}, {105, 102, 0}});
    EXPECT_EQ(BestPartner(list, 0, Profile3()), 1);
    list.valid[1] = 0;
    EXPECT_EQ(BestPartner(list, 0, Profile3()), 2);
    EXPECT_EQ(BestPartner(list, 1, Profile3()), -1);
}

TEST(RemoveCrowdedMinutiae, LimitFallsFromTheEdgeInwards) {
    // The first minutia lies t pixels from the left edge, the second d pixels further in.
    // Profile 3, unlike directions: 7 at the edge down to 5 at 72 pixels in; profile 1, like
    // directions: 9 at the edge down to 4 at 57 pixels in.
    struct Case {
        const ExtractionTuning* tuning;
        bool like;
        int t, d;
        bool firstRemoved;
    } const cases[] = {
        {&Profile3(), false, 30, 6, true}, {&Profile3(), false, 30, 7, false},  // (5 - 7) * 30 / 72 is 0
        {&Profile3(), false, 36, 5, true}, {&Profile3(), false, 36, 6, false},
        {&Profile3(), false, 72, 4, true}, {&Profile3(), false, 72, 5, false},
        {&Profile3(), false, 0, 6, true},  {&Profile3(), false, 150, 5, false},
        {&Profile1(), true, 0, 8, true},   {&Profile1(), true, 0, 9, false},
        {&Profile1(), true, 57, 3, true},  {&Profile1(), true, 57, 4, false},
        {&Profile1(), true, 29, 6, true},  {&Profile1(), true, 29, 7, false},  // 9 - 5 * 29 / 57 = 7
    };
    for (const auto& c : cases) {
        MinutiaList list = ListOf({{c.t, 200, 0}, {c.t + c.d, 200, c.like ? 5 : 12}});
        RemoveCrowdedMinutiae(list, *c.tuning);
        const bool firstKept = list.count > 0 && list.x[0] == c.t;
        EXPECT_EQ(!firstKept, c.firstRemoved) << c.t << ", " << c.d;
    }
}

TEST(RemoveCrowdedMinutiae, RemovesBothMembersOfALikePair) {
    // Like directions in profile 3: closer than 8 anywhere, and the marks are not read,
    // so each of the pair removes the other; a third minutia far off stays.
    MinutiaList list = ListOf({{100, 100, 3}, {104, 105, 5}, {150, 150, 3}});
    RemoveCrowdedMinutiae(list, Profile3());
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{150, 150, 3}}));

    MinutiaList apart = ListOf({{100, 100, 3}, {108, 100, 5}});
    RemoveCrowdedMinutiae(apart, Profile3());
    EXPECT_EQ(apart.count, 2);
}

TEST(CompactMinutiae, KeepsTheOrderOfTheValid) {
    MinutiaList list = ListOf({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    list.valid[0] = 0;
    list.valid[2] = 0;
    CompactMinutiae(list);
    EXPECT_EQ(EntriesOf(list), (std::vector<Entry>{{2, 2, 2}, {4, 4, 4}}));
}

// An orientation map with orientation 10 in the blocks (bx, by) where `inside` holds and 119
// elsewhere.
template <typename Inside>
std::vector<std::uint8_t> Map(Inside inside) {
    std::vector<std::uint8_t> map(kBlockCount, kNoOrientation);
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx)
            if (inside(bx, by)) map[by * kBlocksX + bx] = 10;
    return map;
}

TEST(NearUndefinedOrientation, ProbesNineBlocksAroundTheMinutia) {
    const auto full = Map([](int, int) { return true; });
    const auto holed = Map([](int bx, int by) { return !(bx == 20 && by == 20); });
    struct Case {
        const std::vector<std::uint8_t>* map;
        int x, y;
        bool near;
    } const cases[] = {
        {&full, 3, 100, false},   // probe x -6 still falls in block column 0
        {&full, 0, 100, true},    // probe x -9: block column -1
        {&full, 279, 100, true},  // probe x 288 lies beyond the last block column
        {&full, 278, 100, false},     {&full, 100, 391, true},
        {&full, 100, 390, false},     {&holed, 160 - 9 - 1, 165, false},  // the probes pass the hole at x 160..167
        {&holed, 160 - 9, 165, true}, {&holed, 176, 165, true},
        {&holed, 177, 165, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearUndefinedOrientation(c.x, c.y, c.map->data(), Profile3()), c.near) << c.x << ", " << c.y;
}

TEST(ExportMinutiae, HalvesAndKeepsTheFirstSeventy) {
    FeatureRecord record{};
    const auto full = Map([](int bx, int by) { return bx > 0 && bx < 35 && by > 0 && by < 49; });
    std::memcpy(record.orientation, full.data(), kBlockCount);
    std::vector<Entry> entries;
    entries.push_back({10, 20, 5});  // too near the empty border blocks: skipped
    for (int i = 0; i < 71; ++i) entries.push_back({30 + 2 * (i % 10) + 1, 40 + 20 * (i / 10), 24});
    MinutiaList list = ListOf(entries);
    ExportMinutiae(record, list, Profile3());
    ASSERT_EQ(record.minutiaCount, 70);
    EXPECT_EQ(record.x[0], 15);  // 31 / 2
    EXPECT_EQ(record.y[0], 20);
    EXPECT_EQ(record.direction[0], 0);  // 24 is stored as 0
    EXPECT_EQ(record.x[69], (30 + 2 * 9 + 1) / 2);
    EXPECT_EQ(record.y[69], (40 + 20 * 6) / 2);
}

}  // namespace
}  // namespace fpsdk
