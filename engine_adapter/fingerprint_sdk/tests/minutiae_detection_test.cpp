#include "engine_adapter/fingerprint_sdk/extraction/minutiae_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/tests/skeletons.h"

namespace fpsdk {
namespace {

using test::BlankImage;
using test::CropPixel;
using test::CropPosition;
using test::DrawLine;
using test::WorkImage;

const ExtractionTuning& Profile3() { return kExtractionTuningProfile3; }

// The spur removal of a detection: candidates, clearing, tracing, restoring and erosion.
void RemoveSpurs(WorkImage& image) {
    WorkImage lists = BlankImage();
    WorkImage paths = BlankImage();
    CandidateLists& candidates = *AsCandidateLists(lists.data());
    FindCandidates(image.data(), candidates);
    ClearBifurcationCandidates(image.data(), candidates);
    TraceEndingPaths(image.data(), candidates, AsInt32(paths.data()));
    RestoreLongPaths(image.data(), candidates, AsInt32(paths.data()));
}

struct Minutia {
    int x, y, direction;
    bool operator==(const Minutia&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Minutia& m) {
    return os << "(" << m.x << ", " << m.y << ", " << m.direction << ")";
}

std::vector<Minutia> Collect(WorkImage& image, const ExtractionTuning& tuning = Profile3()) {
    WorkImage lists = BlankImage();
    WorkImage listImage = BlankImage();
    MinutiaList& list = *AsMinutiaList(listImage.data());
    CollectMinutiae(image.data(), *AsCandidateLists(lists.data()), list, tuning);
    std::vector<Minutia> out;
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.valid[i], 1);
        out.push_back({list.x[i], list.y[i], list.direction[i]});
    }
    return out;
}

TEST(DirectionBetween, TableFollowsTheAngleRule) {
    for (int dy = -10; dy <= 10; ++dy) {
        for (int dx = -10; dx <= 10; ++dx) {
            int expected = 0;
            if (dx != 0 || dy != 0) {
                double theta = std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
                if (theta < 0) theta += 360.0;
                expected = static_cast<int>(std::floor(theta / 15.0 + 0.5));
            }
            EXPECT_EQ(DirectionOfOffset(dx, dy), expected) << dx << ", " << dy;
        }
    }
}

TEST(DirectionBetween, MeasuresClockwiseFromTheXAxis) {
    const int p = WorkPosition(200, 150);
    const std::tuple<int, int, int> cases[] = {
        {1, 0, 0}, {0, 1, 6}, {-1, 0, 12}, {0, -1, 18}, {10, -1, 24}, {0, 0, 0}, {-10, 10, 9},
    };
    for (const auto& [dx, dy, direction] : cases)
        EXPECT_EQ(DirectionBetween(p, p + dy * kWorkWidth + dx), direction) << dx << ", " << dy;
}

TEST(BifurcationDirection, AveragesTheTwoClosestBranches) {
    const std::tuple<int, int, int, int> cases[] = {
        {18, 0, 9, 21},                   // up and right: up-right
        {0, 2, 12, 1},   {23, 1, 12, 0},  // the pair straddles 0
        {22, 0, 12, 23}, {12, 6, 0, 9},   // equal gaps: the first pair wins
        {24, 0, 12, 0},                   // 24 is 0
        {5, 13, 15, 14},                  // the last pair
        {3, 12, 20, 23},                  // (a, c) across 0
    };
    for (const auto& [a, b, c, expected] : cases)
        EXPECT_EQ(BifurcationDirection(a, b, c), expected) << a << ", " << b << ", " << c;
}

TEST(MaskClasses, LineEndsAreSingleArcsOfOneToThreeNeighbours) {
    for (int mask = 0; mask < 256; ++mask) {
        int set = 0, arcs = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const bool on = mask >> bit & 1, previous = mask >> ((bit + 7) % 8) & 1;
            set += on;
            arcs += on && !previous;
        }
        EXPECT_EQ(IsLineEndMask(mask), set >= 1 && set <= 3 && arcs == 1) << mask;
        EXPECT_EQ(IsEndingMask(mask), set == 1) << mask;
    }
}

TEST(MaskClasses, BifurcationsExcludeTheFourArmedTees) {
    // Three separate neighbours make 16 masks; the four with every arm on a 4-neighbour
    // (north-east-south and its turns) are not taken.
    std::set<int> taken;
    for (int mask = 0; mask < 256; ++mask)
        if (IsBifurcationMask(mask)) taken.insert(mask);
    EXPECT_EQ(taken, (std::set<int>{21, 37, 41, 69, 73, 74, 81, 82, 84, 146, 148, 164}));
    for (int tee : {42, 138, 162, 168}) EXPECT_FALSE(IsBifurcationMask(tee)) << tee;
}

TEST(SpurRemoval, DeletesAFourPixelLine) {
    WorkImage image = BlankImage();
    DrawLine(image, 40, 40, 43, 40);
    RemoveSpurs(image);
    EXPECT_EQ(image, BlankImage());
}

TEST(SpurRemoval, RestoresABranchOfSevenPathPixelsAndDropsOneOfSix) {
    // A vertical branch stands on a horizontal line at (100, 100). The junction, its two
    // line neighbours and the branch's foot are bifurcation candidates, so the path from the
    // branch's free end holds the branch pixels above the foot.
    for (const int pathPixels : {7, 6}) {
        WorkImage image = BlankImage();
        DrawLine(image, 50, 100, 150, 100);
        const int top = 99 - pathPixels;
        DrawLine(image, 100, 99, 100, top);
        RemoveSpurs(image);
        if (pathPixels == 7) {
            EXPECT_EQ(CropPixel(image.data(), 100, top), 0) << "the free end is eroded";
            for (int y = top + 1; y <= 99; ++y) EXPECT_EQ(CropPixel(image.data(), 100, y), 255) << y;
        } else {
            // Path gone; the foot, left as a line end, is eroded.
            for (int y = top; y <= 99; ++y) EXPECT_EQ(CropPixel(image.data(), 100, y), 0) << y;
        }
        // The line keeps everything but its two end pixels.
        EXPECT_EQ(CropPixel(image.data(), 50, 100), 0);
        EXPECT_EQ(CropPixel(image.data(), 150, 100), 0);
        for (int x = 51; x <= 149; ++x) EXPECT_EQ(CropPixel(image.data(), x, 100), 255) << x;
    }
}

TEST(SpurRemoval, LeavesAnIsolatedPixel) {
    WorkImage image = BlankImage();
    CropPixel(image.data(), 70, 70) = 255;
    RemoveSpurs(image);
    EXPECT_EQ(CropPixel(image.data(), 70, 70), 255);
}

TEST(ErodeLineEnds, ErodesAllEndsAtOnce) {
    // One parallel pass: both pixels of a two-pixel line go (each was the other's end), a
    // three-pixel line keeps its middle.
    WorkImage image = BlankImage();
    DrawLine(image, 10, 10, 11, 10);
    DrawLine(image, 20, 20, 22, 22);
    ErodeLineEnds(image.data());
    EXPECT_EQ(CropPixel(image.data(), 10, 10), 0);
    EXPECT_EQ(CropPixel(image.data(), 11, 10), 0);
    EXPECT_EQ(CropPixel(image.data(), 20, 20), 0);
    EXPECT_EQ(CropPixel(image.data(), 21, 21), 255);
    EXPECT_EQ(CropPixel(image.data(), 22, 22), 0);
}

TEST(TraceRidge, ReturnsThePixelAfterTheTenthAndRestoresAllButTheStart) {
    WorkImage image = BlankImage();
    DrawLine(image, 50, 100, 100, 100);
    const int end = TraceRidge(image.data(), CropPosition(50, 100), Profile3());
    EXPECT_EQ(end, CropPosition(60, 100));
    EXPECT_EQ(CropPixel(image.data(), 50, 100), 0);
    for (int x = 51; x <= 100; ++x) EXPECT_EQ(CropPixel(image.data(), x, 100), 255) << x;
}

TEST(TraceRidge, ShortLines) {
    // profile 3: 10 steps, at least 8 recorded pixels
    struct Case {
        int pixels;
        int expectedEndX;  // -1: no end
    } const cases[] = {{7, -1}, {8, 57}, {9, 58}, {10, 59}, {11, 60}};
    for (const auto& c : cases) {
        WorkImage image = BlankImage();
        DrawLine(image, 50, 100, 50 + c.pixels - 1, 100);
        const int end = TraceRidge(image.data(), CropPosition(50, 100), Profile3());
        EXPECT_EQ(end, c.expectedEndX < 0 ? 0 : CropPosition(c.expectedEndX, 100)) << c.pixels;
    }
}

TEST(CollectMinutiae, AcceptsEndingsByTheirPlaceInTheCrop) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Minutia> expected;
    };
    const Case cases[] = {
        // 15 pixels from the left edge: refused; 16: accepted. Directions point into the ridge.
        {15, 100, 60, 100, {{60, 100, 12}}},
        {16, 100, 60, 100, {{16, 100, 0}, {60, 100, 12}}},
        // The right and bottom edges of the crop are inside.
        {250, 200, 287, 200, {{250, 200, 0}, {287, 200, 12}}},
        {100, 360, 100, 399, {{100, 360, 6}, {100, 399, 18}}},
        {100, 15, 100, 60, {{100, 60, 18}}},
        // Too short to trace.
        {100, 100, 106, 100, {}},
    };
    for (const auto& c : cases) {
        WorkImage image = BlankImage();
        DrawLine(image, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Collect(image), c.expected) << c.x0 << ", " << c.y0;
    }
}

// A Y: branches up, right and down-left from the junction (100, 150) (mask 74).
WorkImage Fork(int eastLength = 30) {
    WorkImage image = BlankImage();
    CropPixel(image.data(), 100, 150) = 255;
    DrawLine(image, 100, 149, 100, 120);
    DrawLine(image, 101, 150, 100 + eastLength, 150);
    DrawLine(image, 99, 151, 70, 180);
    return image;
}

TEST(CollectMinutiae, BifurcationsComeFirstWithTheMeanOfTheClosestBranches) {
    WorkImage image = Fork();
    const std::vector<Minutia> expected = {{100, 150, 21}, {100, 120, 6}, {130, 150, 12}, {70, 180, 21}};
    EXPECT_EQ(Collect(image), expected);
}

TEST(CollectMinutiae, DropsABifurcationWithAShortBranchButDeletesItsPixels) {
    WorkImage image = Fork(5);
    const std::vector<Minutia> expected = {{100, 120, 6}, {70, 180, 21}};
    EXPECT_EQ(Collect(image), expected);
    for (auto [x, y] : {std::pair{100, 150}, {100, 149}, {101, 150}, {99, 151}})
        EXPECT_EQ(CropPixel(image.data(), x, y), 0) << x << ", " << y;
}

TEST(CollectMinutiae, DropsABifurcationWhoseBranchCurlsBack) {
    // The east branch turns down and back west: ten steps end 4 pixels from the junction.
    WorkImage image = BlankImage();
    CropPixel(image.data(), 100, 150) = 255;
    DrawLine(image, 100, 149, 100, 120);
    DrawLine(image, 99, 151, 70, 180);
    DrawLine(image, 101, 150, 104, 150);
    DrawLine(image, 105, 151, 105, 152);
    DrawLine(image, 104, 153, 103, 154);
    DrawLine(image, 102, 154, 100, 154);
    for (const Minutia& m : Collect(image)) EXPECT_FALSE(m.x == 100 && m.y == 150);
}

TEST(CollectMinutiae, KeepsAtMost470) {
    WorkImage image = BlankImage();
    for (int y = 30; y < 90; y += 2)  // 30 rows of 10 lines: 600 endings
        for (int x = 20; x + 19 < 260; x += 24) DrawLine(image, x, y, x + 19, y);
    WorkImage lists = BlankImage();
    WorkImage listImage = BlankImage();
    MinutiaList& list = *AsMinutiaList(listImage.data());
    CollectMinutiae(image.data(), *AsCandidateLists(lists.data()), list, Profile3());
    EXPECT_EQ(list.count, kMaxListedMinutiae);
}

TEST(TraceEndingPaths, StopsWhenThePathListIsFull) {
    // 3,000 lines of 15 pixels: far more path entries than the list holds.
    WorkImage image = BlankImage();
    for (int y = 16; y < 400; y += 2)
        for (int x = 0; x + 14 < kCropWidth; x += 17) DrawLine(image, x, y, x + 14, y);
    WorkImage lists = BlankImage();
    CandidateLists& candidates = *AsCandidateLists(lists.data());
    FindCandidates(image.data(), candidates);
    EXPECT_EQ(candidates.endingCount, kMaxEndingCandidates);

    constexpr std::int32_t kCanary = 0x5A5A5A5A;
    std::vector<std::int32_t> paths(kMaxPathEntries + 64, kCanary);
    TraceEndingPaths(image.data(), candidates, paths.data());
    int i = 0;
    while (paths[i] != kPathListEnd) {
        ASSERT_GT(paths[i], 0);
        i += paths[i] + 1;
        ASSERT_LT(i, kMaxPathEntries);
    }
    for (std::size_t k = kMaxPathEntries; k < paths.size(); ++k) ASSERT_EQ(paths[k], kCanary);
    RestoreLongPaths(image.data(), candidates, paths.data());
}

}  // namespace
}  // namespace fpsdk
