/*
 * Tests ExtractView, which checks its arguments, crops a frame whose size comes from the context's
 * parameters, builds one view record and writes it as a single-view template through a descriptor.
 * Two of the functions it uses are also tested: ExtractViewRecord, which stamps the quality class,
 * and ChooseCropOrigin, which places the crop. Each test works on its own MatcherContext, freed
 * through a unique_ptr deleter. Template buffers are oversized and filled with junk, so any write
 * beyond the template, or any write at all on a refused call, shows up.
 */
#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {
namespace {

// Lets a unique_ptr free the context with FreeMatcherContext when a test ends, early returns
// included.
struct ContextDeleter {
    void operator()(MatcherContext* c) const { FreeMatcherContext(c); }
};
using Context = std::unique_ptr<MatcherContext, ContextDeleter>;

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void; a failed
// creation yields a null Context.
Context NewContext() {
    MatcherContext* c = nullptr;
    EXPECT_EQ(CreateMatcherContext(&c), kSdkOk);
    return Context(c);
}

constexpr std::uint8_t kJunk = 0xAB;

// A template buffer with room to spare, filled with junk, and its descriptor.
struct TemplateBuffer {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(800, kJunk);
    // The descriptor offers one view's template, 669 bytes, while the buffer holds 800, so writes
    // past the offered size are visible.
    TemplateDescriptor descriptor{static_cast<std::uint32_t>(TemplateBytes(1)), bytes.data()};
};

// A 320 by 480 synthetic print, the frame size the default parameters accept.
std::vector<std::uint8_t> Print() { return test::SyntheticPrint(320, 480, 160, 240); }

TEST(ExtractView, MakesASingleViewTemplate) {
    Context context = NewContext();
    const std::vector<std::uint8_t> frame = Print();
    TemplateBuffer t;
    ASSERT_EQ(ExtractView(context.get(), frame.data(), frame.size(), &t.descriptor), kSdkOk);
    // The descriptor size is rewritten to the template's length.
    EXPECT_EQ(t.descriptor.size, 669u);
    EXPECT_EQ(TemplateLength(t.bytes.data()), 669);
    EXPECT_EQ(TemplateKind(t.bytes.data()), kTemplateKindSingle);
    const std::uint8_t* view = TemplateView(t.bytes.data(), 0);
    EXPECT_EQ(ValidateView(view, context.get()), 0);
    // Profile 3 is the default tuning.
    EXPECT_EQ(ViewProfile(view), 3);
    int cls = 0;
    // The quality class is recomputed from the same frame and must sit in the high nibble of the
    // quality byte.
    ASSERT_EQ(ComputeQualityClass(frame.data(), 320, 480, 8, 500, &cls), kQualityClassComputed);
    EXPECT_EQ(ViewQuality(view), cls << 4);
    // One minutia at each dislocation of the synthetic print.
    EXPECT_EQ(ViewMinutiaCount(view), 8);
    EXPECT_EQ(t.bytes[669], kJunk) << "nothing written beyond the template";
    // The work view is candidate view 0.
    EXPECT_EQ(std::memcmp(context->candidateViews, view, kViewRecordBytes), 0);
}

TEST(ExtractView, CarriesNothingOverFromAnEarlierFrame) {
    // The work area and the work view are reused: a fresh context and one that has just
    // extracted other frames give the same template.
    const std::vector<std::uint8_t> frame = Print();
    Context fresh = NewContext();
    TemplateBuffer first;
    ASSERT_EQ(ExtractView(fresh.get(), frame.data(), frame.size(), &first.descriptor), kSdkOk);

    Context used = NewContext();
    // A different print and then an all-black frame leave the context's reused state dirty before
    // the frame under test.
    const std::vector<std::uint8_t> other = test::SyntheticPrint(320, 480, 140, 260, 100, 150);
    const std::vector<std::uint8_t> black(320 * 480, 0);
    TemplateBuffer scratch;
    ASSERT_EQ(ExtractView(used.get(), other.data(), other.size(), &scratch.descriptor), kSdkOk);
    ASSERT_EQ(ExtractView(used.get(), black.data(), black.size(), &scratch.descriptor), kSdkNoView);
    TemplateBuffer second;
    ASSERT_EQ(ExtractView(used.get(), frame.data(), frame.size(), &second.descriptor), kSdkOk);
    // The whole 800-byte buffers are compared, junk tail included.
    EXPECT_EQ(first.bytes, second.bytes);
}

TEST(ExtractView, RefusesBadArgumentsBeforeWritingAnything) {
    Context context = NewContext();
    const std::vector<std::uint8_t> frame = Print();
    struct Case {
        const char* what;
        bool nullContext, nullFrame, nullDescriptor, nullTemplate;
        std::size_t length;
        // `offered` is the template size the descriptor claims; 668 is one short of a single
        // view's 669.
        std::uint32_t offered;
    } const cases[] = {
        {"null context", true, false, false, false, frame.size(), 669},
        {"null frame", false, true, false, false, frame.size(), 669},
        {"null descriptor", false, false, true, false, frame.size(), 669},
        {"null template", false, false, false, true, frame.size(), 669},
        {"short frame", false, false, false, false, frame.size() - 1, 669},
        {"empty frame", false, false, false, false, 0, 669},
        {"short template", false, false, false, false, frame.size(), 668},
    };
    for (const auto& c : cases) {
        TemplateBuffer t;
        t.descriptor.size = c.offered;
        if (c.nullTemplate) t.descriptor.data = nullptr;
        const SdkResult r = ExtractView(c.nullContext ? nullptr : context.get(), c.nullFrame ? nullptr : frame.data(),
                                        c.length, c.nullDescriptor ? nullptr : &t.descriptor);
        // In every case the call is refused, the descriptor size is not rewritten and no byte of
        // the buffer changes.
        EXPECT_EQ(r, kSdkBadArgument) << c.what;
        EXPECT_EQ(t.descriptor.size, c.offered) << c.what;
        EXPECT_TRUE(std::all_of(t.bytes.begin(), t.bytes.end(), [](auto b) { return b == kJunk; })) << c.what;
    }
}

// Parameters 1 and 2 set the frame width and height; the frame length must then reach 300 * 420,
// and one byte less is refused.
TEST(ExtractView, TakesTheFrameSizeFromTheParameters) {
    Context context = NewContext();
    ASSERT_EQ(SetSdkParameter(context.get(), 1, 300), kSdkOk);
    ASSERT_EQ(SetSdkParameter(context.get(), 2, 420), kSdkOk);
    const std::vector<std::uint8_t> frame = test::SyntheticPrint(300, 420, 150, 210);
    TemplateBuffer t;
    EXPECT_EQ(ExtractView(context.get(), frame.data(), 300 * 420 - 1, &t.descriptor), kSdkBadArgument);
    EXPECT_EQ(ExtractView(context.get(), frame.data(), 300 * 420, &t.descriptor), kSdkOk);
}

TEST(ExtractView, RefusesAFrameSmallerThanTheCrop) {
    // A frame size reported by a scanner is not range-checked; the crop must not run off it.
    Context context = NewContext();
    // A frame narrower than the 288-pixel crop is refused before any template byte is written.
    context->frameWidth = 200;
    const std::vector<std::uint8_t> frame(200 * 480, 0);
    TemplateBuffer t;
    EXPECT_EQ(ExtractView(context.get(), frame.data(), frame.size(), &t.descriptor), kSdkBadArgument);
    EXPECT_EQ(t.bytes[2], kJunk);
}

TEST(ExtractView, AnAllBlackFrameGivesNoViewAndKeepsTheLength) {
    Context context = NewContext();
    const std::vector<std::uint8_t> frame(320 * 480, 0);
    TemplateBuffer t;
    // The first two bytes, low byte first, give a header length of 0x1234, which the refusal must
    // keep.
    t.bytes[0] = 0x34;
    t.bytes[1] = 0x12;
    EXPECT_EQ(ExtractView(context.get(), frame.data(), frame.size(), &t.descriptor), kSdkNoView);
    EXPECT_EQ(TemplateLength(t.bytes.data()), 0x1234);
    // The kind is still written, the view record zeroed and the descriptor size set to 669.
    EXPECT_EQ(TemplateKind(t.bytes.data()), kTemplateKindSingle);
    const std::uint8_t* view = TemplateView(t.bytes.data(), 0);
    EXPECT_TRUE(std::all_of(view, view + kViewRecordBytes, [](auto b) { return b == 0; }));
    EXPECT_EQ(t.descriptor.size, 669u);
}

TEST(ExtractView, ProfileOneViewsCarryTheirProfile) {
    Context context = NewContext();
    // Parameter 14 at 1 selects tuning profile 1.
    ASSERT_EQ(SetSdkParameter(context.get(), 14, 1), kSdkOk);
    const std::vector<std::uint8_t> frame = Print();
    TemplateBuffer t;
    const SdkResult r = ExtractView(context.get(), frame.data(), frame.size(), &t.descriptor);
    // Reset before the first ASSERT so that a failure cannot leave profile 1 selected for later
    // tests.
    SelectTuningProfile(context.get(), 2);  // the tuning sets are process-wide
    ASSERT_EQ(r, kSdkOk);
    EXPECT_EQ(ViewProfile(TemplateView(t.bytes.data(), 0)), 1);
}

// Quality-class functions with fixed results, passed to ExtractViewRecord instead of the computed
// class.
int ClassThree(const std::uint8_t*, int, int, int, int, int* cls) {
    *cls = 3;
    return kQualityClassComputed;
}

int ClassFails(const std::uint8_t*, int, int, int, int, int* cls) {
    *cls = 1;  // whatever it leaves behind is not used
    return kQualityClassFailed;
}

TEST(ExtractViewRecord, PutsTheQualityClassInTheHighNibble) {
    Context context = NewContext();
    const std::vector<std::uint8_t> frame = Print();
    // Class 3 gives 0x30; a failed computation gives class 5, 0x50, whatever class the function
    // left behind.
    const std::tuple<QualityClassFunction, int> cases[] = {{ClassThree, 0x30}, {ClassFails, 0x50}};
    for (const auto& [function, byte2] : cases) {
        std::uint8_t view[kViewRecordBytes] = {};
        ASSERT_EQ(ExtractViewRecord(context.get(), kMinimumViewQuality, frame.data(), view, function), 1);
        EXPECT_EQ(ViewQuality(view), byte2);
    }
}

TEST(ExtractViewRecord, RefusesAViewBelowTheMinimumQuality) {
    Context context = NewContext();
    const std::vector<std::uint8_t> frame = Print();
    std::uint8_t view[kViewRecordBytes] = {};
    // With a minimum quality of 101 the record is refused and the function returns 0.
    EXPECT_EQ(ExtractViewRecord(context.get(), 101, frame.data(), view), 0);
}

// The cases fit a 288 by 400 crop whose origin is the centroid less (144, 200), clamped to between
// 0 and width - 288, height - 400. So (160, 240) gives (16, 40), (400, 300) in a 605-pixel square
// gives (256, 100), and (200, 300) clamps to (32, 80).
TEST(ChooseCropOrigin, CentresOnTheIntensityCentroidInsideTheFrame) {
    // A single bright pixel puts the centroid on it.
    struct Case {
        int width, height, x, y;  // x < 0: an all-black frame
        int x0, y0;
    } const cases[] = {
        {320, 480, 160, 240, 16, 40}, {320, 480, -1, -1, 16, 40},  // no intensity: the frame centre
        {320, 480, 100, 150, 0, 0},                                // too near the top left
        {320, 480, 200, 300, 32, 80},                              // too near the bottom right
        {320, 480, 176, 280, 32, 80},                              // cx + 144 = width and cy + 200 = height stay
        {320, 480, 177, 281, 32, 80}, {288, 400, 10, 390, 0, 0},   // a frame the size of the crop
        {288, 400, 280, 5, 0, 0},     {605, 605, 400, 300, 256, 100},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.width) * c.height, 0);
        // Only a non-negative x places a bright pixel; otherwise the frame stays black.
        if (c.x >= 0) frame[static_cast<std::size_t>(c.y) * c.width + c.x] = 200;
        const CropOrigin o = ChooseCropOrigin(frame.data(), c.width, c.height);
        EXPECT_EQ(o.x, c.x0) << c.width << "x" << c.height << " at " << c.x << ", " << c.y;
        EXPECT_EQ(o.y, c.y0) << c.width << "x" << c.height << " at " << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace fpsdk
