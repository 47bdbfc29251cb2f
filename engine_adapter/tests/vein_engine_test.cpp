/*
 * Tests VeinEngine over a scripted vein SDK and, where sample captures exist, the core one. A
 * replaced nothrow array new lets a test make one allocation fail. A scripted image call records
 * what extraction passes to the SDK and answers with a chosen result. The fixture cases cover
 * initialising, extracting, choosing the match threshold by index or by registry value, and the
 * length checks that turn a short template into an error before the SDK's match is reached.
 */
#include "engine_adapter/vein_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_adapter/tests/engine_fakes.h"
#include "support/pgm_image.h"
#include "support/sample_data.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_matcher.h"
#include "vein_sdk/vein_template.h"

namespace {
// The count of nothrow array allocations left before one fails. 0 means none is made to fail.
int g_failNothrowArrays = 0;
}  // namespace

void haskeld::test::FailNextNothrowArrayNew() { g_failNothrowArrays = 1; }

// Through the throwing form, so that a sanitizer pairs it with delete[] as usual.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    // With the count at 1, the next call brings it to 0 and returns null. Later calls find 0 and
    // allocate normally, so only that one allocation fails.
    if (g_failNothrowArrays > 0 && --g_failNothrowArrays == 0) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        // The nothrow form must not throw, so a bad_alloc from the throwing form becomes a null
        // result.
        return nullptr;
    }
}

namespace haskeld {
namespace {

using test::CoreVeinSdk;
using test::FakeSettingsStore;
using test::ScriptedVeinSdk;

// What the image call saw and answers.
struct ImageCall {
    int calls = 0;
    bool bufferWasZero = false;
    std::int32_t height = 0, width = 0;
    // What the scripted image call returns. 0 is success and writes a template header; any other
    // value leaves the buffer unwritten.
    std::int32_t result = 0;
};
// A global, because the image call is a plain function pointer with no context argument. SetUp
// resets it before each fixture test.
ImageCall g_imageCall;

std::int32_t KST_WINBIO_CALL ScriptedCreateTemplate(const std::uint8_t*, std::int32_t height, std::int32_t width,
                                                    void* tmpl) {
    ImageCall& c = g_imageCall;
    ++c.calls;
    auto* bytes = static_cast<std::uint8_t*>(tmpl);
    // Looks over the whole template capacity, not just the header, to show the engine hands over a
    // zeroed buffer on each call.
    c.bufferWasZero = std::all_of(bytes, bytes + kVeinTemplateCapacity, [](std::uint8_t b) { return b == 0; });
    c.height = height;
    c.width = width;
    // Only on success does a header with the template magic go into the buffer. The extraction
    // test checks that magic through GetCurrentTemplate.
    if (c.result == 0) solmirra::prepareTemplateHeader(tmpl);
    return c.result;
}

// A 6282-byte record whose header says a packed payload.
std::vector<std::uint8_t> PackedTemplate(std::size_t length = solmirra::kTemplateBytes) {
    // The vector is made at least one header long, so prepareTemplateHeader always has room for a
    // full header. Resizing afterwards cuts it to length: PackedTemplate(31) is the first 31 bytes
    // of a header.
    std::vector<std::uint8_t> t(std::max<std::size_t>(length, solmirra::kHeaderBytes), 0);
    solmirra::prepareTemplateHeader(t.data());
    t.resize(length);
    return t;
}

DataRef Ref(const std::vector<std::uint8_t>& bytes) {
    // The size is narrowed to 32 bits; the test buffers are far smaller than that.
    return DataRef{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

class VeinEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_imageCall = ImageCall{};
        // Each fixture test extracts through the scripted image call unless it clears the pointer
        // itself.
        sdk.createTemplate = &ScriptedCreateTemplate;
    }

    ScriptedVeinSdk sdk;
    // One full image of kVeinImageBytes, every pixel 90; the engine reads it as 400 rows of 200.
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kVeinImageBytes, 90);
};

TEST_F(VeinEngineTest, StartsAtIndexTwoAndInitialisesToOneSampleOfTheTemplateSize) {
    VeinEngine engine(sdk);
    EXPECT_EQ(engine.ThresholdIndex(), 2);
    EXPECT_EQ(engine.GetTemplateCapacity(), 0u);
    ASSERT_EQ(engine.Initialize(), S_OK);
    // The capacity is 0 until Initialize allocates the template buffer and 6282 afterwards, while
    // the current template stays empty until an extraction.
    EXPECT_EQ(engine.GetTemplateCapacity(), 6282u);
    EXPECT_EQ(engine.GetSampleHint(), 1u);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
}

TEST_F(VeinEngineTest, WithoutTheImageCallInitialiseFailsAndExtractionIsAnError) {
    sdk.createTemplate = nullptr;
    VeinEngine engine(sdk);
    EXPECT_EQ(engine.Initialize(), E_INVALIDARG);
    // Without the image call, extraction reports an error rather than a poor sample.
    EXPECT_EQ(engine.ExtractFeatures(Ref(image)), kExtractError);
}

TEST_F(VeinEngineTest, WithoutATemplateBufferInitialiseIsOutOfMemory) {
    VeinEngine engine(sdk);
    // The engine's next nothrow array allocation fails, which Initialize reports as out of memory.
    test::FailNextNothrowArrayNew();
    EXPECT_EQ(engine.Initialize(), E_OUTOFMEMORY);
    EXPECT_EQ(engine.ExtractFeatures(Ref(image)), kExtractError);
    // With no buffer, the image call is never made.
    EXPECT_EQ(g_imageCall.calls, 0);
}

TEST_F(VeinEngineTest, AnEngineNeverInitialisedIsDestroyedCleanly) {
    VeinEngine engine(sdk);
    EXPECT_EQ(engine.ExtractFeatures(Ref(image)), kExtractError);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
    EXPECT_EQ(g_imageCall.calls, 0);
}

TEST_F(VeinEngineTest, ExtractionFillsTheZeroedBufferFromA200By400Image) {
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(image)), kExtractTemplateMade);
    EXPECT_EQ(g_imageCall.calls, 1);
    EXPECT_TRUE(g_imageCall.bufferWasZero);
    EXPECT_EQ(g_imageCall.height, 400);
    EXPECT_EQ(g_imageCall.width, 200);
    const DataRef current = engine.GetCurrentTemplate();
    EXPECT_EQ(current.Length, 6282u);
    EXPECT_TRUE(solmirra::hasTemplateMagic(current.Data));
}

TEST_F(VeinEngineTest, AFailedExtractionEmptiesTheTemplateAndAMatchWithItIsAnError) {
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(image)), kExtractTemplateMade);
    // 8 stands for any nonzero SDK result.
    g_imageCall.result = 8;
    EXPECT_EQ(engine.ExtractFeatures(Ref(image)), kExtractError);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
    // The buffer still holds the earlier template: only the length tells it is gone.
    EXPECT_EQ(engine.Match(engine.GetCurrentTemplate(), Ref(PackedTemplate())), kMatchError);
    // The match is refused from the empty length alone, before the SDK's match is called.
    EXPECT_EQ(sdk.matchCalls, 0);
}

TEST_F(VeinEngineTest, AShortImageIsAPoorSampleAndNeverReachesTheSdk) {
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(image)), kExtractTemplateMade);
    // An image one byte short, a null image of full length and a zero-length image are each a poor
    // sample. Only the first, whole extraction reached the image call, and the poor sample also
    // empties the current template.
    image.pop_back();
    EXPECT_EQ(engine.ExtractFeatures(Ref(image)), kExtractPoorQuality);
    EXPECT_EQ(engine.ExtractFeatures(DataRef{nullptr, kVeinImageBytes}), kExtractPoorQuality);
    EXPECT_EQ(engine.ExtractFeatures(DataRef{image.data(), 0}), kExtractPoorQuality);
    EXPECT_EQ(g_imageCall.calls, 1);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
}

TEST_F(VeinEngineTest, EnrollmentKeepsTheLastExtractedTemplate) {
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(image)), kExtractTemplateMade);
    // With no samples given, building the enrollment template returns 0 and leaves the last
    // extracted template as it was.
    EXPECT_EQ(engine.BuildEnrollmentTemplate(nullptr, 0), 0);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 6282u);
}

TEST_F(VeinEngineTest, TheScoreMustLieStrictlyAboveTheThresholdOfTheIndex) {
    struct Case {
        std::int32_t index;
        float score;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At each index, a score equal to the threshold is no match and one 0.5 above it is a match;
    // at index 2, 550.0 is refused and 550.5 accepted. NaN compares false both ways and so never
    // matches. Infinity lies above every threshold.
    const Case cases[] = {
        {2, 550.0f, kMatchNone},
        {2, 550.5f, kMatchFound},
        {2, nan, kMatchNone},
        {2, -nan, kMatchNone},
        {0, 476.0f, kMatchNone},
        {0, 476.5f, kMatchFound},
        {1, 500.5f, kMatchFound},
        {3, 575.0f, kMatchNone},
        {4, 585.0f, kMatchNone},
        {4, 585.5f, kMatchFound},
        {4, std::numeric_limits<float>::infinity(), kMatchFound},
    };
    const std::vector<std::uint8_t> probe = PackedTemplate(), stored = PackedTemplate();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.score));
        // A fresh engine per case, so each index is set before Initialize. The SDK is shared and
        // only its score changes.
        VeinEngine engine(sdk);
        engine.SetThresholdIndex(c.index);
        ASSERT_EQ(engine.Initialize(), S_OK);
        sdk.score = c.score;
        EXPECT_EQ(engine.Match(Ref(probe), Ref(stored)), c.expected);
    }
}

TEST_F(VeinEngineTest, TheRegistryIndexChoosesTheThreshold) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> value;
        std::int32_t index;
    };
    // 7 and 0xFFFFFFFF (read as -1) fall outside the table and, like an absent value, give the
    // default index 2. A stored 0 chooses index 0.
    const Case cases[] = {{"absent", std::nullopt, 2}, {"7", 7u, 2}, {"-1", 0xFFFFFFFFu, 2}, {"0", 0u, 0}};
    const std::vector<std::uint8_t> probe = PackedTemplate(), stored = PackedTemplate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSettingsStore store;
        if (c.value) store.SetDword(L"VeinFARIndex", *c.value);
        VeinEngine engine(sdk);
        engine.SetThresholdIndex(ReadVeinFarIndex(store));
        ASSERT_EQ(engine.ThresholdIndex(), c.index);
        ASSERT_EQ(engine.Initialize(), S_OK);
        const float threshold = static_cast<float>(kVeinThresholdTable[c.index]);
        // The score exactly at the table's threshold fails. The next float above it passes, so the
        // comparison is strict with no margin.
        sdk.score = threshold;
        EXPECT_EQ(engine.Match(Ref(probe), Ref(stored)), kMatchNone);
        sdk.score = std::nextafter(threshold, 2000.0f);
        EXPECT_EQ(engine.Match(Ref(probe), Ref(stored)), kMatchFound);
    }
}

TEST_F(VeinEngineTest, AnIndexOutsideTheTableGivesTwo) {
    VeinEngine engine(sdk);
    for (std::int32_t index : {5, -1, 1000}) {
        // Setting 4 first shows an out-of-range index resets to 2 rather than keeping the earlier
        // one.
        engine.SetThresholdIndex(4);
        engine.SetThresholdIndex(index);
        EXPECT_EQ(engine.ThresholdIndex(), 2) << index;
    }
}

TEST_F(VeinEngineTest, TheSdkRefusingATemplateIsAnError) {
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    // A nonzero SDK result is an error even with a score of 900, far above every threshold.
    sdk.matchResult = 87;
    sdk.score = 900.0f;
    EXPECT_EQ(engine.Match(Ref(PackedTemplate()), Ref(PackedTemplate())), kMatchError);
}

// The SDK reads the header and the payload its header announces: a template shorter than that
// is refused before it is called.
TEST_F(VeinEngineTest, ATemplateShorterThanItsHeaderSaysIsAnErrorWithoutCallingTheSdk) {
    // Overwrites the header's payload-size field, making the header announce a different payload
    // length.
    auto withPayloadSize = [](std::vector<std::uint8_t> t, std::uint16_t payload) {
        solmirra::writeLe16(t.data(), solmirra::kPayloadSizeOffset, payload);
        return t;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> probe, stored;
        bool reachesSdk;
    };
    const std::vector<std::uint8_t> whole = PackedTemplate();
    std::vector<std::uint8_t> withDescriptor = PackedTemplate(solmirra::kTemplateWithDescriptorBytes);
    // With the descriptor size set, a stored template longer than the packed record is still
    // accepted.
    solmirra::setDescriptorSize(withDescriptor.data(), solmirra::kDescriptorBytes);
    // 32 bytes is a whole header, so 31 is short of one. A raw payload needs 32 + 20000 = 20032
    // bytes; the whole 6282-byte record that announces it is refused, while 20032 bytes reach the
    // SDK.
    const Case cases[] = {
        {"whole", whole, whole, true},
        {"stored with descriptor", whole, withDescriptor, true},
        {"empty probe", {}, whole, false},
        {"empty stored", whole, {}, false},
        {"stored of 31 bytes", whole, PackedTemplate(31), false},
        {"stored header alone", whole, PackedTemplate(32), false},
        {"stored one byte short", whole, PackedTemplate(6281), false},
        {"probe one byte short", PackedTemplate(6281), whole, false},
        // A raw payload takes 20,000 bytes after the header.
        {"stored says raw payload", whole, withPayloadSize(whole, solmirra::kRawPayloadBytes), false},
        {"raw payload in full", whole, withPayloadSize(std::vector<std::uint8_t>(20032), 20000), true},
        // A payload size the SDK does not know is left to the SDK, which reads the header alone.
        {"header of 32 with no payload", whole, withPayloadSize(PackedTemplate(32), 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VeinEngine engine(sdk);
        ASSERT_EQ(engine.Initialize(), S_OK);
        // The SDK is shared across cases, so its call count is reset for each one.
        sdk.matchCalls = 0;
        sdk.score = 900.0f;
        const int result = engine.Match(Ref(c.probe), Ref(c.stored));
        EXPECT_EQ(sdk.matchCalls, c.reachesSdk ? 1 : 0);
        // With a score of 900, each case that reaches the SDK must be a match, and each refused
        // one an error.
        EXPECT_EQ(result, c.reachesSdk ? kMatchFound : kMatchError);
    }
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    // A null pointer is refused with a full length, on either the probe or the stored side.
    EXPECT_EQ(engine.Match(DataRef{nullptr, 6282}, Ref(whole)), kMatchError);
    EXPECT_EQ(engine.Match(Ref(whole), DataRef{nullptr, 6282}), kMatchError);
}

TEST(VeinEngineRealCaptures, AFingerMatchesItselfAndAnotherCaptureOfItButNotAnotherFinger) {
    // Runs only when the vein sample data is present, binding its folder to dir.
    SKIP_WITHOUT_SAMPLE_DATA(dir, "vein");
    CoreVeinSdk sdk;
    VeinEngine engine(sdk);
    ASSERT_EQ(engine.Initialize(), S_OK);
    // Each extraction overwrites the engine's one template buffer, so the lambda returns a copy of
    // the template.
    auto extract = [&](const std::string& name) {
        support::GreyFrame frame;
        EXPECT_TRUE(support::readPgm(dir + "/" + name + ".pgm", frame)) << name;
        EXPECT_EQ(engine.ExtractFeatures(DataRef{frame.pixels.data(), static_cast<std::uint32_t>(frame.pixels.size())}),
                  kExtractTemplateMade)
            << name;
        const DataRef t = engine.GetCurrentTemplate();
        EXPECT_EQ(t.Length, 6282u) << name;
        return std::vector<std::uint8_t>(t.Data, t.Data + t.Length);
    };
    // 1_01 and 1_02 are two captures of one finger; 2_01 is another finger.
    const std::vector<std::uint8_t> enrolled = extract("1_01");
    const std::vector<std::uint8_t> sameFinger = extract("1_02");
    const std::vector<std::uint8_t> otherFinger = extract("2_01");
    EXPECT_EQ(engine.Match(Ref(enrolled), Ref(enrolled)), kMatchFound);
    EXPECT_EQ(engine.Match(Ref(sameFinger), Ref(enrolled)), kMatchFound);
    // The other finger scores at or below the threshold of the default index 2.
    EXPECT_EQ(engine.Match(Ref(otherFinger), Ref(enrolled)), kMatchNone);
    // The current template as probe, as the members use it.
    EXPECT_EQ(engine.Match(engine.GetCurrentTemplate(), Ref(otherFinger)), kMatchFound);
    // Cut short, the stored template is refused.
    EXPECT_EQ(engine.Match(Ref(sameFinger), DataRef{enrolled.data(), 6000}), kMatchError);
}

}  // namespace
}  // namespace haskeld
