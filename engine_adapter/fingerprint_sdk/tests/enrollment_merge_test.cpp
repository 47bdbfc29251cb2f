/*
 * Drives AddEnrollmentView through whole enrollments with scripted view scores and checks the
 * merged template it writes. A call that passes an output descriptor opens an enrollment. Later
 * calls each add one single-view template and report through `more` whether more are wanted. On
 * the last view the merge scores every ordered pair, stores costs in the context's matrix and
 * orders the views by mean score. It then keeps the lowest-mean views and writes them, with a
 * quality, into the output and the extra record. Other tests cover the kept-count and quality
 * formulas, the consistency check run with parameter 12 at 1, argument refusals, and the rule that
 * the view count may not change mid-enrollment.
 */
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/matching/minutiae_pairing.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

namespace fpsdk {
namespace {

using test::MarkedView;
using test::ScriptedScorer;
using test::View;

// One enrollment: single-view inputs with marks 0..n-1 and an output buffer.
struct Enrollment {
    // Each input is a single-view template built from a marked view, so the output's views can be
    // traced back by mark.
    std::vector<std::vector<std::uint8_t>> inputs;
    std::vector<TemplateDescriptor> descriptors;
    // The output buffer starts as 0xEE, so bytes the merge never wrote stay recognisable.
    std::vector<std::uint8_t> output;
    TemplateDescriptor out{};
    // Extra record that receives the enrollment quality; its value is 0 until the merge writes it.
    EnrollmentExtra extra{kEnrollmentQualityTag, 0};

    // By default the output has room for ten views, more than any enrollment here keeps.
    Enrollment(int n, std::size_t outputBytes = TemplateBytes(10)) : output(outputBytes, 0xEE) {
        for (int i = 0; i < n; ++i) {
            View v = MarkedView(i);
            // The quality byte holds class 4 in its high nibble; the merge later puts its own
            // quality in the low nibble of the first view.
            v[kViewQualityOffset] = 0x40;  // quality class 4
            inputs.push_back(test::MakeTemplate({v}, kTemplateKindSingle));
        }
        for (auto& t : inputs) descriptors.push_back(test::DescriptorOf(t));
        // The descriptor offers the whole buffer; the merge rewrites its size to the merged
        // length.
        out = {static_cast<std::uint32_t>(output.size()), output.data()};
    }

    // Adds every input, the output with the first; the last result.
    SdkResult Run(MatcherContext* context, ViewScorer& scorer, std::uint32_t* lastMore = nullptr) {
        SdkResult r = kSdkOk;
        std::uint32_t more = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Only the first call passes the output, which opens the enrollment; later calls pass
            // null.
            r = AddEnrollmentView(context, &descriptors[i], i == 0 ? &out : nullptr, &more, &extra, scorer);
            if (r != kSdkOk) break;
            // Every call before the last must ask for more.
            if (i + 1 < inputs.size()) {
                EXPECT_EQ(more, 1u) << i;
            }
        }
        if (lastMore) *lastMore = more;
        return r;
    }

    std::vector<int> OutputMarks() const {
        std::vector<int> marks;
        // The view count comes from the header length: the length less the header, divided by the
        // fixed view record size.
        const int views = (TemplateLength(output.data()) - kTemplateHeaderBytes) / kViewRecordBytes;
        for (int k = 0; k < views; ++k) marks.push_back(test::MarkOf(TemplateView(output.data(), k)));
        return marks;
    }
};

// The cases fit kept = n - trunc((n - 3) * mean / 1000 + 0.5) and quality = 1 + mean / 100, capped
// at 10. For n 10 and mean 500 that keeps 10 - trunc(3.5 + 0.5) = 6 views with quality 6.
TEST(EnrollmentMerge, KeptCountAndQualityFollowTheLowestMean) {
    struct Case {
        int n;
        int lowestMean;
        int kept;
        int quality;
    };
    const Case cases[] = {
        {5, 250, 4, 3},   {5, 249, 5, 3},  {10, 500, 6, 6}, {10, 0, 10, 1}, {10, 1000, 3, 10},
        {3, 1000, 3, 10}, {4, 999, 3, 10}, {5, 99, 5, 1},   {5, 100, 5, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeptViewCount(c.n, c.lowestMean), c.kept) << c.n << " " << c.lowestMean;
        EXPECT_EQ(EnrollmentQuality(c.lowestMean), c.quality) << c.lowestMean;
    }
}

TEST(EnrollmentMerge, ViewsAreSortedByMeanAndTheMostAlikeDropped) {
    auto context = test::NewContext();
    // Each view scores the same against every other: its mean is that score.
    const int score[5] = {400, 250, 600, 300, 500};
    // The score depends only on the first view, so view a's mean against the other four is
    // score[a].
    ScriptedScorer scorer([&score](int a, int) { return score[a]; });
    Enrollment e(5);
    std::uint32_t more = 1;
    ASSERT_EQ(e.Run(context.get(), scorer, &more), kSdkOk);
    // Five views is the default maximum, so the fifth call asks for no more.
    EXPECT_EQ(more, 0u);

    // Every ordered pair once, row by row.
    ASSERT_EQ(scorer.calls.size(), 20u);
    // Row 0 takes calls 0 to 3, so call 4 opens row 1 with (1, 0).
    EXPECT_EQ(std::make_pair(scorer.calls[0].a, scorer.calls[0].b), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(scorer.calls[4].a, scorer.calls[4].b), std::make_pair(1, 0));
    // Lowest mean 250: 5 - trunc(2 * 250 / 1000 + 0.5) = 4 views, lowest means first.
    EXPECT_EQ(e.OutputMarks(), (std::vector<int>{1, 3, 0, 4}));
    EXPECT_EQ(TemplateKind(e.output.data()), kTemplateKindEnrollment);
    EXPECT_EQ(TemplateLength(e.output.data()), TemplateBytes(4));
    EXPECT_EQ(e.out.size, TemplateBytes(4));
    // Quality 3 in the low bits of the first view only; the class stays in the high bits.
    EXPECT_EQ(ViewQuality(TemplateView(e.output.data(), 0)), 0x43);
    EXPECT_EQ(ViewQuality(TemplateView(e.output.data(), 1)), 0x40);
    // The extra record receives the same quality, 3.
    EXPECT_EQ(e.extra.value, 3u);
    // The view area beyond the kept views was zeroed when the enrollment opened.
    EXPECT_EQ(e.output[TemplateBytes(5) - 1], 0);
    // The byte just past the room for five views lies beyond the zeroed area and keeps 0xEE.
    EXPECT_EQ(e.output[TemplateBytes(5)], 0xEE);

    // viewOrder holds all five views, the dropped one last.
    EXPECT_EQ(std::vector<int>(context->viewOrder, context->viewOrder + 5), (std::vector<int>{1, 3, 0, 4, 2}));
    // Costs are 3001 minus the score: view 0 against view 1 scored 400, giving 2601; the diagonal
    // holds 2001.
    EXPECT_EQ(context->costMatrix[0 * 5 + 1], 3001 - 400);
    EXPECT_EQ(context->costMatrix[2 * 5 + 2], 2001);
}

TEST(EnrollmentMerge, EqualMeansKeepTheirOrder) {
    auto context = test::NewContext();
    // Parameter 10 sets the number of views in the enrollment, here 4.
    ASSERT_EQ(SetSdkParameter(context.get(), 10, 4), kSdkOk);
    // Views 1 and 3 tie at 200 and views 0 and 2 at 300; each tie keeps the input order.
    const int score[4] = {300, 200, 300, 200};
    ScriptedScorer scorer([&score](int a, int) { return score[a]; });
    Enrollment e(4);
    ASSERT_EQ(e.Run(context.get(), scorer), kSdkOk);
    // 4 - trunc(200 / 1000 + 0.5) = 4.
    EXPECT_EQ(e.OutputMarks(), (std::vector<int>{1, 3, 0, 2}));
}

TEST(EnrollmentMerge, ConsistencyCheckRefusesViewsThatDisagree) {
    struct Case {
        const char* name;
        int views;
        int outlier;  // score of the last view against the others and theirs against it
        SdkResult result;
    };
    // In cost terms, 3001 - score: two views at 179 (cost 2822) are refused and at 180 (2821)
    // pass; with three views the last one's edges must score 191 (2810) to pass.
    const Case cases[] = {
        {"two views at 179", 2, 179, kSdkViewsDisagree},
        {"two views at 180", 2, 180, kSdkOk},
        {"weakest link at 190", 3, 190, kSdkViewsDisagree},
        {"weakest link at 191", 3, 191, kSdkOk},
    };
    for (const Case& c : cases) {
        auto context = test::NewContext();
        ASSERT_EQ(SetSdkParameter(context.get(), 10, c.views), kSdkOk);
        ASSERT_EQ(SetSdkParameter(context.get(), 12, 1), kSdkOk);
        const int last = c.views - 1;
        // Pairs without the last view score 900, so only the last view's edges are expensive.
        ScriptedScorer scorer([&](int a, int b) { return a == last || b == last ? c.outlier : 900; });
        Enrollment e(c.views);
        EXPECT_EQ(e.Run(context.get(), scorer), c.result) << c.name;
        if (c.result != kSdkOk) {
            EXPECT_EQ(e.output[0], 0xEE) << c.name << ": the output is left unwritten";
        } else {
            EXPECT_EQ(static_cast<int>(e.OutputMarks().size()), c.views) << c.name;
        }
        // The enrollment is over either way.
        std::uint32_t more = 0;
        // A call without an output descriptor cannot open a new enrollment, so it is refused
        // whether the merge succeeded or not.
        EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], nullptr, &more, nullptr, scorer), kSdkBadArgument)
            << c.name;
    }
}

TEST(EnrollmentMerge, FewerThanThreeViewsAreKeptUncomparedWithTheLowestQuality) {
    // With one or two views and parameter 12 left at its default, no pair is scored and quality 1
    // is given whatever the scores.
    for (int views : {1, 2}) {
        auto context = test::NewContext();
        ASSERT_EQ(SetSdkParameter(context.get(), 10, views), kSdkOk);
        ScriptedScorer scorer([](int, int) { return 1000; });
        Enrollment e(views);
        // A value the quality must overwrite.
        e.extra.value = 77;
        ASSERT_EQ(e.Run(context.get(), scorer), kSdkOk) << views;
        EXPECT_TRUE(scorer.calls.empty()) << views;
        EXPECT_EQ(static_cast<int>(e.OutputMarks().size()), views);
        EXPECT_EQ(e.out.size, TemplateBytes(views));
        // Class 4 in the high nibble and quality 1 in the low nibble make 0x41.
        EXPECT_EQ(ViewQuality(TemplateView(e.output.data(), 0)), 0x41) << views;
        EXPECT_EQ(e.extra.value, 1u) << views;
    }
}

// Each call is wrong in one way, and none may open the enrollment, count a view, touch `more` or
// call the scorer.
TEST(EnrollmentMerge, AddRefusesBadInputAndCallsOutsideAnOpenEnrollment) {
    ScriptedScorer scorer([](int, int) { return 500; });
    struct Case {
        const char* name;
        SdkResult result;
    };
    auto context = test::NewContext();
    Enrollment e(5);
    std::uint32_t more = 9;

    View invalid = MarkedView(7);
    invalid[kViewDirectionOffset] = 25;
    auto invalidTemplate = test::MakeTemplate({invalid}, kTemplateKindSingle);
    auto wrongKind = test::MakeTemplate({MarkedView(7)}, kTemplateKindEnrollment);
    auto twoViews = test::MakeTemplate({MarkedView(7), MarkedView(8)}, kTemplateKindSingle);
    TemplateDescriptor invalidD = test::DescriptorOf(invalidTemplate);
    TemplateDescriptor wrongKindD = test::DescriptorOf(wrongKind);
    TemplateDescriptor twoViewsD = test::DescriptorOf(twoViews);
    // The header of input 0 records 669 bytes, one more than this descriptor offers.
    TemplateDescriptor overLength{668, e.inputs[0].data()};
    TemplateDescriptor nullData{static_cast<std::uint32_t>(TemplateBytes(1)), nullptr};
    std::vector<std::uint8_t> shortOutput(TemplateBytes(5) - 1, 0xEE);
    TemplateDescriptor shortOut{static_cast<std::uint32_t>(shortOutput.size()), shortOutput.data()};
    TemplateDescriptor nullOut{static_cast<std::uint32_t>(TemplateBytes(5)), nullptr};

    // A null `more` pointer.
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], &e.out, nullptr, nullptr, scorer), kSdkBadArgument);
    EXPECT_EQ(AddEnrollmentView(context.get(), nullptr, &e.out, &more, nullptr, scorer), kSdkBadArgument);
    EXPECT_EQ(AddEnrollmentView(context.get(), &nullData, &e.out, &more, nullptr, scorer), kSdkBadArgument);
    EXPECT_EQ(AddEnrollmentView(nullptr, &e.descriptors[0], &e.out, &more, nullptr, scorer), kSdkBadArgument);
    EXPECT_EQ(AddEnrollmentView(context.get(), &overLength, &e.out, &more, nullptr, scorer), kSdkBadArgument);
    // A template of enrollment kind gets its own result code.
    EXPECT_EQ(AddEnrollmentView(context.get(), &wrongKindD, &e.out, &more, nullptr, scorer), kSdkWrongKind);
    EXPECT_EQ(AddEnrollmentView(context.get(), &twoViewsD, &e.out, &more, nullptr, scorer), kSdkBadArgument);
    // A direction byte of 25 makes the view fail validation, reported as no view.
    EXPECT_EQ(AddEnrollmentView(context.get(), &invalidD, &e.out, &more, nullptr, scorer), kSdkNoView);
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], &nullOut, &more, nullptr, scorer), kSdkBadArgument);
    // An output shorter than the maximum views need is refused and left as it was.
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], &shortOut, &more, nullptr, scorer), kSdkBadArgument);
    EXPECT_EQ(shortOutput[3], 0xEE);
    // Never opened.
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[1], nullptr, &more, nullptr, scorer), kSdkBadArgument);
    // `more` keeps the 9 it started with.
    EXPECT_EQ(more, 9u);
    EXPECT_EQ(context->enrollmentViewCount, 0u);
    EXPECT_TRUE(scorer.calls.empty());
}

// Parameter 10 set to 2 or 8 between views no longer matches the five the enrollment opened with,
// so the third view is refused and not counted; setting it back to 5 lets the enrollment go on.
TEST(EnrollmentMerge, MaximumViewsChangedInTheMiddleIsRefusedUntilPutBack) {
    auto context = test::NewContext();
    ScriptedScorer scorer([](int, int) { return 500; });
    Enrollment e(5);
    std::uint32_t more = 0;
    ASSERT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], &e.out, &more, nullptr, scorer), kSdkOk);
    ASSERT_EQ(AddEnrollmentView(context.get(), &e.descriptors[1], nullptr, &more, nullptr, scorer), kSdkOk);

    for (std::uint64_t changed : {2u, 8u}) {
        ASSERT_EQ(SetSdkParameter(context.get(), 10, changed), kSdkOk);
        EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[2], nullptr, &more, nullptr, scorer), kSdkBadArgument)
            << changed;
        EXPECT_EQ(context->enrollmentViewCount, 2u);
    }
    ASSERT_EQ(SetSdkParameter(context.get(), 10, 5), kSdkOk);
    for (int i = 2; i < 5; ++i)
        ASSERT_EQ(AddEnrollmentView(context.get(), &e.descriptors[i], nullptr, &more, nullptr, scorer), kSdkOk);
    EXPECT_EQ(more, 0u);
    // After the merge the descriptor size equals the length written in the header.
    EXPECT_EQ(TemplateLength(e.output.data()), e.out.size);

    // After the merge nothing is open any more; a new output opens the next enrollment (the
    // merged one's descriptor now has the merged size, too small to reuse).
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], nullptr, &more, nullptr, scorer), kSdkBadArgument);
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], &e.out, &more, nullptr, scorer), kSdkBadArgument);
    // Restoring the full buffer size makes the output large enough to open a new enrollment.
    e.out.size = static_cast<std::uint32_t>(e.output.size());
    EXPECT_EQ(AddEnrollmentView(context.get(), &e.descriptors[0], &e.out, &more, nullptr, scorer), kSdkOk);
    EXPECT_EQ(more, 1u);
}

// These calls pass no scorer, so the default one compares the views.
TEST(EnrollmentMerge, MergesRealViewsOfOneFinger) {
    auto context = test::NewContext();
    ASSERT_EQ(SetSdkParameter(context.get(), 12, 1), kSdkOk);
    // One print seen five times, moved by a cell each time.
    const View base = test::PrintLikeView(51);
    std::vector<std::vector<std::uint8_t>> inputs;
    for (int k = 0; k < 5; ++k) {
        View v = base;
        // For k from 0 to 4, (dx, dy) is (0, -1), (1, -1), (0, 0), (1, 0), (0, 1).
        const int dx = k % 2, dy = k / 2 - 1;
        ShiftGrid(ViewGrid(base.data()), ViewGrid(v.data()), dx, dy);
        // Every view's border cells are emptied, so all five share the same cleared edge whatever
        // the shift left there.
        for (int r = 0; r < kViewGridHeight; ++r)
            for (int c = 0; c < kViewGridWidth; ++c)
                if (r == 0 || r == kViewGridHeight - 1 || c == 0 || c == kViewGridWidth - 1)
                    test::Cell(v, r, c) = kEmptyCell;
        // Minutia coordinates move by 8 for each cell of shift, matching the grid shift.
        for (int i = 0; i < ViewMinutiaCount(v.data()); ++i) {
            v[kViewXOffset + i] = static_cast<std::uint8_t>(v[kViewXOffset + i] + 8 * dx);
            v[kViewYOffset + i] = static_cast<std::uint8_t>(v[kViewYOffset + i] + 8 * dy);
        }
        inputs.push_back(test::MakeTemplate({v}, kTemplateKindSingle));
    }
    std::vector<std::uint8_t> output(TemplateBytes(5));
    TemplateDescriptor out{static_cast<std::uint32_t>(output.size()), output.data()};
    EnrollmentExtra extra{kEnrollmentQualityTag, 0};
    std::uint32_t more = 0;
    for (int k = 0; k < 5; ++k) {
        TemplateDescriptor in = test::DescriptorOf(inputs[k]);
        ASSERT_EQ(AddEnrollmentView(context.get(), &in, k == 0 ? &out : nullptr, &more, &extra), kSdkOk) << k;
    }
    // Alike views: few are kept, the quality is high.
    EXPECT_GE(extra.value, 6u);
    EXPECT_EQ(out.size, TemplateLength(output.data()));
    // A size below five views' worth means some views were dropped.
    EXPECT_LT(out.size, TemplateBytes(5));
}

}  // namespace
}  // namespace fpsdk
