/*
 * Tests FingerprintEngine with settings from a fake store, the SDK's allocation counter and
 * failure hooks, a scripted scorer, and synthetic frames or, where sample data exists, real ones.
 * The settings tests check how FARIndex and MaxModels map onto the context's FAR, the score
 * threshold and the sample hint. The allocation tests check that a failed or skipped Initialize
 * leaves every call answering with an error and that the engine frees what it took. The remaining
 * tests follow extraction, enrollment building and matching through the current template the
 * engine holds, including length checks on buffers that are too short.
 */
#include "engine_adapter/fingerprint_engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"
#include "engine_adapter/tests/engine_fakes.h"
#include "support/sample_data.h"

namespace haskeld {
namespace {

using fpsdk::test::MakeTemplate;
using fpsdk::test::MarkedView;
using fpsdk::test::ScriptedScorer;
using test::FakeSettingsStore;

// A frame of exactly this many bytes, 153600, is what the engine accepts.
constexpr std::uint32_t kFrameBytes = 320 * 480;

DataRef Ref(const std::vector<std::uint8_t>& bytes) {
    // Only a view over the vector's bytes, so the vector must outlive the DataRef.
    return DataRef{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

std::vector<std::uint8_t> SinglePrint() { return fpsdk::test::SyntheticPrint(320, 480, 160, 240); }

// A single-view template whose view carries `mark` for the scripted scorer.
std::vector<std::uint8_t> MarkedSingle(int mark) {
    return MakeTemplate({MarkedView(mark, static_cast<unsigned>(mark))}, fpsdk::kTemplateKindSingle);
}

TEST(FingerprintEngine, TheFarIndexSetsTheContextsFarAndScoreThreshold) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> value;
        std::uint32_t far;
        std::uint32_t threshold;
    };
    // An absent value, 5 and the maximum give the same pair as 2; only 0 and 4 differ among the
    // cases.
    const Case cases[] = {
        {"absent", std::nullopt, 214748, 189},    {"2", 2u, 214748, 189},   {"5", 5u, 214748, 189},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 214748, 189}, {"0", 0u, 21474837, 164}, {"4", 4u, 2147, 233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSettingsStore store;
        // The absent case writes nothing, so the engine finds the value missing.
        if (c.value) store.SetDword(L"FARIndex", *c.value);
        FingerprintEngine engine(store);
        ASSERT_EQ(engine.Initialize(), S_OK);
        EXPECT_EQ(engine.Context()->far, c.far);
        EXPECT_EQ(engine.Context()->scoreThreshold, c.threshold);
    }
}

TEST(FingerprintEngine, MaxModelsOutsideOneToFiveFallsBackToFive) {
    struct Case {
        std::optional<std::uint32_t> value;
        std::uint32_t hint;
    };
    // Values 1 to 5 are kept as the hint; 0, 6, 11 and an absent value all give 5.
    const Case cases[] = {{std::nullopt, 5}, {1u, 1}, {3u, 3}, {5u, 5}, {0u, 5}, {6u, 5}, {11u, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : "absent");
        FakeSettingsStore store;
        if (c.value) store.SetDword(L"MaxModels", *c.value);
        FingerprintEngine engine(store);
        ASSERT_EQ(engine.Initialize(), S_OK);
        EXPECT_EQ(engine.GetSampleHint(), c.hint);
        // The capacity does not change with MaxModels.
        EXPECT_EQ(engine.GetTemplateCapacity(), 3333u);
    }
}

class FingerprintEngineAllocation : public ::testing::Test {
protected:
    // Clears the failure injection so later tests allocate normally.
    void TearDown() override { fpsdk::testing::FailSdkAllocationAt(0); }
    FakeSettingsStore store;
    // Captured when the fixture is built, before any engine exists, so each test can compare once
    // its engine is destroyed.
    const long liveBefore = fpsdk::testing::LiveSdkAllocations();
};

TEST_F(FingerprintEngineAllocation, WithoutAContextInitialiseIsOutOfMemory) {
    {
        FingerprintEngine engine(store);
        // Fails the first SDK allocation after this point; the test expects that to be the
        // context.
        fpsdk::testing::FailSdkAllocationAt(1);
        EXPECT_EQ(engine.Initialize(), E_OUTOFMEMORY);
        EXPECT_EQ(engine.Context(), nullptr);
        // After a failed Initialize, extraction answers with poor quality instead of touching the
        // missing context.
        EXPECT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractPoorQuality);
    }
    EXPECT_EQ(fpsdk::testing::LiveSdkAllocations(), liveBefore);
}

TEST_F(FingerprintEngineAllocation, WithoutATemplateBufferInitialiseIsOutOfMemoryAndTheContextIsFreed) {
    {
        FingerprintEngine engine(store);
        test::FailNextNothrowArrayNew();
        EXPECT_EQ(engine.Initialize(), E_OUTOFMEMORY);
        EXPECT_EQ(engine.GetTemplateCapacity(), 0u);
        EXPECT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractPoorQuality);
        // Inside the scope the context is still held, one allocation above the start; the
        // destructor frees it.
        EXPECT_EQ(fpsdk::testing::LiveSdkAllocations(), liveBefore + 1);
    }
    EXPECT_EQ(fpsdk::testing::LiveSdkAllocations(), liveBefore);
}

TEST_F(FingerprintEngineAllocation, AnEngineNeverInitialisedAnswersWithoutTouchingAnything) {
    {
        FingerprintEngine engine(store);
        const std::vector<std::uint8_t> single = MarkedSingle(1);
        // EnrollmentSlot holds a non-const pointer, hence the cast.
        const EnrollmentSlot slot{const_cast<std::uint8_t*>(single.data()), static_cast<std::uint32_t>(single.size())};
        EXPECT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractPoorQuality);
        // An uninitialised engine answers 2 here, the same code the later test gets for a bad
        // count.
        EXPECT_EQ(engine.BuildEnrollmentTemplate(&slot, 1), 2);
        EXPECT_EQ(engine.Match(Ref(single), Ref(single)), kMatchError);
        EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
    }
    EXPECT_EQ(fpsdk::testing::LiveSdkAllocations(), liveBefore);
}

TEST(FingerprintEngine, ExtractionMakesASingleViewTemplate) {
    FakeSettingsStore store;
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractTemplateMade);
    const DataRef t = engine.GetCurrentTemplate();
    // 669 is 3 plus one view of 666, the same layout the enrollment lengths below follow.
    ASSERT_EQ(t.Length, 669u);
    EXPECT_EQ(fpsdk::TemplateLength(t.Data), 669u);
    EXPECT_EQ(fpsdk::TemplateKind(t.Data), fpsdk::kTemplateKindSingle);
}

// The SDK is given the frame's own length: one byte short of 320 x 480 is refused, not read.
TEST(FingerprintEngine, AFrameShorterThan320By480IsAPoorSample) {
    FakeSettingsStore store;
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    std::vector<std::uint8_t> frame = SinglePrint();
    ASSERT_EQ(engine.ExtractFeatures(Ref(frame)), kExtractTemplateMade);
    // Leaves 153599 bytes, one short of a full frame.
    frame.pop_back();
    EXPECT_EQ(engine.ExtractFeatures(Ref(frame)), kExtractPoorQuality);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
    // A null frame with the right length is refused as well.
    EXPECT_EQ(engine.ExtractFeatures(DataRef{nullptr, kFrameBytes}), kExtractPoorQuality);
}

TEST(FingerprintEngine, AFailedExtractionLeavesNoTemplateAndAMatchWithItIsAnError) {
    FakeSettingsStore store;
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractTemplateMade);
    const DataRef good = engine.GetCurrentTemplate();
    // The stored copy survives later extractions, which replace the current template.
    const std::vector<std::uint8_t> stored(good.Data, good.Data + good.Length);
    ASSERT_EQ(engine.Match(good, Ref(stored)), kMatchFound);

    const std::vector<std::uint8_t> blank(kFrameBytes, 0);
    EXPECT_EQ(engine.ExtractFeatures(Ref(blank)), kExtractPoorQuality);
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
    // The failed extraction left a zero-length current template, so the match answers with an
    // error.
    EXPECT_EQ(engine.Match(engine.GetCurrentTemplate(), Ref(stored)), kMatchError);
}

// The stored template's own length is believed only within the bytes handed over.
TEST(FingerprintEngine, AStoredTemplateShorterThanItsLengthFieldIsAnError) {
    FakeSettingsStore store;
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractTemplateMade);
    const DataRef probe = engine.GetCurrentTemplate();
    const std::vector<std::uint8_t> stored(probe.Data, probe.Data + probe.Length);
    // 668 is one byte short of the template's own 669, checked on the stored side here and on the
    // probe side below.
    EXPECT_EQ(engine.Match(probe, DataRef{stored.data(), 668}), kMatchError);
    EXPECT_EQ(engine.Match(probe, DataRef{stored.data(), 0}), kMatchError);
    EXPECT_EQ(engine.Match(DataRef{probe.Data, 668}, Ref(stored)), kMatchError);
    EXPECT_EQ(engine.Match(probe, Ref(stored)), kMatchFound);
}

// A stored view reaching the threshold exactly matches; one point below does not.
TEST(FingerprintEngine, TheBestStoredViewMustReachTheThresholdOfTheFarIndex) {
    struct Case {
        std::uint32_t farIndex;
        int bestScore;
        int expected;
    };
    // Each index's threshold comes from the first test: at the threshold the match is found, one
    // point below it is not.
    const Case cases[] = {{2, 189, kMatchFound}, {2, 188, kMatchNone},  {4, 233, kMatchFound},
                          {4, 232, kMatchNone},  {0, 164, kMatchFound}, {0, 163, kMatchNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.farIndex) + " " + std::to_string(c.bestScore));
        // Stored views marked 10, 11, 12: the middle one scores best.
        ScriptedScorer scorer([&](int, int stored) { return stored == 11 ? c.bestScore : c.bestScore - 60; });
        FakeSettingsStore store;
        store.SetDword(L"FARIndex", c.farIndex);
        FingerprintEngine engine(store, scorer);
        ASSERT_EQ(engine.Initialize(), S_OK);
        const std::vector<std::uint8_t> probe = MarkedSingle(1);
        const std::vector<std::uint8_t> stored =
            MakeTemplate({MarkedView(10, 10), MarkedView(11, 11), MarkedView(12, 12)});
        EXPECT_EQ(engine.Match(Ref(probe), Ref(stored)), c.expected);
        EXPECT_EQ(scorer.calls.size(), 3u);
    }
}

struct Slots {
    std::vector<std::vector<std::uint8_t>> templates;
    std::vector<EnrollmentSlot> slots;

    explicit Slots(std::vector<std::vector<std::uint8_t>> t) : templates(std::move(t)) {
        // Slots point into templates' buffers; a copy of Slots would keep pointing into the
        // original's buffers.
        for (auto& bytes : templates) slots.push_back({bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(slots.size()); }
};

TEST(FingerprintEngine, OneModelEnrollsAOneViewEnrollmentTemplate) {
    FakeSettingsStore store;
    store.SetDword(L"MaxModels", 1);
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    ASSERT_EQ(engine.GetSampleHint(), 1u);
    ASSERT_EQ(engine.ExtractFeatures(Ref(SinglePrint())), kExtractTemplateMade);
    const DataRef single = engine.GetCurrentTemplate();
    Slots slots({std::vector<std::uint8_t>(single.Data, single.Data + single.Length)});
    ASSERT_EQ(engine.BuildEnrollmentTemplate(slots.slots.data(), slots.Count()), 0);
    const DataRef enrolled = engine.GetCurrentTemplate();
    // A one-view enrollment has the same length as a single template; only its kind differs.
    ASSERT_EQ(enrolled.Length, 669u);
    EXPECT_EQ(fpsdk::TemplateLength(enrolled.Data), 669u);
    EXPECT_EQ(fpsdk::TemplateKind(enrolled.Data), fpsdk::kTemplateKindEnrollment);
    const std::vector<std::uint8_t> stored(enrolled.Data, enrolled.Data + enrolled.Length);
    EXPECT_EQ(engine.Match(Ref(slots.templates[0]), Ref(stored)), kMatchFound);
}

TEST(FingerprintEngine, FiveSamplesMergeIntoThreeToFiveViews) {
    // Each sample scores 1000 only against itself and 400 against every other mark.
    ScriptedScorer scorer([](int a, int b) { return a == b ? 1000 : 400; });
    FakeSettingsStore store;
    FingerprintEngine engine(store, scorer);
    ASSERT_EQ(engine.Initialize(), S_OK);
    Slots slots({MarkedSingle(1), MarkedSingle(2), MarkedSingle(3), MarkedSingle(4), MarkedSingle(5)});
    ASSERT_EQ(engine.BuildEnrollmentTemplate(slots.slots.data(), engine.GetSampleHint()), 0);
    const DataRef enrolled = engine.GetCurrentTemplate();
    EXPECT_EQ(fpsdk::TemplateKind(enrolled.Data), fpsdk::kTemplateKindEnrollment);
    EXPECT_EQ(fpsdk::TemplateLength(enrolled.Data), enrolled.Length);
    // The length is 3 plus whole 666-byte views, and three to five views are expected.
    EXPECT_EQ((enrolled.Length - 3) % 666, 0u);
    EXPECT_GE(enrolled.Length, 3u + 3 * 666);
    EXPECT_LE(enrolled.Length, 3u + 5 * 666);
}

TEST(FingerprintEngine, ABuildThatFailsAnswersTwoForTheCountAndOneForASlot) {
    FakeSettingsStore store;
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    std::vector<std::uint8_t> shortSlot = MarkedSingle(2);
    shortSlot.pop_back();  // the slot's length is a byte below its template's own
    // Made without the single-kind argument, so this slot holds the wrong kind for a build.
    const std::vector<std::uint8_t> enrollmentKind = MakeTemplate({MarkedView(3)});
    Slots good({MarkedSingle(1), MarkedSingle(2)});
    Slots secondShort({MarkedSingle(1), shortSlot});
    Slots secondWrongKind({MarkedSingle(1), enrollmentKind});
    Slots firstShort({shortSlot, MarkedSingle(2)});

    // A count of 0 or 11, or a null slot array, answers 2; a short or wrong-kind slot answers 1,
    // whether it comes first or second.
    EXPECT_EQ(engine.BuildEnrollmentTemplate(good.slots.data(), 0), 2);
    EXPECT_EQ(engine.BuildEnrollmentTemplate(good.slots.data(), 11), 2);
    EXPECT_EQ(engine.BuildEnrollmentTemplate(nullptr, 2), 2);
    EXPECT_EQ(engine.BuildEnrollmentTemplate(firstShort.slots.data(), 2), 1);
    EXPECT_EQ(engine.BuildEnrollmentTemplate(secondShort.slots.data(), 2), 1);
    EXPECT_EQ(engine.BuildEnrollmentTemplate(secondWrongKind.slots.data(), 2), 1);
    // None of these failed builds leaves a current template.
    EXPECT_EQ(engine.GetCurrentTemplate().Length, 0u);
    // A failed build leaves nothing open that the next one would trip over.
    ASSERT_EQ(engine.BuildEnrollmentTemplate(good.slots.data(), 2), 0);
    EXPECT_EQ(fpsdk::TemplateKind(engine.GetCurrentTemplate().Data), fpsdk::kTemplateKindEnrollment);
}

TEST(FingerprintEngineRealCaptures, FiveImpressionsEnrollAndTheSixthMatchesButNotAnotherFinger) {
    // The test is skipped when the sample folder is missing.
    SKIP_WITHOUT_SAMPLE_DATA(folder, "fingerprint/fvc2002_db1_b");
    FakeSettingsStore store;
    FingerprintEngine engine(store);
    ASSERT_EQ(engine.Initialize(), S_OK);
    auto extract = [&](const std::string& name) {
        std::vector<std::uint8_t> frame;
        EXPECT_TRUE(fpsdk::tools::LoadFvcFrame(folder + "/" + name + ".pgm", frame)) << name;
        EXPECT_EQ(engine.ExtractFeatures(Ref(frame)), kExtractTemplateMade) << name;
        const DataRef t = engine.GetCurrentTemplate();
        return std::vector<std::uint8_t>(t.Data, t.Data + t.Length);
    };
    std::vector<std::vector<std::uint8_t>> samples;
    // Impressions 1 to 5 of finger 101 are enrolled; 101_6 and 101_8 are then probes of the same
    // finger, 102_1 and 105_1 of others.
    for (int impression = 1; impression <= 5; ++impression)
        samples.push_back(extract("101_" + std::to_string(impression)));
    Slots slots(samples);
    ASSERT_EQ(engine.BuildEnrollmentTemplate(slots.slots.data(), engine.GetSampleHint()), 0);
    const DataRef built = engine.GetCurrentTemplate();
    // Copied because each later extraction replaces the current template.
    const std::vector<std::uint8_t> enrolled(built.Data, built.Data + built.Length);
    EXPECT_EQ(fpsdk::TemplateKind(enrolled.data()), fpsdk::kTemplateKindEnrollment);
    EXPECT_GE(enrolled.size(), 3u + 3 * 666);
    EXPECT_LE(enrolled.size(), 3u + 5 * 666);

    EXPECT_EQ(engine.Match(Ref(extract("101_6")), Ref(enrolled)), kMatchFound);
    EXPECT_EQ(engine.Match(Ref(extract("101_8")), Ref(enrolled)), kMatchFound);
    EXPECT_EQ(engine.Match(Ref(extract("102_1")), Ref(enrolled)), kMatchNone);
    EXPECT_EQ(engine.Match(Ref(extract("105_1")), Ref(enrolled)), kMatchNone);
}

}  // namespace
}  // namespace haskeld
