/*
 * Tests the vein template matcher. It covers compareVeinTemplates on synthetic fingers with known
 * device codes, malformed headers and null pointers. It covers the descriptor prefilter in
 * fastMatchTemplates and matchTemplatesEx. It also tests the internal steps (finger edges, patch
 * cost, pass weight, match-image planes) one by one. The exactness tests require exact float
 * equality between the fast patch cost, shift search and whole score and the reference matcher,
 * and kPinned fixes the scores that the genuine/impostor and pinned tests share. The last test
 * runs only when sample captures are present.
 */
#include "vein_sdk/vein_matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/fixtures/reference_vein_matcher.h"
#include "vein_sdk/fixtures/synthetic_vein_templates.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using synthetic::Capture;

// Builds a template from the synthetic finger image of capture c. Device 0 is the code whose
// identical payloads score exactly 1000 against each other.
Bytes fingerTemplate(const Capture& c, std::uint8_t device = 0) {
    return synthetic::makeTemplate(synthetic::fingerImage(c), device);
}

// Runs the plain comparison and returns its score. The -1 start exposes a call that left the score
// unwritten. A non-success result is recorded as a test failure, but the score is still returned.
float scoreOf(const Bytes& a, const Bytes& b) {
    float score = -1.0f;
    EXPECT_EQ(kSuccess, compareVeinTemplates(a.data(), b.data(), &score));
    return score;
}

// Takes the template by value and grows it to the length that includes a descriptor. It records
// the descriptor size in the header and stores the floats at the fixed descriptor offset, so
// matchTemplatesEx finds a descriptor in it.
Bytes withDescriptor(Bytes t, const float* values) {
    t.resize(kTemplateWithDescriptorBytes);
    setDescriptorSize(t.data(), kDescriptorBytes);
    writeTemplateDescriptor(t.data(), values);
    return t;
}

// Pairs of captures used by the pinned-score and symmetry tests: the same finger moved and
// noisy, and different fingers.
struct PinnedPair {
    Capture a, b;
    // Device codes written into each template. The genuine/impostor test uses only pairs where
    // both are 0.
    std::uint8_t deviceA, deviceB;
    // Expected score, compared with exact float equality against both the reference and the
    // shipped matcher.
    float score;
};

// Each row of the included table gives capture a, capture b, both device codes and the expected
// score, in that order.
const PinnedPair kPinned[] = {
#include "vein_sdk/tests/vein_matcher_pinned_scores.inc"
};

// The same image goes into both templates, so only the device codes differ. Codes 0/0 and 3/9 give
// 1000 and 26 on both sides gives 896. 26 against 0 or 25 gives 1013 in either order, so scores
// above 1000 occur.
TEST(VeinMatcher, IdenticalPayloadsScoreByDeviceCodes) {
    struct Case {
        std::uint8_t deviceA, deviceB;
        float score;
    };
    const Case cases[] = {{0, 0, 1000.0f},  {3, 9, 1000.0f},  {26, 26, 896.0f},
                          {26, 0, 1013.0f}, {0, 26, 1013.0f}, {26, 25, 1013.0f}};
    const Bytes image = synthetic::fingerImage({.finger = 4, .noise = 6});
    for (const Case& c : cases) {
        const Bytes a = synthetic::makeTemplate(image, c.deviceA);
        const Bytes b = synthetic::makeTemplate(image, c.deviceB);
        EXPECT_EQ(c.score, scoreOf(a, b)) << int(c.deviceA) << "/" << int(c.deviceB);
    }
}

// Even i pairs the same finger and odd i pairs different fingers (finger + 100 stays outside 1 to
// 40). Shifts are random, dy within ±10 and dx within ±4. Device 26 goes on side a when i is
// divisible by 3 and on side b when divisible by 4. For example, i = 0 has 26 on both sides, i = 3
// only on a, and i = 4 only on b.
TEST(VeinMatcher, ScoreDoesNotDependOnTheOrder) {
    // A fixed seed gives the same pairs on every run.
    std::mt19937 rng(2026);
    for (int i = 0; i < 12; ++i) {
        const std::uint32_t finger = rng() % 40 + 1;
        const bool same = i % 2 == 0;
        const Capture ca{.finger = finger,
                         .dy = int(rng() % 21) - 10,
                         .dx = int(rng() % 9) - 4,
                         .noiseSeed = std::uint32_t(rng()),
                         .noise = 12};
        const Capture cb{.finger = same ? finger : finger + 100,
                         .dy = int(rng() % 21) - 10,
                         .dx = int(rng() % 9) - 4,
                         .noiseSeed = std::uint32_t(rng()),
                         .noise = 12};
        const Bytes a = fingerTemplate(ca, i % 3 == 0 ? 26 : 0);
        const Bytes b = fingerTemplate(cb, i % 4 == 0 ? 26 : 0);
        // Exact equality: the matcher must give the same float whichever template comes first, not
        // merely a close one.
        EXPECT_EQ(scoreOf(a, b), scoreOf(b, a)) << "pair " << i;
    }
}

// Uses only pinned pairs with device code 0 on both sides, and the lowest same-finger score must
// exceed the highest different-finger score. The starts of 2000 and -1 lie above and below any
// score these tests expect.
TEST(VeinMatcher, GenuinePairsOutscoreImpostorPairs) {
    float worstGenuine = 2000.0f, bestImpostor = -1.0f;
    for (const PinnedPair& p : kPinned) {
        if (p.deviceA != 0 || p.deviceB != 0) continue;
        const float s = scoreOf(fingerTemplate(p.a), fingerTemplate(p.b));
        if (p.a.finger == p.b.finger)
            worstGenuine = std::min(worstGenuine, s);
        else
            bestImpostor = std::max(bestImpostor, s);
    }
    EXPECT_GT(worstGenuine, bestImpostor);
}

// rawA carries packedImage(imageA) as a raw payload (the false argument), the pixels the packed
// template keeps. It must therefore score the same as packedA against a genuine and an impostor
// template, in both argument orders.
TEST(VeinMatcher, RawTemplateScoresLikeThePackedOne) {
    const Bytes imageA = synthetic::fingerImage({.finger = 5, .dy = 3, .noiseSeed = 1, .noise = 10});
    const Bytes imageB = synthetic::fingerImage({.finger = 5, .dx = -2, .noiseSeed = 2, .noise = 10});
    const Bytes other = synthetic::fingerImage({.finger = 6, .noiseSeed = 3, .noise = 10});
    const Bytes packedA = synthetic::makeTemplate(imageA, 0);
    const Bytes rawA = synthetic::makeTemplate(synthetic::packedImage(imageA), 0, false);
    for (const Bytes* img : {&imageB, &other}) {
        const Bytes b = synthetic::makeTemplate(*img, 0);
        EXPECT_EQ(scoreOf(packedA, b), scoreOf(rawA, b));
        EXPECT_EQ(scoreOf(b, packedA), scoreOf(b, rawA));
    }
}

// A raw image whose only comparable samples are one 14 x 17 patch grid around (50, 100), so
// identical copies score 500 (one point at 1000, the others unusable); rows 0 to 17 take the
// filler that sets the number of zero samples without touching anything the matcher compares.
Bytes sparseTemplate(int zeros) {
    // Zero-filled, so every byte outside the grid and the filler stays zero.
    Bytes image(kImageBytes, 0);
    // 14 rows (74 to 126 by 4) times 17 columns (34 to 66 by 2) gives the 238 grid samples. Their
    // values lie between 40 and 239, never zero.
    for (int r = 74; r <= 126; r += 4)
        for (int c = 34; c <= 66; c += 2) image[r * kImageWidth + c] = std::uint8_t(40 + (r + 3 * c) % 200);
    // The zero count is kImageBytes - 238 - filler = zeros. With 20000 bytes and zeros 17999, the
    // filler is 1763 bytes, which ends in row 17, well above the grid at row 74.
    const int filler = int(kImageBytes) - 238 - zeros;
    for (int i = 0; i < filler; ++i) image[i] = 99;
    return synthetic::makeTemplate(image, 0, false);
}

// The two templates differ by one zero sample only. At 17999 zeros the grid still matches itself
// at 500. At 18000 the comparison succeeds but scores 0 in either order, even against the usable
// template.
TEST(VeinMatcher, NearlyEmptyTemplatesScoreZero) {
    const Bytes usable = sparseTemplate(17999);
    const Bytes empty = sparseTemplate(18000);
    EXPECT_EQ(500.0f, scoreOf(usable, usable));
    float score = -1.0f;
    EXPECT_EQ(kSuccess, compareVeinTemplates(usable.data(), empty.data(), &score));
    EXPECT_EQ(0.0f, score);
    score = -1.0f;
    EXPECT_EQ(kSuccess, compareVeinTemplates(empty.data(), usable.data(), &score));
    EXPECT_EQ(0.0f, score);
    // An all-zero packed image has no comparable samples and scores 0 even against itself.
    const Bytes zero = synthetic::makeTemplate(Bytes(kImageBytes, 0), 0);
    EXPECT_EQ(0.0f, scoreOf(zero, zero));
}

// Each case corrupts one header field of a good template and tries it in either position. Rejected
// records must return kInvalidParameter and zero the preset 321; the unchecked fields must still
// give the identical-payload score 1000. Sizes one away from 32 and 6250, and zero, fail.
TEST(VeinMatcher, RejectsHeadersItDoesNotAccept) {
    struct Case {
        const char* what;
        std::size_t offset;
        int bytes;
        std::uint32_t value;
        std::int32_t result;
    };
    // A changed magic gives kInvalidParameter here, unlike the kBadMagic that matchTemplatesEx
    // returns.
    const Case cases[] = {
        {"magic", kMagicOffset, 4, 0x3153564A, kInvalidParameter},
        {"header size 31", kHeaderSizeOffset, 2, 31, kInvalidParameter},
        {"header size 0", kHeaderSizeOffset, 2, 0, kInvalidParameter},
        {"payload size 6249", kPayloadSizeOffset, 2, 6249, kInvalidParameter},
        {"payload size 6251", kPayloadSizeOffset, 2, 6251, kInvalidParameter},
        {"payload size 0", kPayloadSizeOffset, 2, 0, kInvalidParameter},
        {"descriptor size is not checked", kDescriptorSizeOffset, 2, 77, kSuccess},
        {"quality grade is not checked", kQualityGradeOffset, 1, 200, kSuccess},
    };
    const Bytes good = fingerTemplate({.finger = 8, .noise = 4});
    for (const Case& c : cases) {
        Bytes bad = good;
        // Writes the value at the field's own width, little-endian for 2 and 4 bytes.
        if (c.bytes == 4) writeLe32(bad.data(), c.offset, c.value);
        if (c.bytes == 2) writeLe16(bad.data(), c.offset, std::uint16_t(c.value));
        if (c.bytes == 1) bad[c.offset] = std::uint8_t(c.value);
        for (bool badFirst : {true, false}) {
            float score = 321.0f;
            const Bytes& a = badFirst ? bad : good;
            const Bytes& b = badFirst ? good : bad;
            EXPECT_EQ(c.result, compareVeinTemplates(a.data(), b.data(), &score)) << c.what;
            EXPECT_EQ(c.result == kSuccess ? 1000.0f : 0.0f, score) << c.what;
        }
    }
}

// Only cases with both descriptors set call compareVeinTemplates and matchTemplatesEx, which take
// no descriptors; fastMatchTemplates runs in every case. Where a score pointer is given, its
// preset 55 must come back as 0.
TEST(VeinMatcher, NullPointersAreRejectedBeforeAnythingElse) {
    const Bytes t = fingerTemplate({.finger = 2});
    float near[kDescriptorValues] = {};
    float far[kDescriptorValues] = {};
    // far and near differ by 100 in element 0. That is far enough for the prefilter to return
    // success with score 0 if the pointers passed.
    far[0] = 100.0f;
    const void* v = t.data();
    struct Case {
        const char* what;
        const void *a, *b;
        const float *descA, *descB;
        bool scoreValid;
    };
    const Case cases[] = {
        {"a", nullptr, v, far, near, true},  {"b", v, nullptr, far, near, true}, {"descA", v, v, nullptr, near, true},
        {"descB", v, v, far, nullptr, true}, {"score", v, v, far, near, false},
    };
    for (const Case& c : cases) {
        float score = 55.0f;
        float* s = c.scoreValid ? &score : nullptr;
        if (c.descA != nullptr && c.descB != nullptr) {
            EXPECT_EQ(kInvalidParameter, compareVeinTemplates(c.a, c.b, s)) << c.what;
            if (c.scoreValid) {
                EXPECT_EQ(0.0f, score) << c.what;
            }
            score = 55.0f;
            EXPECT_EQ(kInvalidParameter, matchTemplatesEx(c.a, c.b, s)) << c.what;
            if (c.scoreValid) {
                EXPECT_EQ(0.0f, score) << c.what;
            }
            score = 55.0f;
        }
        // The descriptors are far apart: only the pointer check can give 87.
        EXPECT_EQ(kInvalidParameter, fastMatchTemplates(c.a, c.b, c.descA, c.descB, s)) << c.what;
        if (c.scoreValid) {
            EXPECT_EQ(0.0f, score) << c.what;
        }
    }
}

// Offsets of 2 and 2 give a distance of exactly 8, which is not close, so descriptorDistance here
// acts as a squared distance with a strict < 8 test. Close descriptors give the plain score. Far
// ones give success with 0 without the headers being checked, so the invalid header (size 40)
// fails only in the close cases.
TEST(VeinMatcher, DescriptorPrefilterBoundary) {
    const Bytes a = fingerTemplate({.finger = 3, .noiseSeed = 1, .noise = 8});
    const Bytes b = fingerTemplate({.finger = 3, .dy = 4, .noiseSeed = 2, .noise = 8});
    Bytes invalid = b;
    writeLe16(invalid.data(), kHeaderSizeOffset, 40);
    float plain = 0.0f;
    ASSERT_EQ(kSuccess, compareVeinTemplates(a.data(), b.data(), &plain));
    ASSERT_GT(plain, 0.0f);

    // The largest float below sqrt(8). The ASSERT in the loop checks that its square still lands
    // under 8.
    const float justBelow = std::nextafter(std::sqrt(8.0f), 0.0f);
    struct Case {
        const char* what;
        float d0, d1;
        bool close;
    };
    // 3e19 squared is 9e38, above the float maximum of about 3.4e38. The distance therefore
    // overflows to infinity and must count as far, like NaN and infinity themselves.
    const Case cases[] = {
        {"identical", 0.0f, 0.0f, true},
        {"just below 8", justBelow, 0.0f, true},
        {"exactly 8", 2.0f, 2.0f, false},
        {"far", 30.0f, 0.0f, false},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
        {"infinity", std::numeric_limits<float>::infinity(), 0.0f, false},
        {"overflow to infinity", 3e19f, 3e19f, false},
    };
    for (const Case& c : cases) {
        float descA[kDescriptorValues];
        float descB[kDescriptorValues];
        // Both descriptors share the same base, so only the offsets in elements 0 and 1 set the
        // distance.
        for (std::size_t i = 0; i < kDescriptorValues; ++i) descA[i] = descB[i] = 0.125f * float(i);
        descB[0] += c.d0;
        descB[1] += c.d1;
        if (c.close) {
            ASSERT_LT(descriptorDistance(descA, descB), 8.0f) << c.what;
        }
        EXPECT_EQ(c.close, descriptorsClose(descriptorDistance(descA, descB))) << c.what;

        float score = 77.0f;
        EXPECT_EQ(kSuccess, fastMatchTemplates(a.data(), b.data(), descA, descB, &score)) << c.what;
        EXPECT_EQ(c.close ? plain : 0.0f, score) << c.what;
        score = 77.0f;
        // The bad header is examined only when the descriptors are close; in the far cases the
        // call still succeeds.
        EXPECT_EQ(c.close ? kInvalidParameter : kSuccess,
                  fastMatchTemplates(a.data(), invalid.data(), descA, descB, &score))
            << c.what;
        EXPECT_EQ(0.0f, score) << c.what;

        // The same descriptors stored in the templates (ordinal 105).
        const Bytes ax = withDescriptor(a, descA);
        const Bytes bx = withDescriptor(b, descB);
        // Stored in the templates, the descriptors must steer matchTemplatesEx exactly as the
        // explicit arguments steer fastMatchTemplates.
        score = 77.0f;
        EXPECT_EQ(kSuccess, matchTemplatesEx(ax.data(), bx.data(), &score)) << c.what;
        EXPECT_EQ(c.close ? plain : 0.0f, score) << c.what;
    }
}

// The magic is checked first: a bad one returns kBadMagic and leaves the score untouched, even
// when the descriptors alone would reject the pair. Descriptors act only when both templates carry
// one. Far ones give 0 before the header size is looked at, while with a single descriptor the
// plain match runs, header check included.
TEST(VeinMatcher, ExtendedMatchChecksMagicsThenDescriptors) {
    float farDesc[kDescriptorValues] = {};
    farDesc[0] = 50.0f;
    const float zeroDesc[kDescriptorValues] = {};
    const Bytes a = fingerTemplate({.finger = 9, .noiseSeed = 1, .noise = 8});
    const Bytes b = fingerTemplate({.finger = 9, .dx = 2, .noiseSeed = 2, .noise = 8});
    const Bytes ax = withDescriptor(a, zeroDesc);
    const Bytes bx = withDescriptor(b, farDesc);
    auto badMagic = [](Bytes t) {
        // Changes the first magic byte.
        t[0] = 'k';
        return t;
    };
    auto badHeader = [](Bytes t) {
        // Header size 16, which the plain comparison rejects, as the one-descriptor case shows.
        writeLe16(t.data(), kHeaderSizeOffset, 16);
        return t;
    };
    float plain = 0.0f;
    ASSERT_EQ(kSuccess, compareVeinTemplates(a.data(), b.data(), &plain));

    struct Case {
        const char* what;
        Bytes a, b;
        std::int32_t result;
        float score;  // -1: left as it was
    };
    const Case cases[] = {
        {"bad magic in b, far descriptors", ax, badMagic(bx), kBadMagic, -1.0f},
        {"bad magic in a, far descriptors", badMagic(ax), bx, kBadMagic, -1.0f},
        {"bad magic in both", badMagic(a), badMagic(b), kBadMagic, -1.0f},
        {"bad header, far descriptors: never examined", badHeader(ax), bx, kSuccess, 0.0f},
        {"bad header, one descriptor", badHeader(ax), b, kInvalidParameter, 0.0f},
        {"one descriptor: plain match", ax, b, kSuccess, plain},
        {"other descriptor: plain match", a, bx, kSuccess, plain},
        {"no descriptors: plain match", a, b, kSuccess, plain},
        {"far descriptors", ax, bx, kSuccess, 0.0f},
    };
    for (const Case& c : cases) {
        // The -1 preset lets the kBadMagic rows check that the score was not written.
        float score = -1.0f;
        EXPECT_EQ(c.result, matchTemplatesEx(c.a.data(), c.b.data(), &score)) << c.what;
        EXPECT_EQ(c.score, score) << c.what;
    }
}

// Only rows 50, 100 and 150 hold marks. Row 50 shows the left edge is the outermost mark left of
// column 50 (12, not 49) and the right edge is the mark at 77. Row 100, marked only at column 50,
// gives the defaults 0 and 100. Row 150 shows marks at the image borders, columns 0 and 99.
TEST(VeinMatcherParts, FingerEdgesOnTheThreeRows) {
    Bytes image(kImageBytes, 0);
    auto row = [&](int y) { return image.data() + y * kImageWidth; };
    row(50)[12] = 1;
    row(50)[49] = 1;
    row(50)[77] = 1;
    row(100)[50] = 9;  // column 50 belongs to neither side
    row(150)[0] = 5;
    row(150)[99] = 5;
    const FingerEdges e = findFingerEdges(image.data());
    EXPECT_EQ(12, e.left[0]);
    EXPECT_EQ(77, e.right[0]);
    EXPECT_EQ(0, e.left[1]);
    EXPECT_EQ(100, e.right[1]);
    EXPECT_EQ(0, e.left[2]);
    EXPECT_EQ(99, e.right[2]);
}

// Every pair differs by 3 (100 against 103), and the cost stays 3 as pairs drop out, so it is a
// per-pair mean. The patch grid has 14 row offsets (-26 to 26 by 4) and 17 column offsets (-16 to
// 16 by 2), 238 samples in all. A zero in P removes a pair; 229 pairs still count and 228 give
// kUnusablePatchCost.
TEST(VeinMatcherParts, PatchNeedsAtLeast229Pairs) {
    Bytes P(kImageBytes, 100), Q(kImageBytes, 103);
    EXPECT_EQ(3.0f, patchDifference(P.data(), Q.data(), 50, 100, 0, 0));
    // Zero the comparable samples of P one at a time: 9 missing still count, 10 do not.
    int zeroed = 0;
    // Zeroes grid samples in row order and stops after the tenth.
    for (int r = -26; r <= 26 && zeroed < 10; r += 4) {
        for (int c = -16; c <= 16 && zeroed < 10; c += 2) {
            P[(100 + r) * kImageWidth + 50 + c] = 0;
            ++zeroed;
            const float cost = patchDifference(P.data(), Q.data(), 50, 100, 0, 0);
            EXPECT_EQ(zeroed <= 9 ? 3.0f : kUnusablePatchCost, cost) << zeroed;
        }
    }
    // Patch centres outside columns 0 to 99 are unusable.
    EXPECT_EQ(kUnusablePatchCost, patchDifference(P.data(), Q.data(), -1, 100, 0, 0));
    EXPECT_EQ(kUnusablePatchCost, patchDifference(P.data(), Q.data(), 100, 100, 0, 0));
    // Clipped at the bottom edge: 199 - 150 - 40 = 9 leaves 9 rows, too few pairs.
    EXPECT_EQ(kUnusablePatchCost, patchDifference(P.data(), Q.data(), 50, 150, 0, 40));
}

// Each expected weight is the mean of the two points kept after dropping the lowest score, times 1
// - mix / 1200. Here mix is the summed absolute row and column shift differences of the kept pair.
// When points tie for lowest, the later one is dropped.
TEST(VeinMatcherParts, PassWeightDropsTheLowestPoint) {
    struct Case {
        float s0, s1, s2;
        int shifts[3][2];
        float weight;
    };
    const Case cases[] = {
        // s2 lowest: pair (0, 1); mix = |4 - 0| + |-2 - 2| = 8.
        {900.0f, 800.0f, 100.0f, {{0, 2}, {4, -2}, {40, 40}}, 850.0f * (1.0f - 8.0f / 1200.0f)},
        // all equal: the last true test wins, pair (0, 1).
        {500.0f, 500.0f, 500.0f, {{0, 0}, {0, 12}, {60, 60}}, 500.0f * (1.0f - 12.0f / 1200.0f)},
        // s0 and s1 tie lowest: pair (0, 2).
        {300.0f, 300.0f, 700.0f, {{8, 0}, {-60, 24}, {0, 0}}, 500.0f * (1.0f - 8.0f / 1200.0f)},
        // s0 lowest alone: pair (1, 2).
        {0.0f, 1000.0f, 1000.0f, {{9, 9}, {1, 1}, {1, 1}}, 1000.0f},
    };
    for (const Case& c : cases) {
        ShiftSearch pass;
        const float s[3] = {c.s0, c.s1, c.s2};
        // Fills rowShift, columnShift and score of each point, in that order.
        for (int k = 0; k < 3; ++k) pass.point[k] = {c.shifts[k][0], c.shifts[k][1], s[k]};
        EXPECT_EQ(c.weight, passWeight(pass)) << c.s0 << " " << c.s1 << " " << c.s2;
    }
}

// Random packed payloads must give the same match-image planes whether split straight from the
// payload or from its unpacked image. The 0xEE fill in direct turns any plane byte the direct path
// leaves unwritten into a visible difference.
TEST(VeinMatcherParts, PackedPayloadGivesTheMatchImageOfItsUnpackedImage) {
    std::mt19937 rng(41);
    for (int i = 0; i < 3; ++i) {
        Bytes payload(kPackedPayloadBytes);
        for (auto& v : payload) v = std::uint8_t(rng());
        Bytes image(kImageBytes);
        unpackTemplateImage(payload.data(), image.data());
        MatchImage direct, viaImage;
        std::memset(direct.planes, 0xEE, sizeof direct.planes);
        unpackToMatchImage(payload.data(), direct);
        toMatchImage(image.data(), viaImage);
        EXPECT_EQ(0, std::memcmp(direct.planes, viaImage.planes, sizeof direct.planes)) << i;
    }
}

// The fast matcher against the plain one, on the patch level (clipping at every border, grids
// that start off the usual rows and columns) and on whole searches and scores.
TEST(VeinMatcherExactness, PatchCostsEqualThePlainComputation) {
    // The second image is the same finger shifted by 5 rows and 3 columns with its own noise.
    const Bytes P = synthetic::packedImage(synthetic::fingerImage({.finger = 11, .noiseSeed = 5, .noise = 20}));
    const Bytes Q =
        synthetic::packedImage(synthetic::fingerImage({.finger = 11, .dy = 5, .dx = 3, .noiseSeed = 6, .noise = 20}));
    Bytes dense(kImageBytes);
    std::mt19937 rng(99);
    // Values run from 1 to 255 and are never 0, so every sample is comparable and no pair drops
    // out.
    for (auto& v : dense) v = std::uint8_t(rng() % 255 + 1);
    MatchImage splitP;
    toMatchImage(P.data(), splitP);
    for (const Bytes* q : {&Q, static_cast<const Bytes*>(&dense)}) {
        MatchImage splitQ;
        toMatchImage(q->data(), splitQ);
        // Rows 0 and 199 and columns -2 and 101 put patches on and beyond every border. Shifts up
        // to 68 rows and 45 columns push the compared patch out of the image, so every clipping
        // case occurs.
        for (int y : {0, 3, 50, 100, 150, 197, 199}) {
            for (int x = -2; x <= 101; x += 3) {
                for (int dy = -68; dy <= 68; dy += 7) {
                    for (int dx = -45; dx <= 45; dx += 5) {
                        const float want = reference::patchDifference(P.data(), q->data(), x, y, dx, dy);
                        // ASSERT stops at the first mismatch. The byte-image and split-plane
                        // overloads must both equal the reference exactly.
                        ASSERT_EQ(want, patchDifference(P.data(), q->data(), x, y, dx, dy))
                            << x << "," << y << " by " << dx << "," << dy;
                        ASSERT_EQ(want, patchDifference(splitP, splitQ, x, y, dx, dy))
                            << x << "," << y << " by " << dx << "," << dy;
                    }
                }
            }
        }
    }
}

// For four image pairs, every combination of the four position triples for each image must give
// the reference search's shifts and scores at all three points.
TEST(VeinMatcherExactness, SearchesEqualThePlainComputation) {
    const Bytes P = synthetic::packedImage(synthetic::fingerImage({.finger = 12, .noiseSeed = 1, .noise = 15}));
    const Bytes Q =
        synthetic::packedImage(synthetic::fingerImage({.finger = 12, .dy = -9, .dx = 4, .noiseSeed = 2, .noise = 15}));
    const Bytes R =
        synthetic::packedImage(synthetic::fingerImage({.finger = 13, .dy = 30, .noiseSeed = 3, .noise = 40}));
    // A flat image: every usable shift ties, so the earliest candidate must win.
    const Bytes flat(kImageBytes, 120);
    const std::pair<const Bytes*, const Bytes*> pairs[] = {{&P, &Q}, {&Q, &R}, {&flat, &flat}, {&P, &flat}};
    // The triples include positions at or near the image borders as well as central ones.
    const int xs[][3] = {{50, 50, 50}, {3, 97, 50}, {0, 99, 1}, {45, 52, 60}};
    for (const auto& [a, b] : pairs) {
        for (const auto& xp : xs) {
            for (const auto& xq : xs) {
                const ShiftSearch want = reference::searchBestShifts(a->data(), b->data(), xp, xq);
                const ShiftSearch got = searchBestShifts(a->data(), b->data(), xp, xq);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(want.point[k].rowShift, got.point[k].rowShift) << k;
                    EXPECT_EQ(want.point[k].columnShift, got.point[k].columnShift) << k;
                    EXPECT_EQ(want.point[k].score, got.point[k].score) << k;
                }
            }
        }
    }
}

// Each pinned score must come out exactly from two routes: the reference score of the packed
// images under the same device codes, and the shipped matcher on the templates.
TEST(VeinMatcherExactness, PinnedScores) {
    for (const PinnedPair& p : kPinned) {
        const Bytes a = fingerTemplate(p.a, p.deviceA);
        const Bytes b = fingerTemplate(p.b, p.deviceB);
        const Bytes imgA = synthetic::packedImage(synthetic::fingerImage(p.a));
        const Bytes imgB = synthetic::packedImage(synthetic::fingerImage(p.b));
        const float plain = reference::imageScore(imgA.data(), imgB.data(), p.deviceA, p.deviceB);
        EXPECT_EQ(p.score, plain) << "finger " << p.a.finger << " vs " << p.b.finger;
        EXPECT_EQ(p.score, scoreOf(a, b)) << "finger " << p.a.finger << " vs " << p.b.finger;
    }
}

// Templates from the real captures (6 fingers, 6 captures each): every self-match is perfect,
// the order never matters and a capture is closer to its own finger than to the others.
TEST(VeinMatcherOnCaptures, SelfMatchesSymmetryAndSeparation) {
    // Skips the test when the vein sample folder is absent; otherwise dir names it.
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    std::vector<Bytes> t;
    for (const std::string& name : fixtures::veinCaptureNames()) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        Bytes tmpl(kTemplateBytes, 0);
        ASSERT_EQ(kSuccess, createVeinTemplate(frame.pixels.data(), frame.height, frame.width, tmpl.data()));
        t.push_back(std::move(tmpl));
    }
    double genuine = 0.0, impostor = 0.0;
    int genuineCount = 0, impostorCount = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A template must match itself at exactly 1000.
        EXPECT_EQ(1000.0f, scoreOf(t[i], t[i])) << i;
        for (std::size_t j = i + 1; j < t.size(); ++j) {
            const float s = scoreOf(t[i], t[j]);
            EXPECT_EQ(s, scoreOf(t[j], t[i])) << i << " " << j;
            // Equal i / 6 marks a genuine pair, which relies on veinCaptureNames listing each
            // finger's six captures together.
            if (i / 6 == j / 6) {
                genuine += s;
                ++genuineCount;
            } else {
                impostor += s;
                ++impostorCount;
            }
        }
    }
    // The mean genuine score must beat the mean impostor score by more than 200.
    EXPECT_GT(genuine / genuineCount, impostor / impostorCount + 200.0);
}

}  // namespace
}  // namespace solmirra
