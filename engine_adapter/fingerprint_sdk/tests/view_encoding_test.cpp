#include "engine_adapter/fingerprint_sdk/extraction/view_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {
namespace {

using Map = std::vector<std::uint8_t>;

Map FullMap(std::uint8_t value = 10) { return Map(kBlockCount, value); }

void SetBlock(Map& map, int bx, int by, std::uint8_t value) { map[by * kBlocksX + bx] = value; }

FeatureRecord RecordWith(const Map& map, int quality, int minutiae) {
    FeatureRecord record{};
    record.quality = static_cast<std::uint8_t>(quality);
    record.gridWidth = 36;
    record.gridHeight = 50;
    std::memcpy(record.orientation, map.data(), kBlockCount);
    // Spread out: no minutia has a neighbour within 9.
    for (int i = 0; i < minutiae; ++i) {
        record.x[i] = static_cast<std::uint8_t>(20 + 12 * (i % 8));
        record.y[i] = static_cast<std::uint8_t>(20 + 12 * (i / 8));
        record.direction[i] = static_cast<std::uint8_t>(i % 24);
    }
    record.minutiaCount = static_cast<std::uint8_t>(minutiae);
    return record;
}

TEST(CircularMean, TakesTheShortWayRound) {
    const std::tuple<int, int, int, int> cases[] = {
        {0, 20, 120, 5},   {20, 0, 120, 5},      {2, 118, 120, 0},
        {116, 2, 120, 59}, {0, 60, 120, 15},  // half a period apart: no turn
        {0, 62, 120, 45},  {0, 512, 30720, 128}, {256, 29952, 30720, 15232},
    };
    for (const auto& [a, b, period, expected] : cases)
        EXPECT_EQ(CircularMean(a, b, period), expected) << a << ", " << b << ", " << period;
}

TEST(EncodeViewRecord, MakesEachGridCellFromItsFourBlocks) {
    // Cell (r, c) reads blocks (2r, 2c), (2r, 2c + 1), (2r + 1, 2c + 1), (2r + 1, 2c) as
    // (row, column), in that order.
    struct Case {
        int p, q, s, t;  // 119: no orientation
        int cell;
    } const cases[] = {
        {119, 119, 119, 119, 119}, {119, 119, 33, 119, 33}, {10, 20, 119, 119, 15}, {2, 119, 58, 119, 0},  // across 0
        {0, 1, 58, 59, 59},     // not 30: the means go round the circle
        {10, 12, 40, 119, 11},  // three values: the closest pair
        {10, 40, 12, 119, 11},     {40, 10, 12, 119, 11},   {0, 20, 40, 119, 10},  // equal distances: (P, Q) first
        {20, 20, 21, 21, 20},      {20, 21, 21, 21, 20},
    };
    for (const auto& c : cases) {
        Map map = FullMap(119);
        const int r = 5, col = 7;
        SetBlock(map, 2 * col, 2 * r, static_cast<std::uint8_t>(c.p));
        SetBlock(map, 2 * col + 1, 2 * r, static_cast<std::uint8_t>(c.q));
        SetBlock(map, 2 * col + 1, 2 * r + 1, static_cast<std::uint8_t>(c.s));
        SetBlock(map, 2 * col, 2 * r + 1, static_cast<std::uint8_t>(c.t));
        std::uint8_t view[kViewRecordBytes] = {};
        EncodeViewRecord(RecordWith(map, 50, 5), view);
        EXPECT_EQ(ViewGridCell(view, r, col), c.cell) << c.p << " " << c.q << " " << c.s << " " << c.t;
    }
}

TEST(EncodeViewRecord, WritesHeaderMinutiaeAndAnEmptyOuterRing) {
    const FeatureRecord record = RecordWith(FullMap(), 77, 12);
    std::uint8_t view[kViewRecordBytes] = {};
    EncodeViewRecord(record, view);
    EXPECT_EQ(ViewProfile(view), 0);  // the entry writes the profile
    EXPECT_EQ(ViewQuality(view), 77);
    EXPECT_EQ(ViewGridWidth(view), 18);
    EXPECT_EQ(ViewGridHeight(view), 25);
    EXPECT_EQ(ViewMinutiaCount(view), 12);
    for (int r = 0; r < kViewGridHeight; ++r) {
        for (int c = 0; c < kViewGridWidth; ++c) {
            const bool ring = r == 0 || r == 24 || c == 0 || c == 17;
            EXPECT_EQ(ViewGridCell(view, r, c), ring ? 119 : 10) << r << ", " << c;
        }
    }
    for (int i = 0; i < kViewMaxMinutiae; ++i) {
        EXPECT_EQ(ViewMinutiaX(view, i), record.x[i]);
        EXPECT_EQ(ViewMinutiaY(view, i), record.y[i]);
        EXPECT_EQ(ViewMinutiaDirection(view, i), record.direction[i]);
    }
    EXPECT_EQ(ViewMinutiaX(view, 12), 0);
}

TEST(AdjustQuality, TooFewMinutiaeGiveZero) {
    FeatureRecord record = RecordWith(FullMap(), 80, 3);
    AdjustQuality(record, 4u);
    EXPECT_EQ(record.quality, 0);
    record = RecordWith(FullMap(), 80, 4);
    AdjustQuality(record, 4u);
    EXPECT_EQ(record.quality, 80);
}

TEST(AdjustQuality, AFullPrintKeepsItsQuality) {
    FeatureRecord record = RecordWith(FullMap(), 64, 20);
    AdjustQuality(record, 4u);
    EXPECT_EQ(record.quality, 64);
}

TEST(AdjustQuality, HolesInsideThePrintCountThreeTimes) {
    // A print of 20 x 30 blocks, away from the centre window, with a 2 x 5 hole: v = 590,
    // h = 10, coverage 100 * 590 / 620 = 95. Blocks reached from an edge by a straight run of
    // empty blocks are outside, however the print is shaped.
    Map map = FullMap(119);
    for (int by = 10; by < 40; ++by)
        for (int bx = 8; bx < 28; ++bx) SetBlock(map, bx, by, 30);
    for (int by = 20; by < 25; ++by)
        for (int bx = 10; bx < 12; ++bx) SetBlock(map, bx, by, 119);
    EXPECT_EQ(CoverageMeasure(map.data()), 95);
    // A notch open to the left edge is outside.
    for (int bx = 8; bx < 12; ++bx) SetBlock(map, bx, 30, 119);
    EXPECT_EQ(CoverageMeasure(map.data()), 100 * 586 / (586 + 30));
    EXPECT_EQ(CoverageMeasure(FullMap(119).data()), 0);
}

TEST(AdjustQuality, CentreWindowMeasure) {
    Map map = FullMap();
    EXPECT_EQ(CentreMeasure(map.data()), 100);
    for (int by = 12; by <= 36; ++by) SetBlock(map, 9, by, 119);  // one column: 25 of 450
    SetBlock(map, 8, 20, 119);                                    // outside the window
    EXPECT_EQ(CentreMeasure(map.data()), (450 - 25) * 100 / 450);

    FeatureRecord record = RecordWith(map, 99, 10);
    AdjustQuality(record, 4u);
    EXPECT_EQ(record.quality, 94);
}

TEST(AdjustQuality, ClusteredMinutiaeScaleTheQuality) {
    // Four minutiae within 9 of each other each have three neighbours: a = 4, and with
    // n = 8 <= 3a + 1 = 13 the quality becomes q * 8 / 13; the area measures are skipped.
    Map patchy = FullMap(119);
    FeatureRecord record = RecordWith(patchy, 90, 8);
    for (int i = 0; i < 4; ++i) {
        record.x[i] = static_cast<std::uint8_t>(60 + 3 * i);
        record.y[i] = 60;
    }
    AdjustQuality(record, 4u);
    EXPECT_EQ(record.quality, 90 * 8 / 13);
}

}  // namespace
}  // namespace fpsdk
