// Real captures through pre-processing and the orientation field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"
#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/fixtures/frame_crop.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/tests/work_images.h"
#include "support/sample_data.h"

namespace fpsdk {
namespace {

// FNV-1a over bytes, to compare whole stage outputs across builds.
std::uint64_t Fnv(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

constexpr std::uint64_t kDb1StageDigest = 9061010764682701044ull;

TEST(OrientationQualitySamples, EveryDb1ImagePassesTheOrientationQualityTest) {
    SKIP_WITHOUT_SAMPLE_DATA(folder, "fingerprint/fvc2002_db1_b");
    const std::vector<std::string> paths = tools::FvcImpressionPaths(folder);
    ASSERT_FALSE(paths.empty()) << folder;
    auto area = test::NewWorkArea();
    std::uint64_t digest = 0xCBF29CE484222325ull;
    for (const std::string& path : paths) {
        std::vector<std::uint8_t> frame;
        ASSERT_TRUE(tools::LoadFvcFrame(path, frame)) << path;
        tools::CropFrameIntoWorkArea(frame.data(), tools::kFvcFrameWidth, tools::kFvcFrameHeight, *area);
        FeatureRecord record;
        PreprocessImage(*area, record, kExtractionTuningProfile3);
        digest = Fnv(digest, area->image[3], kWorkImageSize);
        EstimateOrientationField(area->image[3], record, area->blockMap, kExtractionTuningProfile3);
        EXPECT_GE(record.quality, kMinimumViewQuality) << path;

        // The ridge image holds both colours inside the print and nothing in the margin.
        digest = Fnv(digest, reinterpret_cast<const std::uint8_t*>(&record), sizeof record);
        BinarizeImage(*area, record, kExtractionTuningProfile3);
        digest = Fnv(digest, area->image[0], kWorkImageSize);
        int ridge = 0;
        for (int y = 0; y < kCropHeight; ++y) {
            for (int x = 0; x < kCropWidth; ++x) ridge += test::CropPixel(area->image[0], x, y) == 255;
        }
        EXPECT_GT(ridge, kCropWidth * kCropHeight / 20) << path;
        EXPECT_LT(ridge, kCropWidth * kCropHeight * 3 / 4) << path;
        EXPECT_EQ(area->image[0][WorkPosition(4, 150)], 0) << path;
    }
    // Every build computes the same bytes: the coarse images, feature records and ridge images
    // of all 80 captures, as the host build first computed them.
    if (paths.size() == 80) {
        EXPECT_EQ(digest, kDb1StageDigest);
    }
}

}  // namespace
}  // namespace fpsdk
