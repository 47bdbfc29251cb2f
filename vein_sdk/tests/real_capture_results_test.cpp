// Results of the whole pipeline on the real captures, pinned as the win64 build computes
// them (that build ships). The host build gives the same on all of them: glibc and MinGW
// differ in the last bit of atan, sin and cos now and then, but not for these images, and a
// last-bit change of sin or cos is absorbed by the 1/128-sample truncation of the turn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/enhancement_pipelines.h"
#include "vein_sdk/orientation.h"
#include "vein_sdk/quality_grade.h"
#include "vein_sdk/result_codes.h"

namespace solmirra {
namespace {

// One row per capture; the expected values are the win64 results. A last-bit change in any stage
// changes a hash and fails the row.
struct Pinned {
    const char* name;
    std::uint64_t angleBits;   // normaliseOrientation's angle, bit for bit
    std::uint64_t half;        // FNV-1a of enhanceVeinImage's half image
    std::uint64_t edgeGuided;  // FNV-1a of enhanceVeinImageEdgeGuided's half image
    std::uint64_t upright;     // FNV-1a of the turned half image
    int grade;
};

// clang-format off
const Pinned kPinned[] = {
    {"1_01", 0x3fa829c1ea0de2c0ull, 0x22b61e53763ead5bull, 0xe5d6af068bb62119ull, 0x5af2807a7a59e9ddull, 3},
    {"1_02", 0x3f9b3cb77a34d400ull, 0x17e9d5941fe004e8ull, 0x3fbcd1fd19682d29ull, 0xb7fb5e63b239af8dull, 4},
    {"1_03", 0x3fb6fa9efcd88ea0ull, 0xef3c650e685697aaull, 0x103fb7fe3f99243bull, 0xbb1109243ada6d96ull, 3},
    {"1_04", 0x3f8714359f41e600ull, 0x03bf47378b3cc3e8ull, 0x778e1d95a97b6a2eull, 0x145c5367660dc564ull, 4},
    {"1_05", 0x3fb5a5f4c99320c0ull, 0xa9e5881231dc2a7cull, 0x24f43e2f4eacbd89ull, 0x4ef16aa15b070c1bull, 3},
    {"1_06", 0x3fad5477b02f6000ull, 0x4f5e4816910876f2ull, 0x0f23ca0b07508089ull, 0x3664bcd031dea56cull, 3},
    {"2_01", 0x3f814273eddef000ull, 0x6ddafa2b7b7e2a6full, 0x35cff9f2ce86dfe2ull, 0x2d6e680ca30f683full, 3},
    {"2_02", 0x3f828b8233e70400ull, 0x4fab8eb89c142c56ull, 0xb1dff470689b2862ull, 0x42440004532d35f4ull, 3},
    {"2_03", 0x3f8262e5ce38c400ull, 0x510ce7f31a82bf9eull, 0xcab31838796ec9c6ull, 0x2093f32b31b2b318ull, 3},
    {"2_04", 0x3f811c1529402000ull, 0x2b4739efeff26501ull, 0x6d43b504c70d845bull, 0x35e6cce80f6dabf6ull, 3},
    {"2_05", 0x3f83ea227e48e200ull, 0x3803840d60cfb815ull, 0x7968fa03da127b14ull, 0x8ea837a70ce7c067ull, 3},
    {"2_06", 0x3f8234466108eb00ull, 0xb7babc816cea9807ull, 0x5c731579aae8bc1cull, 0x1e47d4205ae1d175ull, 3},
    {"3_01", 0x3f564691a0ac3000ull, 0xef8f7dd2a38e9dd2ull, 0x98ff285dde2338c4ull, 0x2c64073d4e8298f2ull, 3},
    {"3_02", 0x3fae0dbebd134500ull, 0xc03cb109d941f0cbull, 0x95db9a75671ec781ull, 0xff430c3be6b4f231ull, 3},
    {"3_03", 0x3fa96a2483167000ull, 0x1dd83c0cdab3efa4ull, 0xbfc6589b805ce17aull, 0x97015532811797e8ull, 4},
    {"3_04", 0x3fafcff5d884c280ull, 0x6f1089cadd1ce3e1ull, 0xa46f2397d95f0563ull, 0xb7e891aa059b3a2cull, 3},
    {"3_05", 0x3fb8d57a3e284180ull, 0x259bac7fafa1feedull, 0xe7dbc986baddcb10ull, 0x1a5a3ebdbb48e847ull, 4},
    {"3_06", 0x3f83c86177420400ull, 0xab112878a46d471aull, 0x1f5a323520ec47a6ull, 0x67ac28a875306777ull, 4},
    {"4_01", 0xbf636e8b945f9e00ull, 0xa19e73790a68c7fbull, 0x0ca783d562d531d7ull, 0x6aaec15a00a5fa9bull, 3},
    {"4_02", 0x3fc0517ca51a3410ull, 0xcbd60a38e8f99f6dull, 0x709039643a62c930ull, 0x05ca2b0c7a2fe9e2ull, 3},
    {"4_03", 0xbfb00f38e03a0b10ull, 0xccf9644bf12dc452ull, 0x03cb122d78d2a2d8ull, 0x138e3411a8505c09ull, 4},
    {"4_04", 0x3f7647a7feef7600ull, 0x8c28147098f0e3adull, 0x959f14606c7955f3ull, 0x540f08502ec5c388ull, 5},
    {"4_05", 0xbf94a927a6740d80ull, 0xd7cabc69d7f76f69ull, 0xc552925b5f78465cull, 0x3dbd039687ecd015ull, 4},
    {"4_06", 0x3fad3be2c2884200ull, 0xc807d81d68d50ee1ull, 0x42d54b224ea69b8dull, 0xfee153610e5900d8ull, 3},
    {"5_01", 0xbfa69b5cbae85040ull, 0x6bcd458119183225ull, 0x6ffabe1212cc2e43ull, 0xe5dfb55e5f6c4496ull, 2},
    {"5_02", 0xbf9cf6ce7f4536c0ull, 0x99a2ce5bf49cff8aull, 0xa63d37d55c83e699ull, 0xdc59fbd1f96c1b3eull, 3},
    {"5_03", 0xbf9c3ad49fa5cf00ull, 0x71aac1a6119b88f5ull, 0xac894dbba21f58cbull, 0x9e17b301288b9ae5ull, 2},
    {"5_04", 0xbf93cfa31e5b1180ull, 0x4fa6524d1693292bull, 0x87a1bd56d064907dull, 0x72dce8988ae3afccull, 2},
    {"5_05", 0x3ed6c578abe00000ull, 0xd816951c494accfcull, 0x2528b52d75180969ull, 0xba3d29b18be043b1ull, 2},
    {"5_06", 0x3fb8a98fa0054380ull, 0x7a2eff3f97e69f5dull, 0x5cf418f76f7092cdull, 0x0778e478007c6548ull, 2},
    {"6_01", 0x3fb0ea3c6905b480ull, 0xf15f4f0d7cbf7a1eull, 0x0e2742b403019e41ull, 0x5f5fe0ae14b6d52eull, 5},
    {"6_02", 0x3fa8f9111a217200ull, 0x2b9b9cbb71b14e75ull, 0xaff28deb59d62373ull, 0x2536c40e3f7951c4ull, 5},
    {"6_03", 0x3f9da8bf1b1c7c00ull, 0x49509fed38b51af2ull, 0x1c2d52391b6b912cull, 0x3c6955d512d595bfull, 5},
    {"6_04", 0x3fa1ebe2f5153480ull, 0x84934160c1a13ed2ull, 0xe5d72be6b9bbfd7cull, 0x23319a660d54ae25ull, 5},
    {"6_05", 0x3fa0ea8097ac0e00ull, 0xa0df5bbe0d16f9a3ull, 0xa97e3e987ea925afull, 0xc813a0a9f7f0496aull, 5},
    {"6_06", 0x3fa819bcb2741080ull, 0x87d9c564c02db44eull, 0x1c39c983f3d7017dull, 0x2275cb08b2c4aa2full, 5},
};
// clang-format on

std::uint64_t fnv1a(const std::vector<std::uint8_t>& v) {
    // The 64-bit FNV offset basis; an empty buffer hashes to this value.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : v) {
        h ^= b;
        // The 64-bit FNV prime. XOR before multiply is what makes this FNV-1a rather than FNV-1.
        h *= 1099511628211ull;
    }
    return h;
}

TEST(RealCaptureResults, MatchTheShippedBuildBitForBit) {
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    // The ASSERTs inside stop the test at the first capture that cannot be read or has the wrong
    // size.
    for (const Pinned& p : kPinned) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + p.name + ".pgm", frame)) << p.name;
        // The pinned values hold only for 200 x 400 frames; the half buffers below assume it.
        ASSERT_EQ(frame.width, 200);
        ASSERT_EQ(frame.height, 400);
        // Each half image is 100 x 200, half of each dimension, and the three buffers are hashed
        // whole.
        std::vector<std::uint8_t> half(100 * 200), edge(100 * 200), upright(100 * 200);
        // Both enhancement calls write hw and hh; the values the second leaves are those passed to
        // normaliseOrientation.
        int hw = 0, hh = 0, grade = 0;
        double angle = 0;
        ASSERT_EQ(enhanceVeinImage(frame.pixels.data(), half.data(), 200, 400, &hw, &hh), kSuccess);
        ASSERT_EQ(enhanceVeinImageEdgeGuided(frame.pixels.data(), edge.data(), 200, 400, &hw, &hh), kSuccess);
        // The turn works on the plain half image, not the edge-guided one, so the upright hash
        // follows the half hash.
        ASSERT_EQ(normaliseOrientation(half.data(), upright.data(), &angle, hw, hh), kSuccess);
        // Graded from the full frame, with height before width.
        ASSERT_EQ(gradeImageQuality(frame.pixels.data(), 400, 200, &grade), kSuccess);
        std::uint64_t bits = 0;
        // Comparing raw bits catches last-place differences and a sign change at zero, which
        // comparing doubles could let pass.
        std::memcpy(&bits, &angle, sizeof bits);
        // The decimal angle is printed beside the bits to help read a mismatch.
        EXPECT_EQ(bits, p.angleBits) << p.name << " angle " << angle;
        EXPECT_EQ(fnv1a(half), p.half) << p.name;
        EXPECT_EQ(fnv1a(edge), p.edgeGuided) << p.name;
        EXPECT_EQ(fnv1a(upright), p.upright) << p.name;
        EXPECT_EQ(grade, p.grade) << p.name;
    }
}

}  // namespace
}  // namespace solmirra
