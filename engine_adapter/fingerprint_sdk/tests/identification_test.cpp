/*
 * Tests the identification run, which scores one loaded probe against a list of candidate
 * templates and keeps the best results in a ranked list whose size the caller sets. The helpers
 * build candidate lists and result buffers over templates owned by the test. They also load a
 * probe into a fresh context and give a scripted scorer that records every call, so a test can
 * check which views were compared, under which routine set and whether the context was busy. The
 * tests cover the ranked insertion alone, refusal of bad arguments and malformed templates, the
 * threshold edge, per-view best scores, enrollment and pair probes, FAR-valued results, and one
 * run with the built-in matcher.
 */
#include "engine_adapter/fingerprint_sdk/matching/identification.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine_adapter/fingerprint_sdk/far_tables.h"
#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {
namespace {

using test::MarkedView;
using test::ScriptedScorer;
using test::View;

// Candidate list items over templates owned here; identity byte 0 names the item.
struct Candidates {
    // Each descriptor points into one of these byte vectors, and each item points at a descriptor,
    // so a copied Candidates would still point into the original.
    std::vector<std::vector<std::uint8_t>> templates;
    std::vector<TemplateDescriptor> descriptors;
    std::vector<CandidateItem> items;
    CandidateList list{};

    explicit Candidates(std::vector<std::vector<std::uint8_t>> t) : templates(std::move(t)) {
        descriptors.reserve(templates.size());
        for (auto& tpl : templates) descriptors.push_back(test::DescriptorOf(tpl));
        for (std::size_t i = 0; i < templates.size(); ++i) {
            CandidateItem item{};
            // Item numbers start at 1, so the first template is item 1 in every expected result
            // list below.
            item.identity[0] = static_cast<std::uint8_t>(i + 1);
            // The marker in the last identity byte lets a test check that the whole identity, not
            // just byte 0, reaches the result entry.
            item.identity[15] = 0xA5;
            item.descriptor = &descriptors[i];
            items.push_back(item);
        }
        list.count = static_cast<std::uint32_t>(items.size());
        list.items = items.data();
    }
};

struct Results {
    std::vector<ResultEntry> entries;
    ResultList list{};
    // Kept apart from the list because the run reports the number of entries in use through a
    // separate pointer; InUse reads only this many entries.
    std::uint32_t count = 0;

    explicit Results(std::uint32_t capacity) : entries(capacity) {
        list.capacity = capacity;
        list.entries = entries.data();
    }
    // (identity byte 0, value) of the entries in use.
    std::vector<std::pair<int, int>> InUse() const {
        std::vector<std::pair<int, int>> out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back({entries[i].identity[0], entries[i].value});
        return out;
    }
};

// Loads one probe view (mark 100) as the candidate set.
void LoadProbe(MatcherContext* context, const std::vector<View>& views = {MarkedView(100)},
               std::uint8_t kind = kTemplateKindSingle) {
    auto probe = test::MakeTemplate(views, kind);
    TemplateDescriptor d = test::DescriptorOf(probe);
    // An ASSERT failure here returns only from this helper, so the calling test goes on running
    // with no probe loaded.
    ASSERT_EQ(LoadCandidateTemplate(context, &d), kSdkOk);
}

// A scorer giving each stored view (by mark) a fixed score.
ScriptedScorer ByStoredMark(std::map<int, int> scores) {
    // std::map::at throws for a mark that has no score, so scoring a stored view that the test did
    // not expect fails the test instead of inventing a value.
    return ScriptedScorer([scores](int, int b) { return scores.at(b); });
}

TEST(Identification, InsertKeepsTheOrderAndRanksEqualValuesBehind) {
    CandidateItem a{}, b{}, c{}, d{};
    a.identity[0] = 1;
    b.identity[0] = 2;
    c.identity[0] = 3;
    d.identity[0] = 4;

    Results one(1);
    // The return value is how much the count grows: 1 when an entry is added to a list that is not
    // full.
    EXPECT_EQ(InsertResult(one.list, 0, a, 500, CompareByScore), 1);
    one.count = 1;
    // The list is full and 500 only ties the entry already there, so b ranks behind it, falls off
    // the end and the count does not grow.
    EXPECT_EQ(InsertResult(one.list, 1, b, 500, CompareByScore), 0);
    EXPECT_EQ(one.InUse(), (std::vector<std::pair<int, int>>{{1, 500}}));
    // A higher value still returns 0 because the count stays at 1, yet c replaces a as the only
    // entry.
    EXPECT_EQ(InsertResult(one.list, 1, c, 600, CompareByScore), 0);
    EXPECT_EQ(one.InUse(), (std::vector<std::pair<int, int>>{{3, 600}}));

    Results three(3);
    const std::pair<CandidateItem*, int> byScore[] = {{&a, 300}, {&b, 500}, {&c, 300}, {&d, 400}};
    // Trace at capacity 3: a300, then b500 ahead of it, then c300 behind a. With the list full,
    // d400 goes between b and a and pushes c off the end.
    for (auto [item, value] : byScore)
        three.count += InsertResult(three.list, three.count, *item, value, CompareByScore);
    EXPECT_EQ(three.InUse(), (std::vector<std::pair<int, int>>{{2, 500}, {4, 400}, {1, 300}}));

    // By FAR the smallest rate comes first, compared unsigned.
    Results far(3);
    // As unsigned, -16 is the largest rate, so b sinks to the end. c50 goes first, and d100 ties a
    // and ranks behind it, which pushes b out.
    const std::pair<CandidateItem*, int> byFar[] = {{&a, 100}, {&b, -16}, {&c, 50}, {&d, 100}};
    for (auto [item, value] : byFar) far.count += InsertResult(far.list, far.count, *item, value, CompareByFar);
    EXPECT_EQ(far.InUse(), (std::vector<std::pair<int, int>>{{3, 50}, {1, 100}, {4, 100}}));
}

TEST(Identification, BadArgumentsAreRefusedBeforeAnythingRuns) {
    auto context = test::NewContext();
    LoadProbe(context.get());
    Candidates good({test::MakeTemplate({MarkedView(1)})});
    // A count of 1 with no item array.
    CandidateList nullItems{1, nullptr};
    Results results(2);
    ResultList emptyList{0, results.entries.data()};
    ResultList nullEntries{2, nullptr};
    std::uint32_t count = 0;
    // A count of 3 is above the result capacity of 2.
    std::uint32_t tooMany = 3;
    struct Case {
        const char* name;
        MatcherContext* context;
        const CandidateList* list;
        std::uint32_t* count;
        ResultList* results;
    };
    // Each case breaks exactly one argument and keeps the others valid, so each refusal is caused
    // by the named fault alone.
    const Case cases[] = {
        {"null context", nullptr, &good.list, &count, &results.list},
        {"null list", context.get(), nullptr, &count, &results.list},
        {"null items", context.get(), &nullItems, &count, &results.list},
        {"null result list", context.get(), &good.list, &count, nullptr},
        {"capacity 0", context.get(), &good.list, &count, &emptyList},
        {"null entries", context.get(), &good.list, &count, &nullEntries},
        {"null count", context.get(), &good.list, nullptr, &results.list},
        {"count above capacity", context.get(), &good.list, &tooMany, &results.list},
    };
    ScriptedScorer scorer = ByStoredMark({{1, 500}});
    for (const Case& c : cases) {
        EXPECT_EQ(IdentifyAgainstCandidates(c.context, c.list, c.count, c.results, 0, scorer), kSdkBadArgument)
            << c.name;
    }
    // No scoring happened, the busy count never moved, and the count pointer was not written even
    // on the refusal that reads it.
    EXPECT_TRUE(scorer.calls.empty());
    EXPECT_EQ(context->busyCount, 0);
    EXPECT_EQ(tooMany, 3u);
}

TEST(Identification, ThresholdIsReachedAtItsValue) {
    auto context = test::NewContext();
    LoadProbe(context.get());
    // As the next line checks, setting parameter 7 to 214748 gives a score threshold of 189.
    ASSERT_EQ(SetSdkParameter(context.get(), 7, 214748), kSdkOk);
    ASSERT_EQ(context->scoreThreshold, 189u);
    Candidates candidates({test::MakeTemplate({MarkedView(1)}), test::MakeTemplate({MarkedView(2)})});
    ScriptedScorer scorer = ByStoredMark({{1, 188}, {2, 189}});
    Results results(2);
    ASSERT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 0, scorer),
              kSdkOk);
    // The threshold is inclusive: 188 is left out and 189 is kept.
    EXPECT_EQ(results.InUse(), (std::vector<std::pair<int, int>>{{2, 189}}));
    // Below the threshold, BestViewScore reports 0 rather than the raw score.
    EXPECT_EQ(BestViewScore(*context, context->candidateViews, &candidates.descriptors[0], 189, scorer), 0);
    EXPECT_EQ(BestViewScore(*context, context->candidateViews, &candidates.descriptors[1], 189, scorer), 189);
}

TEST(Identification, FreshContextReportsEveryPositiveScoreHighestFirstTiesInArrivalOrder) {
    auto context = test::NewContext();
    // With threshold 0, a score of 0 is still left out, while a score of 1 makes the list.
    ASSERT_EQ(context->scoreThreshold, 0u);
    LoadProbe(context.get());
    Candidates candidates({test::MakeTemplate({MarkedView(1)}), test::MakeTemplate({MarkedView(2)}),
                           test::MakeTemplate({MarkedView(3)}), test::MakeTemplate({MarkedView(4)}),
                           test::MakeTemplate({MarkedView(5)})});
    ScriptedScorer scorer = ByStoredMark({{1, 300}, {2, 0}, {3, 500}, {4, 300}, {5, 1}});
    Results results(4);
    ASSERT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 0, scorer),
              kSdkOk);
    // Trace: 500 goes first, item 1's 300 arrives before item 4's, so it stays ahead, and 1 comes
    // last. Item 2's 0 never enters.
    EXPECT_EQ(results.InUse(), (std::vector<std::pair<int, int>>{{3, 500}, {1, 300}, {4, 300}, {5, 1}}));
    EXPECT_EQ(results.entries[0].identity[15], 0xA5);
    // Busy for the whole run, and no longer after it.
    for (const auto& call : scorer.calls) EXPECT_EQ(call.busyCount, 1);
    EXPECT_EQ(context->busyCount, 0);
}

TEST(Identification, BestViewOfATemplateAndNewestFirst) {
    auto context = test::NewContext();
    LoadProbe(context.get());
    Candidates candidates({test::MakeTemplate({MarkedView(1), MarkedView(2), MarkedView(3)})});
    ScriptedScorer scorer = ByStoredMark({{1, 900}, {2, 400}, {3, 99}});
    const std::uint8_t* probe = context->candidateViews;

    // In the default order, all three views are scored and the best, 900, is returned.
    EXPECT_EQ(BestViewScore(*context, probe, &candidates.descriptors[0], 0, scorer), 900);
    EXPECT_EQ(scorer.calls.size(), 3u);

    scorer.calls.clear();
    context->newestFirst = 1;
    // Newest first starts at the last view. Here its score of 99 ends the walk after a single
    // call, with result 0.
    EXPECT_EQ(BestViewScore(*context, probe, &candidates.descriptors[0], 0, scorer), 0);
    ASSERT_EQ(scorer.calls.size(), 1u);
    EXPECT_EQ(scorer.calls[0].b, 3);

    // Newest first visits from the last view back; a later view replaces only a higher score.
    Candidates reversed({test::MakeTemplate({MarkedView(1), MarkedView(2), MarkedView(4)})});
    ScriptedScorer equal = ByStoredMark({{1, 700}, {2, 700}, {4, 100}});
    // Views 2 and 1 tie at 700, so the result is 700 whichever of them is kept. The calls run from
    // view 4 back to view 1.
    EXPECT_EQ(BestViewScore(*context, probe, &reversed.descriptors[0], 0, equal), 700);
    ASSERT_EQ(equal.calls.size(), 3u);
    EXPECT_EQ(equal.calls[0].b, 4);
    EXPECT_EQ(equal.calls[2].b, 1);
}

TEST(Identification, EachCandidateViewThatMatchesAddsAResult) {
    auto context = test::NewContext();
    // Parameter 10 is set to 3 before loading, and the probe below is an enrollment template with
    // three views.
    ASSERT_EQ(SetSdkParameter(context.get(), 10, 3), kSdkOk);
    LoadProbe(context.get(), {MarkedView(100), MarkedView(101), MarkedView(102)}, kTemplateKindEnrollment);
    Candidates candidates({test::MakeTemplate({MarkedView(1)}), test::MakeTemplate({MarkedView(2)})});
    // Probe view 101 never matches. Otherwise the score encodes both marks, for example stored 2
    // with probe 102 gives 202.
    ScriptedScorer scorer([](int probe, int stored) { return probe == 101 ? 0 : stored * 100 + (probe - 100); });
    Results results(10);
    ASSERT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 0, scorer),
              kSdkOk);
    // Each matching probe view adds its own entry, so every item appears twice: once for probe 100
    // and once for probe 102.
    EXPECT_EQ(results.InUse(), (std::vector<std::pair<int, int>>{{2, 202}, {2, 200}, {1, 102}, {1, 100}}));
}

TEST(Identification, MalformedTemplatesAnswerThreeWithoutTouchingTheCount) {
    auto context = test::NewContext();
    LoadProbe(context.get());
    View invalid = MarkedView(9);
    invalid[kViewXOffset] = 7;  // x below 8

    std::vector<std::uint8_t> eleven = test::MakeTemplate(std::vector<View>(11, MarkedView(1)));
    std::vector<std::uint8_t> good = test::MakeTemplate({MarkedView(1)});
    // Raising the length field by one makes the template claim a byte past the end of its
    // descriptor.
    std::vector<std::uint8_t> longer = good;  // its length says one byte more than it has
    SetTemplateLength(longer.data(), static_cast<std::uint16_t>(good.size() + 1));
    std::vector<std::uint8_t> withInvalid = test::MakeTemplate({MarkedView(1), invalid});
    std::vector<std::uint8_t> odd = good;
    // Lowering the length by one leaves a length that is not a whole number of views.
    SetTemplateLength(odd.data(), static_cast<std::uint16_t>(good.size() - 1));
    // A template made of a header and no view at all.
    std::vector<std::uint8_t> headerOnly = test::MakeTemplate({});

    TemplateDescriptor nullData{static_cast<std::uint32_t>(TemplateBytes(1)), nullptr};
    TemplateDescriptor shortDescriptor{668, good.data()};
    TemplateDescriptor tiny{2, good.data()};
    struct Case {
        const char* name;
        TemplateDescriptor descriptor;
        bool nullDescriptor;
    };
    const Case cases[] = {
        {"eleven views", test::DescriptorOf(eleven), false},
        {"null descriptor", {}, true},
        {"null template", nullData, false},
        {"length beyond the descriptor", test::DescriptorOf(longer), false},
        {"descriptor shorter than the length", shortDescriptor, false},
        {"descriptor without a header", tiny, false},
        {"length not a whole view", test::DescriptorOf(odd), false},
        {"no view", test::DescriptorOf(headerOnly), false},
        {"an invalid stored view", test::DescriptorOf(withInvalid), false},
    };
    // Item 1 is valid and comes first, so it is scored and inserted before item 2 is refused. The
    // refusal must still leave the count at 0.
    for (const Case& c : cases) {
        // A good item first: it is scored and inserted, yet the count stays as it was.
        TemplateDescriptor goodDescriptor = test::DescriptorOf(good);
        CandidateItem items[2] = {};
        items[0].identity[0] = 1;
        items[0].descriptor = &goodDescriptor;
        items[1].identity[0] = 2;
        items[1].descriptor = c.nullDescriptor ? nullptr : &c.descriptor;
        CandidateList list{2, items};
        // Mark 9 has a score so that the invalid stored view could be scored without std::map::at
        // throwing.
        ScriptedScorer scorer = ByStoredMark({{1, 500}, {9, 500}});
        Results results(2);
        EXPECT_EQ(IdentifyAgainstCandidates(context.get(), &list, &results.count, &results.list, 0, scorer),
                  kSdkBadArgument)
            << c.name;
        EXPECT_EQ(results.count, 0u) << c.name;
        EXPECT_EQ(context->busyCount, 0) << c.name;
    }

    // An invalid candidate view is refused as well.
    context->candidateViews[kViewMinutiaCountOffset] = 0;
    TemplateDescriptor goodDescriptor = test::DescriptorOf(good);
    // With no scorer passed, an invalid probe view gives -1 instead of a score.
    EXPECT_EQ(BestViewScore(*context, context->candidateViews, &goodDescriptor, 0), -1);
}

TEST(Identification, PairTemplateScoresEachItemWithTheViewOfItsProfile) {
    auto context = test::NewContext();
    // Loading a pair template with two views sets pairLoaded.
    LoadProbe(context.get(), {MarkedView(100), MarkedView(101)}, kTemplateKindPair);
    ASSERT_EQ(context->pairLoaded, 1u);
    // Builds a one-view template whose view carries the given profile number.
    auto stored = [](int mark, std::uint16_t profile) {
        View v = MarkedView(mark);
        SetViewProfile(v.data(), profile);
        return test::MakeTemplate({v});
    };
    Candidates candidates({stored(1, 3), stored(2, 1), stored(3, 2), stored(4, 7)});
    // The score shows which probe view was used: 400 plus the stored mark for probe 100, and 300
    // plus the stored mark for probe 101.
    ScriptedScorer scorer([](int probe, int s) { return probe == 100 ? 400 + s : 300 + s; });
    Results results(4);
    ASSERT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 0, scorer),
              kSdkOk);
    // Only three of the four items are scored. The item with profile 7 is skipped.
    ASSERT_EQ(scorer.calls.size(), 3u);
    // The profile-3 item is scored against probe view 100 under routine set 1. The profile-1 and
    // profile-2 items are scored against view 101 under set 0.
    EXPECT_EQ(std::make_tuple(scorer.calls[0].a, scorer.calls[0].routineSet), std::make_tuple(100, 1u));
    EXPECT_EQ(std::make_tuple(scorer.calls[1].a, scorer.calls[1].routineSet), std::make_tuple(101, 0u));
    EXPECT_EQ(std::make_tuple(scorer.calls[2].a, scorer.calls[2].routineSet), std::make_tuple(101, 0u));
    // Ranked by value: item 1 at 401, then item 3 at 303 and item 2 at 302. Item 4 has no entry.
    EXPECT_EQ(results.InUse(), (std::vector<std::pair<int, int>>{{1, 401}, {3, 303}, {2, 302}}));
    // Set 1 and its table are back afterwards.
    EXPECT_EQ(gMatcherTuning.routineSet, 1u);
    EXPECT_EQ(gActiveFarScoreTable, &kFarScoreTableSet1);
}

// Busy event calls of the run in order: 'r' reset, 's' set.
std::vector<char> g_busyEventCalls;

// With a pair loaded, the refusals leave the run too: the context ends idle, its event is set
// again exactly once and tuning set 1 is back.
TEST(Identification, PairRunLeavesTheContextIdleOnEveryReturn) {
    struct Hooks {
        Hooks() {
            // The unary plus turns each lambda, which captures nothing, into the plain function
            // pointer that the hook table stores.
            SetBusyEventHooks(
                {+[](void*) { g_busyEventCalls.push_back('r'); }, +[](void*) { g_busyEventCalls.push_back('s'); }});
        }
        // Removes the hooks at the end of the test, so later tests do not record into this vector.
        ~Hooks() { SetBusyEventHooks({nullptr, nullptr}); }
    } hooks;
    auto context = test::NewContext();
    int event = 0;
    // A non-null event makes the busy enter and leave call the reset and set hooks.
    context->busyEvent = &event;
    LoadProbe(context.get(), {MarkedView(100), MarkedView(101)}, kTemplateKindPair);

    View invalid = MarkedView(3);
    // Profile 1 sends this item to probe view 101 under set 0, and the zero minutia count below
    // makes that stored view invalid.
    SetViewProfile(invalid.data(), 1);
    invalid[kViewMinutiaCountOffset] = 0;
    const std::vector<std::uint8_t> good = test::MakeTemplate({MarkedView(1)});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> second;
        SdkResult result;
    };
    const Case cases[] = {
        {"accepted", good, kSdkOk},
        {"no view to read the profile from", test::MakeTemplate({}), kSdkBadArgument},
        {"invalid stored view under set 0", test::MakeTemplate({invalid}), kSdkBadArgument},
    };
    for (const Case& c : cases) {
        Candidates candidates({good, c.second});
        ScriptedScorer scorer([](int, int) { return 500; });
        Results results(2);
        g_busyEventCalls.clear();
        EXPECT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 0, scorer),
                  c.result)
            << c.name;
        EXPECT_EQ(context->busyCount, 0) << c.name;
        // One reset on entry and one set on leaving, on the accepted path and on both refusals.
        EXPECT_EQ(g_busyEventCalls, (std::vector<char>{'r', 's'})) << c.name;
        EXPECT_EQ(gMatcherTuning.routineSet, 1u) << c.name;
    }
}

TEST(Identification, ResultsValuedByFarRunFromTheSmallestRate) {
    auto context = test::NewContext();
    LoadProbe(context.get());
    Candidates candidates({test::MakeTemplate({MarkedView(1)}), test::MakeTemplate({MarkedView(2)})});
    ScriptedScorer scorer = ByStoredMark({{1, 189}, {2, 233}});
    Results results(2);
    // A final argument of 1 values results by FAR instead of by score.
    ASSERT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 1, scorer),
              kSdkOk);
    // The rates come from the active FAR table. The higher score 233 maps to the smaller rate
    // 1795, so item 2 comes first.
    EXPECT_EQ(results.InUse(), (std::vector<std::pair<int, int>>{{2, 1795}, {1, 185244}}));
}

TEST(Identification, MatcherFindsTheProbeAmongStoredViews) {
    auto context = test::NewContext();
    const View probe = test::PrintLikeView(41);
    LoadProbe(context.get(), {probe});
    Candidates candidates({test::MakeTemplate({test::PrintLikeView(42), test::PrintLikeView(43)}),
                           test::MakeTemplate({test::PrintLikeView(44), probe})});
    ASSERT_EQ(SetSdkParameter(context.get(), 7, 214748), kSdkOk);
    Results results(2);
    // With no scorer given, the run uses the built-in matcher.
    ASSERT_EQ(IdentifyAgainstCandidates(context.get(), &candidates.list, &results.count, &results.list, 0), kSdkOk);
    // Only the template holding an exact copy of the probe passes the threshold, and it scores
    // 1000.
    EXPECT_EQ(results.InUse(), (std::vector<std::pair<int, int>>{{2, 1000}}));
}

}  // namespace
}  // namespace fpsdk
