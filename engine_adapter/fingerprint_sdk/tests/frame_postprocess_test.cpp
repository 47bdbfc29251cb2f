#include "engine_adapter/fingerprint_sdk/scanner/frame_postprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/tests/fake_scanner_calls.h"

namespace fpsdk {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct SizeCase {
    std::uint32_t w, h;
    std::uint64_t segmenter, buffer;
};

// Worked out by hand from the four stage footprints; the last one needs more than 32 bits.
TEST(BufferSize, TheLargestStageFootprint) {
    for (const SizeCase& c :
         {SizeCase{320, 480, 328404, 485284}, SizeCase{288, 400, 246540, 363756}, SizeCase{605, 605, 774428, 1144428},
          SizeCase{323, 487, 333627, 492468}, SizeCase{100000, 100000, 21111688854ull, 31388644426ull}}) {
        EXPECT_EQ(SegmenterSize(c.w, c.h), c.segmenter) << c.w << " x " << c.h;
        EXPECT_EQ(BufferSize(c.w, c.h), c.buffer) << c.w << " x " << c.h;
    }
}

class PostProcess : public ::testing::Test {
protected:
    void SetUp() override { test::InstallFakeScanLibrary(&scan_); }
    void TearDown() override { test::InstallFakeScanLibrary(nullptr); }

    // Runs on a copy of `frame` in place, with a work buffer of BufferSize + `extra` bytes.
    int Run(Bytes& frame, std::uint32_t w, std::uint32_t h, std::int32_t level = 7, std::int64_t extra = 0) {
        const std::uint64_t size = BufferSize(w, h) + extra;
        work_.assign(size + 16, 0xA5);
        const int ok = PostProcessFrame(frame.data(), w, h, frame.data(), level, work_.data(), size);
        for (std::size_t i = size; i < work_.size(); ++i) EXPECT_EQ(work_[i], 0xA5) << "past the work buffer";
        return ok;
    }
    test::FakeScanLibrary scan_;
    Bytes work_;
};

// A uniform frame leaves no print block, and the whole frame is masked.
TEST_F(PostProcess, UniformGreyIsEmptyAndMaskedToZero) {
    for (auto [w, h] : {std::pair{320u, 480u}, std::pair{323u, 487u}, std::pair{605u, 605u}}) {
        Bytes frame(w * h, 140);
        EXPECT_EQ(Run(frame, w, h), 0);
        EXPECT_EQ(scan_.lastError, kFrameEmpty);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t v) { return v == 0; })) << w << " x " << h;
    }
}

// Below two blocks either way, or with a short work buffer, nothing is touched.
TEST_F(PostProcess, SizesAreCheckedBeforeAnyWrite) {
    struct Case {
        std::uint32_t w, h;
        std::int64_t extra;
    };
    for (const Case& c : {Case{320, 480, -1}, Case{11, 480, 0}, Case{320, 11, 0}, Case{12, 12, -1}}) {
        Bytes frame(c.w * c.h, 140);
        scan_.lastError = 0;
        EXPECT_EQ(Run(frame, c.w, c.h, 7, c.extra), 0);
        EXPECT_EQ(scan_.lastError, kFrameBadSize);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t v) { return v == 140; }));
        EXPECT_TRUE(std::all_of(work_.begin(), work_.end(), [](std::uint8_t v) { return v == 0xA5; }));
    }
    // The smallest frame it takes: 2 x 2 blocks.
    Bytes frame(12 * 12, 140);
    EXPECT_EQ(Run(frame, 12, 12), 0);
    EXPECT_EQ(scan_.lastError, kFrameEmpty);
}

// Ridges of period 8 in a disc on a flat surround: the disc is kept, the surround zeroed.
Bytes Print(std::uint32_t w, std::uint32_t h, double radius) {
    Bytes frame(w * h, 200);
    const double cx = w / 2.0, cy = h / 2.0;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            if (std::hypot(x - cx, y - cy) > radius) continue;
            const double phase = (x * 0.8 + y * 0.6) * 2 * 3.14159265358979 / 8;
            frame[y * w + x] = static_cast<std::uint8_t>(128 + 90 * std::sin(phase));
        }
    }
    return frame;
}

TEST_F(PostProcess, APrintKeepsItsAreaAndLosesItsSurround) {
    const std::uint32_t w = 320, h = 480;
    const Bytes original = Print(w, h, 150);
    Bytes frame = original;
    ASSERT_EQ(Run(frame, w, h), 1);
    EXPECT_EQ(frame[(h / 2) * w + w / 2], original[(h / 2) * w + w / 2]);
    EXPECT_EQ(frame[(h / 2 + 100) * w + w / 2 - 50], original[(h / 2 + 100) * w + w / 2 - 50]);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[10 * w + w - 10], 0);
    EXPECT_EQ(frame[(h - 1) * w + w / 2], 0);
}

// ---- the stretch, on a 30 x 24 frame whose inner part (rows 10..13, columns 10..19) holds
// 40 pixels, so 5 % of them is 2. Worked out by hand.

struct StretchProbe {
    std::uint8_t in, out;
};

struct StretchCase {
    const char* name;
    std::uint32_t w6, h6;
    std::uint8_t fill;                // every pixel not set below
    std::uint8_t fillOut;             // what it becomes
    std::vector<std::uint8_t> inner;  // inner pixels in row order, when set
    std::vector<std::uint8_t> ring;   // the pixels just outside the inner part, when set
    std::uint32_t low, high;
    std::vector<StretchProbe> probes;  // border pixels of these values and what they become
};

Bytes InnerTails() {
    // Low tail 30, 40, 50 and high tail 220, 210, 200 around 34 pixels of 120: the second
    // value from each end is the level.
    Bytes inner(40, 120);
    inner[3] = 30, inner[17] = 40, inner[25] = 50, inner[8] = 220, inner[30] = 210, inner[39] = 200;
    return inner;
}

const StretchCase kStretchCases[] = {
    // (v - 40) * 255 div 170, inverted: 41 gives 1, 90 gives 75, 125 gives 127 (of 127.5),
    // 209 gives 253.
    {"five_percent_tails",
     30,
     24,
     90,
     180,
     InnerTails(),
     {0, 255},
     40,
     210,
     {{0, 255}, {40, 255}, {41, 254}, {120, 135}, {125, 128}, {209, 2}, {210, 0}, {255, 0}}},
    // One level: the high one is the next value up.
    {"uniform", 30, 24, 140, 255, {}, {}, 140, 141, {{139, 255}, {140, 255}, {141, 0}}},
    {"uniform_white", 30, 24, 255, 0, {}, {}, 254, 255, {{253, 255}, {254, 255}, {255, 0}}},
    // 4 x 4 inner pixels: 5 % of 16 is 0, reached at 0 from below and at 255 from above.
    {"tails_of_none", 24, 24, 100, 155, {}, {}, 0, 255, {{0, 255}, {1, 254}, {100, 155}, {254, 1}}},
    // Nothing inside a 10-pixel border: the frame is only inverted.
    {"no_inner_part", 18, 30, 100, 155, {}, {}, 0, 255, {{0, 255}, {77, 178}, {255, 0}}},
};

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, LevelsFromTheInnerTailsThenInverted) {
    const StretchCase& c = GetParam();
    Bytes frame(static_cast<std::size_t>(c.w6) * c.h6, c.fill);
    std::vector<bool> set(frame.size(), false);
    auto at = [&](std::uint32_t x, std::uint32_t y) -> std::uint8_t& {
        set[y * c.w6 + x] = true;
        return frame[y * c.w6 + x];
    };
    if (!c.inner.empty()) {
        for (std::uint32_t i = 0; i < c.inner.size(); ++i) at(10 + i % 10, 10 + i / 10) = c.inner[i];
    }
    if (!c.ring.empty()) {
        // Counted, these would make the levels 0 and 255.
        for (std::uint32_t x = 9; x <= 20; ++x) at(x, 9) = c.ring[0], at(x, 14) = c.ring[1];
        for (std::uint32_t y = 9; y <= 14; ++y) at(9, y) = c.ring[0], at(20, y) = c.ring[1];
    }
    for (std::uint32_t i = 0; i < c.probes.size(); ++i) at(i, 0) = c.probes[i].in;

    const StretchLevels levels = StretchAndInvert(frame.data(), c.w6, c.h6);
    EXPECT_EQ(levels.low, c.low);
    EXPECT_EQ(levels.high, c.high);
    for (std::uint32_t i = 0; i < c.probes.size(); ++i)
        EXPECT_EQ(at(i, 0), c.probes[i].out) << "from " << int{c.probes[i].in};
    if (!c.inner.empty()) {
        EXPECT_EQ(at(13, 10), 255) << "30, the lowest";
        EXPECT_EQ(at(17, 11), 255) << "40, the low level";
        EXPECT_EQ(at(15, 12), 255 - 15) << "50";
        EXPECT_EQ(at(11, 11), 135) << "120";
        EXPECT_EQ(at(19, 13), 255 - 240) << "200";
        EXPECT_EQ(at(10, 13), 0) << "210, the high level";
        EXPECT_EQ(at(18, 10), 0) << "220";
    }
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (!set[i]) {
            EXPECT_EQ(frame[i], c.fillOut) << "pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, Stretch, ::testing::ValuesIn(kStretchCases),
                         [](const auto& info) { return info.param.name; });

// ---- the masking stages on a 45 x 38 frame of 7 x 6 blocks, worked out by hand.
//
// Print blocks are columns 2..5 of rows 1..5, so the half-size mask (22 x 19) is print in
// columns 6..17 of rows 3..18 (row 18 repeats row 17; column 21 repeats the background of
// column 20). A cell of the 7 x 7 mean stays print when its window's print cells px * py
// exceed 4110 / 12495 of its r x c cells (the mean is 12495 k / (r c) for k background
// cells, background when it reaches 129 * 65 = 8385). So:
//   - the print grows by one cell at every straight edge (3 of 7 columns is print enough);
//   - the corner cells (6, 3) and (17, 3) see 4 x 4 of 49 and turn background (8415 / 65
//     = 129; by 66 it would be 127);
//   - column 19 sees 2 of its 6 columns (16..21) and stays print (8330 / 65 = 128; by 64 it
//     would be 130);
//   - rows 0..2 above the print see 1 of 4, 2 of 5 and 3 of 6 rows.
// The smoothed half mask is print in columns 8..15 of row 1, 7..16 of rows 2 and 3, 6..17 of
// row 4, 5..18 of row 5 and 5..19 of rows 6..18. Doubled, each step of it is two pixels
// wide; the 3 x 3 vote (background at 6 of 9, 6 * 255 / 11 = 139) keeps straight edges
// and convex corners (5 of 9: 115) and fills the pixel in each concave corner of the
// background (4 of 9). Column 44 lies beyond twice the half width and stays background.
struct PrintRun {
    std::uint32_t firstRow, lastRow, firstColumn, lastColumn;
};
constexpr PrintRun kMaskedRuns[] = {
    {2, 2, 16, 31}, {3, 3, 15, 32},   {4, 6, 14, 33},   {7, 7, 13, 34},   {8, 8, 12, 35},
    {9, 9, 11, 36}, {10, 10, 10, 37}, {11, 11, 10, 38}, {12, 37, 10, 39},
};

class MaskStages : public ::testing::Test {
protected:
    static constexpr std::uint32_t w = 45, h = 38, bw = 7, bh = 6;

    static Bytes Input() {
        Bytes input(w * h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                input[y * w + x] = static_cast<std::uint8_t>(1 + (3 * x + 5 * y) % 250);
        return input;
    }

    // The block map at the start of a work buffer full of 0xA5, and a canary behind it.
    Bytes Work(bool (*print)(std::uint32_t column, std::uint32_t row)) {
        const std::uint64_t size = BufferSize(w, h);
        Bytes work(size + 16, 0xA5);
        for (std::uint32_t r = 0; r < bh; ++r)
            for (std::uint32_t c = 0; c < bw; ++c) work[r * bw + c] = print(c, r) ? 0 : 255;
        return work;
    }

    static void ExpectCanary(const Bytes& work) {
        for (std::size_t i = BufferSize(w, h); i < work.size(); ++i) EXPECT_EQ(work[i], 0xA5) << "past the work buffer";
    }

    // The output of the stages for the block map `print` draws, against the print runs
    // given, row by row as pictures ('#' the input pixel, '.' 0), then in place.
    void ExpectMasked(bool (*print)(std::uint32_t, std::uint32_t), const std::vector<PrintRun>& runs) {
        const Bytes input = Input();
        Bytes expected(w * h, 0);
        for (const PrintRun& run : runs)
            for (std::uint32_t y = run.firstRow; y <= run.lastRow; ++y)
                for (std::uint32_t x = run.firstColumn; x <= run.lastColumn; ++x)
                    expected[y * w + x] = input[y * w + x];

        Bytes work = Work(print);
        Bytes output(w * h, 0xEE);
        MaskOutsidePrint(work.data(), w, h, input.data(), output.data());
        ExpectCanary(work);
        for (std::uint32_t y = 0; y < h; ++y) {
            std::string got, want;
            for (std::uint32_t x = 0; x < w; ++x) {
                got += output[y * w + x] == 0 ? '.' : output[y * w + x] == input[y * w + x] ? '#' : '?';
                want += expected[y * w + x] == 0 ? '.' : '#';
            }
            EXPECT_EQ(got, want) << "row " << y;
        }
        EXPECT_EQ(output, expected);

        Bytes frame = input;
        work = Work(print);
        MaskOutsidePrint(work.data(), w, h, frame.data(), frame.data());
        EXPECT_EQ(frame, expected) << "in place";
    }
};

TEST_F(MaskStages, ARectangleOfPrintBlocks) {
    ExpectMasked([](std::uint32_t c, std::uint32_t r) { return c >= 2 && c <= 5 && r >= 1; },
                 std::vector<PrintRun>(std::begin(kMaskedRuns), std::end(kMaskedRuns)));
}

// Only the bottom-right block is print: repeated into half-size column 21 and row 18, it
// spans columns 18..21 and rows 15..18 there. Smoothed, the print is columns 20..21 of row
// 14, 19..21 of row 15, 18..21 of row 16 (4 of 7 columns by 4 of 6 rows; without the
// repeated column 3 of 7 would not be enough) and 17..21 of rows 17 and 18; doubled and
// voted, each concave corner of the background is filled and column 44 stays background.
TEST_F(MaskStages, TheLastBlockReachesTheFramesEdges) {
    ExpectMasked([](std::uint32_t c, std::uint32_t r) { return c == 6 && r == 5; }, {{28, 28, 40, 43},
                                                                                     {29, 29, 39, 43},
                                                                                     {30, 30, 38, 43},
                                                                                     {31, 31, 37, 43},
                                                                                     {32, 32, 36, 43},
                                                                                     {33, 33, 35, 43},
                                                                                     {34, 37, 34, 43}});
}

// All print: the frame passes through but for column 44, which no half-size cell covers.
TEST_F(MaskStages, AllPrintLosesOnlyTheColumnBeyondTheHalfWidth) {
    Bytes work = Work([](std::uint32_t, std::uint32_t) { return true; });
    const Bytes input = Input();
    Bytes output(w * h, 0xEE);
    MaskOutsidePrint(work.data(), w, h, input.data(), output.data());
    ExpectCanary(work);
    Bytes expected = input;
    for (std::uint32_t y = 0; y < h; ++y) expected[y * w + w - 1] = 0;
    EXPECT_EQ(output, expected);
}

TEST(ReduceImage, CornerWeighsTwiceItsEdgesAndFourTimesTheCentre) {
    Bytes patch = {10,  20,  30,  0, 0, 0,  //
                   40,  50,  60,  0, 0, 0,  //
                   70,  80,  90,  0, 0, 0,  //
                   255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};
    Bytes reduced(16, 0xEE);
    ReduceImage(patch.data(), 6, 6, reduced.data());
    // (112 corner + 56 (two edge pixels) + 28 centre) >> 8, weights adding up to 252.
    EXPECT_EQ(reduced[0], 22);
    EXPECT_EQ(reduced[1], 36);
    EXPECT_EQ(reduced[4], 62);
    EXPECT_EQ(reduced[5], 75);
    EXPECT_EQ(reduced[8], 251);
    EXPECT_EQ(reduced[2], 0);
}

// ---- ClassifyBlocks against a plain reading of its description: whole arrays over the
// stream, every intermediate wrapped to 16 bits, steady states before the start.
Bytes ReferenceClassify(const Bytes& reduced, int bw, int bh, int level) {
    const long w4 = 4 * bw;
    const long count = static_cast<long>(bh - 1) * 4 * w4;
    const std::uint8_t* stream = reduced.data() + 2 * w4 + 6;
    std::vector<std::int16_t> I(count), a(count), C(count), D(count), E(count), F(count), Gx(count), Gy(count),
        Gy2(count), K(count);
    auto at = [](const std::vector<std::int16_t>& v, long t, int steady) { return t < 0 ? steady : v[t]; };
    auto w16 = [](long v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); };
    std::vector<std::int64_t> S1(static_cast<std::size_t>(bw) * (bh - 1)), S2(S1.size());
    for (long t = 0; t < count; ++t) {
        I[t] = stream[t];
        a[t] = w16(stream[t] + stream[t + w4 - 1]);
        C[t] = w16(at(a, t - w4 - 1, 510) + at(I, t - 1, 0) + a[t]);
        D[t] = w16(at(C, t - w4 - 1, 1275) + C[t]);
        E[t] = w16(at(C, t - w4, 1275) + at(D, t - w4 + 1, 2550) + D[t]);
        Gy[t] = w16(at(E, t - w4, 6375) - E[t]);
        F[t] = w16(E[t] + at(E, t - w4, 6375));
        Gx[t] = w16(at(F, t - 1, 12750) - F[t]);
        Gy2[t] = w16(Gy[t] + at(Gy, t - 1, 0));
        K[t] = w16(Gx[t] + at(Gx, t - w4, 0));
        const std::int64_t hxx = w16(at(K, t - 1, 0) - K[t]);
        const std::int64_t hxy = w16(at(Gx, t - w4, 0) - Gx[t] + at(Gx, t - w4 - 1, 0) - at(Gx, t - 1, 0));
        const std::int64_t hyy = w16(at(Gy2, t - w4, 0) - Gy2[t] + at(Gy2, t - w4 - 1, 0) - at(Gy2, t - 1, 0));
        const long block = (t / (4 * w4)) * bw + (t % w4) / 4;
        S1[block] += hxx * hxx - hyy * hyy;
        S2[block] += 2 * hxy * (hxx + hyy);
    }
    const std::int64_t T = level < 0 ? 0 : level <= 9 ? level * 10000 : 90000;
    Bytes map(static_cast<std::size_t>(bw) * bh);
    for (long b = 0; b < bw * (bh - 1); ++b) {
        // The sums of the block before, in stream order, as 32-bit two's complement.
        const std::int64_t s1 = b == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(S1[b - 1]));
        const std::int64_t s2 = b == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(S2[b - 1]));
        const std::int64_t u = std::max(std::abs(s1), std::abs(s2)) / 127;
        bool print = false;
        if (u > T) {
            const std::int64_t d = std::max((std::abs(s1) + std::abs(s2)) / 180, u);
            print = ((s1 / d) & 0xFF) != 0 || ((s2 / d) & 0xFF) != 0;
        }
        map[b] = print ? 1 : 0;
    }
    for (int i = 0; i < bw; ++i) map[(bh - 1) * bw + i] = map[(bh - 2) * bw + i];
    return map;
}

TEST(ClassifyBlocks, MatchesAPlainReadingOfTheStream) {
    struct Case {
        int bw, bh, level;
        unsigned seed;
        int noise;  // amplitude of the noise on the ridge pattern
    };
    bool sawPrint = false, sawBackground = false;
    for (const Case& c : {Case{2, 2, 0, 1, 255}, Case{53, 80, 7, 2, 40}, Case{53, 80, 0, 3, 255},
                          Case{17, 9, -3, 4, 10}, Case{17, 9, 12, 5, 255}, Case{40, 30, 3, 6, 0}}) {
        const int w4 = 4 * c.bw, h4 = 4 * c.bh;
        std::mt19937 random(c.seed);
        Bytes reduced(static_cast<std::size_t>(w4) * h4);
        for (int y = 0; y < h4; ++y) {
            for (int x = 0; x < w4; ++x) {
                const double ridge = 100 * std::sin((x + (x / 13) * y * 0.3) * 0.9);
                const int v = 128 + static_cast<int>(ridge) +
                              (c.noise ? static_cast<int>(random() % (2 * c.noise + 1)) - c.noise : 0);
                reduced[y * w4 + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
        Bytes map(static_cast<std::size_t>(c.bw) * c.bh, 0xEE);
        Bytes scratch(ClassifyScratchBytes(c.bw) + 1, 0x5A);
        ClassifyBlocks(reduced.data(), c.bw, c.bh, c.level, map.data(), scratch.data() + 1);
        const Bytes expected = ReferenceClassify(reduced, c.bw, c.bh, c.level);
        EXPECT_EQ(map, expected) << c.bw << " x " << c.bh << " level " << c.level;
        EXPECT_EQ(scratch[0], 0x5A);
        sawPrint |= std::count(expected.begin(), expected.end(), 1) > 0;
        sawBackground |= std::count(expected.begin(), expected.end(), 0) > 0;
    }
    EXPECT_TRUE(sawPrint && sawBackground);
}

// The threshold is L x 10,000 for levels 0..9, 0 below and 90,000 above.
TEST(ClassifyBlocks, TheLevelSetsTheThreshold) {
    const int bw = 30, bh = 30, w4 = 4 * bw;
    Bytes reduced(static_cast<std::size_t>(w4) * 4 * bh);
    for (int y = 0; y < 4 * bh; ++y) {
        for (int x = 0; x < w4; ++x) {
            // Ridge contrast fading from left to right.
            const double amplitude = 120.0 * (w4 - x) / w4;
            reduced[y * w4 + x] = static_cast<std::uint8_t>(128 + amplitude * std::sin((x + y) * 0.7));
        }
    }
    auto printBlocks = [&](int level) {
        Bytes map(bw * bh);
        Bytes scratch(ClassifyScratchBytes(bw));
        ClassifyBlocks(reduced.data(), bw, bh, level, map.data(), scratch.data());
        return std::count(map.begin(), map.end(), 1);
    };
    EXPECT_GT(printBlocks(0), printBlocks(5));
    EXPECT_GT(printBlocks(5), printBlocks(9));
    EXPECT_GT(printBlocks(9), 0);
    EXPECT_EQ(printBlocks(-4), printBlocks(0));
    EXPECT_EQ(printBlocks(40), printBlocks(9));
}

// ---- the component rules, on padded maps drawn by hand

struct PaddedCells {
    PaddedCells(std::uint32_t bw, std::uint32_t bh)
        : bw(bw), bh(bh), cells(bw * (bh + 2)), visited(cells.size()), list(8 * (cells.size() + 2)) {}
    std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return cells[y * bw + x]; }
    void Rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t v) {
        for (std::uint32_t y = y0; y <= y1; ++y)
            for (std::uint32_t x = x0; x <= x1; ++x) at(x, y) = v;
    }
    PaddedMap map() { return {cells.data(), bw, bh}; }
    ComponentScratch scratch() { return {visited.data(), list.data()}; }
    std::uint32_t bw, bh;
    Bytes cells, visited, list;
};

struct SpanCase {
    const char* name;
    std::uint32_t columnSpan, rowSpan;  // max - min
    bool kept;
};

class PrintComponentSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(PrintComponentSpan, NarrowOrShortComponentsGo) {
    const SpanCase& c = GetParam();
    PaddedCells m(40, 50);
    m.Rect(5, 5, 5 + c.columnSpan, 5 + c.rowSpan, 255);
    RemoveSmallBlockComponents(m.map(), m.scratch());
    EXPECT_EQ(m.at(5, 5), c.kept ? 255 : 0);
    EXPECT_EQ(m.at(5 + c.columnSpan, 5 + c.rowSpan), c.kept ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(Spans, PrintComponentSpan,
                         ::testing::Values(SpanCase{"seven_columns_tall", 7, 40, false},
                                           SpanCase{"eight_by_ten", 8, 10, true},
                                           SpanCase{"eight_by_nine", 8, 9, false}),
                         [](const auto& info) { return info.param.name; });

TEST(PrintComponents, DiagonalNeighboursJoinAndOnlyInnerColumnsSeed) {
    PaddedCells m(40, 50);
    // Two 5-column halves touching at one corner span 9 columns and 11 rows together.
    m.Rect(5, 5, 9, 10, 255);
    m.Rect(10, 11, 14, 16, 255);
    // A component in the first column alone is never a seed and stays.
    m.Rect(0, 20, 0, 22, 255);
    RemoveSmallBlockComponents(m.map(), m.scratch());
    EXPECT_EQ(m.at(5, 5), 255);
    EXPECT_EQ(m.at(14, 16), 255);
    EXPECT_EQ(m.at(0, 21), 255);
}

struct HoleCase {
    const char* name;
    std::uint32_t columnSpan, rowSpan;
    bool filled;
};

class HoleSpan : public ::testing::TestWithParam<HoleCase> {};

TEST_P(HoleSpan, HolesUpToTwentyByThirtyAreFilled) {
    const HoleCase& c = GetParam();
    PaddedCells m(60, 60);
    m.Rect(3, 3, 56, 56, 255);
    m.Rect(10, 10, 10 + c.columnSpan, 10 + c.rowSpan, 0);
    FillSmallHoles(m.map(), m.scratch());
    EXPECT_EQ(m.at(10, 10), c.filled ? 255 : 0);
    EXPECT_EQ(m.at(1, 1), 0);  // the surround spans the whole map
}

INSTANTIATE_TEST_SUITE_P(Spans, HoleSpan,
                         ::testing::Values(HoleCase{"twenty_by_thirty", 20, 30, true},
                                           HoleCase{"twenty_one_columns", 21, 30, false},
                                           HoleCase{"thirty_one_rows", 20, 31, false}),
                         [](const auto& info) { return info.param.name; });

TEST(LabelComponents, KeptComponentsGetLayersInSeedOrderUpToTheLimit) {
    PaddedCells m(40, 50);
    m.Rect(2, 2, 12, 14, 255);    // upper
    m.Rect(20, 30, 30, 45, 255);  // lower: seeds run from the bottom row up
    m.Rect(20, 5, 22, 8, 255);    // too small: cleared
    const std::size_t e = m.cells.size();
    Bytes layers(3 * e, 0xEE);
    EXPECT_EQ(LabelComponents(m.map(), m.scratch(), layers.data(), 3), 2u);
    EXPECT_EQ(layers[30 * 40 + 20], 255);
    EXPECT_EQ(layers[2 * 40 + 2], 0);
    EXPECT_EQ(layers[e + 2 * 40 + 2], 255);
    EXPECT_EQ(m.at(21, 6), 0);
    EXPECT_EQ(LabelComponents(m.map(), m.scratch(), layers.data(), 1), 1u);
}

TEST(BoxVote, CellsOutsideTheMapCountZero) {
    PaddedCells m(6, 4);  // 6 x 6 cells, all set
    std::fill(m.cells.begin(), m.cells.end(), 1);
    Bytes temp(m.cells.size());
    BoxVote3(m.map(), 3, temp.data());  // a corner sees 4 of 9
    EXPECT_EQ(m.at(0, 0), 1);
    BoxVote3(m.map(), 4, temp.data());  // not above 4: corners go, edges (6) stay
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_EQ(m.at(0, 1), 1);
    EXPECT_EQ(m.at(2, 2), 1);
    PaddedCells n(7, 5);
    n.at(3, 3) = 1;
    temp.resize(n.cells.size());
    BoxVote5(n.map(), 0, temp.data());  // one set cell spreads over its 5 x 5 window
    EXPECT_EQ(n.at(1, 1), 1);
    EXPECT_EQ(n.at(5, 5), 1);
    EXPECT_EQ(n.at(0, 3), 0);
    EXPECT_EQ(n.at(6, 3), 0);
}

}  // namespace
}  // namespace fpsdk
