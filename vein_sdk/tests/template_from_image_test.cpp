/*
 * Tests createVeinTemplate and createVeinTemplateWithDescriptor, which take the image as height
 * then width and fill a caller's template buffer in place. The fixture supplies a 400 x 200
 * scanner image and resets allocation-failure injection after each test. The tests cover when an
 * existing header is kept or replaced, which device code selects the edge-guided pipeline,
 * grading, repeatability, refused arguments, allocation failures and the descriptor callback. The
 * real-capture tests run only when sample data is present; they check the combined call against
 * grading, enhancement, orientation and packing run one by one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/enhancement_pipelines.h"
#include "vein_sdk/fixtures/allocation_sweep.h"
#include "vein_sdk/fixtures/grey_image_fixtures.h"
#include "vein_sdk/fixtures/scanner_images.h"
#include "vein_sdk/orientation.h"
#include "vein_sdk/quality_grade.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_alloc.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {
namespace {

using Template = std::array<std::uint8_t, kTemplateWithDescriptorBytes>;

// A nonzero veinShift gives an image whose payload differs from the default one, as
// SameImageGivesTheSameBytes relies on.
std::vector<std::uint8_t> fingerImage(int veinShift = 0) {
    return solmirra::test_images::scannerFingerImage(veinShift);
}

// The payload spans from kPayloadOffset up to kDescriptorOffset; an empty payload means every byte
// there is zero.
bool payloadIsEmpty(const Template& t) {
    return std::all_of(t.begin() + kPayloadOffset, t.begin() + kDescriptorOffset,
                       [](std::uint8_t b) { return b == 0; });
}

std::vector<std::uint8_t> payloadOf(const Template& t) {
    return {t.begin() + kPayloadOffset, t.begin() + kDescriptorOffset};
}

// A template header that the image step accepts as valid, with chosen device code and
// descriptor size and a recognisable reserved area.
Template validHeader(std::uint8_t deviceCode, std::uint16_t descriptorSize) {
    Template t;
    // Filling with 0xA5 first makes untouched reserved and descriptor bytes easy to spot after the
    // call. The header size 32 and payload size 6250 match what createVeinTemplate writes itself.
    t.fill(0xA5);
    writeLe32(t.data(), kMagicOffset, kTemplateMagic);
    writeLe16(t.data(), kHeaderSizeOffset, 32);
    writeLe16(t.data(), kPayloadSizeOffset, 6250);
    setDeviceCode(t.data(), deviceCode);
    setDescriptorSize(t.data(), descriptorSize);
    return t;
}

class TemplateFromImage : public ::testing::Test {
protected:
    // Runs after every test, including failing ones, so allocation-failure settings never carry
    // over into the next test.
    void TearDown() override { solmirra::testing::failAllocationAt(0); }
    const std::vector<std::uint8_t> image = fingerImage();
};

TEST_F(TemplateFromImage, ZeroFilledBufferGetsAFreshHeaderAndAFullPayload) {
    Template t{};
    // The arguments 400 and 200 are height and width; the record size is the header plus payload,
    // 32 + 6250 = 6282, because the descriptor size is 0.
    ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, t.data()), 0);
    TemplateHeader h = readTemplateHeader(t.data());
    EXPECT_EQ(h.magic, kTemplateMagic);
    EXPECT_EQ(h.headerSize, 32);
    EXPECT_EQ(h.payloadSize, 6250);
    EXPECT_EQ(h.deviceCode, 0);
    EXPECT_EQ(h.descriptorSize, 0);
    EXPECT_GE(h.qualityGrade, 1);
    EXPECT_LE(h.qualityGrade, 5);
    EXPECT_FALSE(payloadIsEmpty(t));
    std::int32_t size = 0;
    ASSERT_EQ(getTemplateSize(t.data(), &size), 0);
    EXPECT_EQ(size, 6282);
}

TEST_F(TemplateFromImage, ValidHeaderKeepsDeviceCodeDescriptorAndReservedBytes) {
    Template t = validHeader(5, 256);
    ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, t.data()), 0);
    TemplateHeader h = readTemplateHeader(t.data());
    EXPECT_EQ(h.deviceCode, 5);
    EXPECT_EQ(h.descriptorSize, 256);
    // With a valid header, neither the reserved bytes nor the descriptor area are rewritten.
    for (std::size_t i = kReservedOffset; i < kPayloadOffset; ++i) ASSERT_EQ(t[i], 0xA5) << i;
    for (std::size_t i = kDescriptorOffset; i < t.size(); ++i) ASSERT_EQ(t[i], 0xA5) << i;
}

TEST_F(TemplateFromImage, AnyInvalidHeaderIsReplacedWhole) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint16_t value;
    };
    // Each case breaks one header field. Writing 16 bits at the magic offset changes only the low
    // half of the 32-bit magic, which is enough to invalidate it. Even the raw payload size of
    // 20000 is not accepted here.
    const Case cases[] = {
        {"raw payload size", kPayloadSizeOffset, 20000},
        {"header size", kHeaderSizeOffset, 33},
        {"magic", kMagicOffset, 0x4B4B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template t = validHeader(26, 256);
        writeLe16(t.data(), c.offset, c.value);
        ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, t.data()), 0);
        TemplateHeader h = readTemplateHeader(t.data());
        EXPECT_EQ(h.magic, kTemplateMagic);
        EXPECT_EQ(h.payloadSize, 6250);
        EXPECT_EQ(h.deviceCode, 0);
        EXPECT_EQ(h.descriptorSize, 0);
        // A replaced header also has its reserved area zeroed, not just its fields reset.
        for (std::size_t i = kReservedOffset; i < kPayloadOffset; ++i) ASSERT_EQ(t[i], 0) << i;
    }
}

TEST_F(TemplateFromImage, OnlyDeviceCode26TakesTheEdgeGuidedPipeline) {
    Template reference = validHeader(0, 0);
    ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, reference.data()), 0);
    struct Case {
        std::uint8_t code;
        bool sameAsDefault;
    };
    // Codes 25, 27 and 255 must give the same payload as code 0; only code 26 changes it. Every
    // code is kept in the header.
    for (Case c : {Case{25, true}, Case{27, true}, Case{255, true}, Case{26, false}}) {
        SCOPED_TRACE(int(c.code));
        Template t = validHeader(c.code, 0);
        ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, t.data()), 0);
        EXPECT_EQ(readTemplateHeader(t.data()).deviceCode, c.code);
        EXPECT_EQ(payloadOf(t) == payloadOf(reference), c.sameAsDefault);
    }
}

TEST_F(TemplateFromImage, SaturatedImageGivesGradeFiveAndAnEmptyPayload) {
    // A uniform bright frame must be graded 5 and must leave an all-zero payload over the 0x77
    // fill, so the payload is written even when it is empty.
    std::vector<std::uint8_t> bright(image.size(), 240);
    Template t;
    t.fill(0x77);
    ASSERT_EQ(createVeinTemplate(bright.data(), 400, 200, t.data()), 0);
    EXPECT_EQ(readTemplateHeader(t.data()).qualityGrade, 5);
    EXPECT_TRUE(payloadIsEmpty(t));
}

TEST_F(TemplateFromImage, SameImageGivesTheSameBytes) {
    Template a{}, b{};
    ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, a.data()), 0);
    ASSERT_EQ(createVeinTemplate(image.data(), 400, 200, b.data()), 0);
    EXPECT_EQ(a, b);
    Template other{};
    std::vector<std::uint8_t> shifted = fingerImage(40);
    ASSERT_EQ(createVeinTemplate(shifted.data(), 400, 200, other.data()), 0);
    EXPECT_NE(payloadOf(a), payloadOf(other));
}

TEST_F(TemplateFromImage, RefusesNullPointersAndOtherShapesWithNothingWritten) {
    struct Case {
        std::int32_t height, width;
    };
    // A buffer large enough for every shape, so that a refusal is the only correct answer.
    std::vector<std::uint8_t> big(401 * 401, 100);
    // Shapes are rejected unless they are exactly 400 high and 200 wide, so a swapped 200 x 400
    // also returns 87, and the zeroed buffer must stay unchanged.
    for (Case c : {Case{400, 199}, Case{401, 200}, Case{200, 400}, Case{0, 0}, Case{-400, 200}, Case{400, -200}}) {
        SCOPED_TRACE(::testing::Message() << c.height << " x " << c.width);
        Template t{};
        EXPECT_EQ(createVeinTemplate(big.data(), c.height, c.width, t.data()), 87);
        EXPECT_EQ(t, Template{});
    }
    Template t{};
    EXPECT_EQ(createVeinTemplate(nullptr, 400, 200, t.data()), 87);
    EXPECT_EQ(t, Template{});
    // A null output is refused with the same code; there is no buffer to inspect.
    EXPECT_EQ(createVeinTemplate(image.data(), 400, 200, nullptr), 87);
}

TEST_F(TemplateFromImage, EveryAllocationFailureGivesNotEnoughMemoryAndLeaksNothing) {
    const auto create = [&] {
        Template t{};
        return createVeinTemplate(image.data(), 400, 200, t.data());
    };
    // Every injected allocation failure must come back as kNotEnoughMemory, and the sweep must
    // report at least one.
    EXPECT_GE(fixtures::expectEveryAllocationFailureGives(kNotEnoughMemory, create), 1);
}

std::int32_t descriptorOfSevens(const std::uint8_t*, std::int32_t, std::int32_t, void* out) {
    // Sixty-four floats make the 256 bytes that the descriptor size field is expected to hold.
    float values[64];
    std::fill(std::begin(values), std::end(values), 7.0f);
    std::memcpy(out, values, sizeof values);
    return 0;
}
// Returns 50 without writing anything; the descriptor variant must hand that code back unchanged.
std::int32_t noDescriptor(const std::uint8_t*, std::int32_t, std::int32_t, void*) { return 50; }
// A global, because a plain function pointer cannot carry its own count.
int g_descriptorCalls = 0;
std::int32_t countingDescriptor(const std::uint8_t* image, std::int32_t h, std::int32_t w, void* out) {
    ++g_descriptorCalls;
    return descriptorOfSevens(image, h, w, out);
}

TEST_F(TemplateFromImage, DescriptorVariantWritesTheDescriptorAndItsSize) {
    Template t{};
    ASSERT_EQ(createVeinTemplateWithDescriptor(image.data(), 400, 200, t.data(), descriptorOfSevens), 0);
    EXPECT_EQ(readTemplateHeader(t.data()).descriptorSize, 256);
    float values[64];
    readTemplateDescriptor(t.data(), values);
    for (float v : values) ASSERT_EQ(v, 7.0f);
    std::int32_t size = 0;
    ASSERT_EQ(getTemplateSize(t.data(), &size), 0);
    // The size now includes the descriptor: 32 + 6250 + 256 = 6538.
    EXPECT_EQ(size, 6538);
}

TEST_F(TemplateFromImage, MissingDescriptorLeavesZerosNotTheOldFinger) {
    Template t{};
    ASSERT_EQ(createVeinTemplateWithDescriptor(image.data(), 400, 200, t.data(), descriptorOfSevens), 0);
    // The first call leaves sevens in the descriptor; the failed second call must clear them to
    // zeros while still writing the payload and keeping size 256.
    ASSERT_EQ(createVeinTemplateWithDescriptor(image.data(), 400, 200, t.data(), noDescriptor), 50);
    EXPECT_EQ(readTemplateHeader(t.data()).descriptorSize, 256);
    EXPECT_TRUE(std::all_of(t.begin() + kDescriptorOffset, t.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(payloadIsEmpty(t));
}

TEST_F(TemplateFromImage, DescriptorVariantStopsAtATemplateFailure) {
    Template t{};
    g_descriptorCalls = 0;
    // A width of 199 fails the template step, so the callback must never run and the buffer must
    // stay as it was.
    EXPECT_EQ(createVeinTemplateWithDescriptor(image.data(), 400, 199, t.data(), countingDescriptor), 87);
    EXPECT_EQ(g_descriptorCalls, 0);
    EXPECT_EQ(t, Template{});
}

TEST(TemplateFromRealCapture, GivesAGradedTemplateWithAFingerInIt) {
    SKIP_WITHOUT_SAMPLE_DATA(path, "vein/1_01.pgm");
    support::GreyFrame frame;
    ASSERT_TRUE(support::readPgm(path, frame));
    ASSERT_EQ(frame.width, 200);
    ASSERT_EQ(frame.height, 400);
    Template t{};
    ASSERT_EQ(createVeinTemplate(frame.pixels.data(), 400, 200, t.data()), 0);
    const int grade = readTemplateHeader(t.data()).qualityGrade;
    EXPECT_GE(grade, 1);
    EXPECT_LE(grade, 5);
    const auto nonZero =
        std::count_if(t.begin() + kPayloadOffset, t.begin() + kDescriptorOffset, [](std::uint8_t b) { return b != 0; });
    // The check requires more than 1000 nonzero payload bytes out of 6250.
    EXPECT_GT(nonZero, 1000);
}

// The template step runs the grade and the enhancement together; its bytes are those of the
// steps run one by one, for both pipelines, on every capture.
TEST(TemplateFromRealCapture, EveryCaptureGivesTheGradeAndPayloadOfTheSeparateSteps) {
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    for (const std::string& name : fixtures::veinCaptureNames()) {
        support::GreyFrame frame;
        ASSERT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        for (std::uint8_t code : {std::uint8_t{0}, kEdgeGuidedDeviceCode}) {
            SCOPED_TRACE(name + " device code " + std::to_string(code));
            Template t = validHeader(code, 0);
            ASSERT_EQ(createVeinTemplate(frame.pixels.data(), 400, 200, t.data()), 0);

            int grade = 0, hw = 0, hh = 0;
            ASSERT_EQ(gradeImageQuality(frame.pixels.data(), 400, 200, &grade), 0);
            std::vector<std::uint8_t> half(100 * 200), upright(100 * 200);
            using Pipeline = std::int32_t (*)(const std::uint8_t*, std::uint8_t*, int, int, int*, int*);
            const Pipeline enhance =
                code == kEdgeGuidedDeviceCode ? Pipeline{&enhanceVeinImageEdgeGuided} : Pipeline{&enhanceVeinImage};
            // Enhancement reports the dimensions of its half-size output in hw and hh. Orientation
            // then turns that into an upright 100 x 200 image, and packing it gives the payload
            // the combined call must match.
            ASSERT_EQ(enhance(frame.pixels.data(), half.data(), 200, 400, &hw, &hh), 0);
            ASSERT_EQ(normaliseOrientation(half.data(), upright.data(), nullptr, hw, hh), 0);
            Template expected{};
            packTemplateImage(upright.data(), templatePayload(expected.data()));

            EXPECT_EQ(readTemplateHeader(t.data()).qualityGrade, grade);
            EXPECT_EQ(payloadOf(t), payloadOf(expected));
        }
    }
}

}  // namespace
}  // namespace solmirra
