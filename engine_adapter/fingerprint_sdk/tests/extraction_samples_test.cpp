// Real captures through the whole extraction entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"
#include "support/sample_data.h"

namespace fpsdk {
namespace {

// Minutia counts per view of an independent reading of the same extraction on these
// captures: least, most and the rounded average.
struct Spread {
    int least, most, average;
};

void ExtractEveryImpression(const std::string& folder, Spread expected) {
    const std::vector<std::string> paths = tools::FvcImpressionPaths(folder);
    ASSERT_FALSE(paths.empty()) << folder;
    MatcherContext* context = nullptr;
    ASSERT_EQ(CreateMatcherContext(&context), kSdkOk);
    int views = 0, least = 1000, most = 0, total = 0;
    for (const std::string& path : paths) {
        std::vector<std::uint8_t> frame;
        ASSERT_TRUE(tools::LoadFvcFrame(path, frame)) << path;
        std::vector<std::uint8_t> t(TemplateBytes(1));
        TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
        const SdkResult r = ExtractView(context, frame.data(), frame.size(), &d);
        EXPECT_EQ(r, kSdkOk) << path;
        if (r != kSdkOk) continue;
        const std::uint8_t* view = TemplateView(t.data(), 0);
        EXPECT_EQ(ValidateView(view, context), 0) << path;
        const int n = ViewMinutiaCount(view);
        ++views;
        total += n;
        least = n < least ? n : least;
        most = n > most ? n : most;
    }
    FreeMatcherContext(context);
    std::printf("%s: %d of %zu impressions give a view, %d to %d minutiae (%.1f on average)\n", folder.c_str(), views,
                paths.size(), least, most, views ? static_cast<double>(total) / views : 0.0);
    ::testing::Test::RecordProperty("views", views);
    ::testing::Test::RecordProperty("least_minutiae", least);
    ::testing::Test::RecordProperty("most_minutiae", most);
    EXPECT_EQ(least, expected.least);
    EXPECT_EQ(most, expected.most);
    if (views) {
        EXPECT_EQ((total + views / 2) / views, expected.average);
    }
}

TEST(ExtractionSamples, EveryDb1ImpressionGivesAView) {
    SKIP_WITHOUT_SAMPLE_DATA(folder, "fingerprint/fvc2002_db1_b");
    ExtractEveryImpression(folder, {13, 63, 36});
}

TEST(ExtractionSamples, EveryDb2ImpressionGivesAView) {
    SKIP_WITHOUT_SAMPLE_DATA(folder, "fingerprint/fvc2002_db2_b");
    ExtractEveryImpression(folder, {17, 70, 39});
}

}  // namespace
}  // namespace fpsdk
