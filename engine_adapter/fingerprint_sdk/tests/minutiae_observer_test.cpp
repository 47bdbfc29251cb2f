#include "engine_adapter/fingerprint_sdk/extraction/minutiae_observer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"
#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/fixtures/frame_crop.h"
#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {
namespace {

struct ContextDeleter {
    void operator()(MatcherContext* c) const { FreeMatcherContext(c); }
};

// The binary ridge image and feature record the first half of an extraction leaves for the
// synthetic print, so each run of the minutiae stages starts from the same state.
class MinutiaeObserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        MatcherContext* c = nullptr;
        ASSERT_EQ(CreateMatcherContext(&c), kSdkOk);
        context_.reset(c);
        area_ = AsWorkArea(context_->workArea);
        const std::vector<std::uint8_t> frame = test::SyntheticPrint(320, 480, 160, 240);
        tools::CropFrameIntoWorkArea(frame.data(), 320, 480, *area_);
        PreprocessImage(*area_, start_, tuning_);
        EstimateOrientationField(area_->image[3], start_, area_->blockMap, tuning_);
        BinarizeImage(*area_, start_, tuning_);
        ridges_.assign(area_->image[0], area_->image[0] + kWorkImageSize);
    }

    // One run of the minutiae stages from the saved state.
    void Run(FeatureRecord& record, std::uint8_t* view, MinutiaeObserver* observer) {
        std::memcpy(area_->image[0], ridges_.data(), kWorkImageSize);
        record = start_;
        std::memset(view, 0, kViewRecordBytes);
        DetectMinutiae(*area_, record, view, *context_, tuning_, observer);
    }

    const ExtractionTuning& tuning_ = kExtractionTuningProfile3;
    std::unique_ptr<MatcherContext, ContextDeleter> context_;
    WorkArea* area_ = nullptr;
    FeatureRecord start_{};
    std::vector<std::uint8_t> ridges_;
};

// Keeps every call in order, with the list's count and a copy of the skeleton.
class Recorder final : public MinutiaeObserver {
public:
    struct Call {
        bool skeleton;
        MinutiaeStep step;
        int count;
    };
    void OnSkeleton(const std::uint8_t* image) override {
        calls.push_back({true, MinutiaeStep::kCollected, 0});
        skeleton.assign(image, image + kWorkImageSize);
    }
    void OnMinutiae(MinutiaeStep step, const MinutiaList& list) override { calls.push_back({false, step, list.count}); }
    std::vector<Call> calls;
    std::vector<std::uint8_t> skeleton;
};

// Overrides nothing: the defaults must be harmless.
class Silent final : public MinutiaeObserver {};

TEST_F(MinutiaeObserverTest, ObservingChangesNoResult) {
    FeatureRecord plain;
    std::uint8_t plainView[kViewRecordBytes];
    Run(plain, plainView, nullptr);
    ASSERT_EQ(plain.minutiaCount, 8) << "one minutia at each dislocation of the print";

    Recorder recorder;
    Silent silent;
    for (MinutiaeObserver* observer :
         {static_cast<MinutiaeObserver*>(&recorder), static_cast<MinutiaeObserver*>(&silent)}) {
        FeatureRecord observed;
        std::uint8_t observedView[kViewRecordBytes];
        Run(observed, observedView, observer);
        EXPECT_EQ(std::memcmp(&observed, &plain, sizeof plain), 0);
        EXPECT_EQ(std::memcmp(observedView, plainView, kViewRecordBytes), 0);
    }
}

TEST_F(MinutiaeObserverTest, SeesTheSkeletonThenEachFilterInOrder) {
    Recorder recorder;
    FeatureRecord record;
    std::uint8_t view[kViewRecordBytes];
    Run(record, view, &recorder);

    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_TRUE(recorder.calls[0].skeleton);
    const MinutiaeStep order[] = {MinutiaeStep::kCollected, MinutiaeStep::kFacingPairsRemoved,
                                  MinutiaeStep::kCrowdingRemoved};
    for (int i = 0; i < 3; ++i) {
        const Recorder::Call& call = recorder.calls[i + 1];
        EXPECT_FALSE(call.skeleton);
        EXPECT_EQ(call.step, order[i]);
        if (i > 0) {
            EXPECT_LE(call.count, recorder.calls[i].count) << "a filter only removes";
        }
    }
    // The export reads the list as the last filter left it.
    EXPECT_GE(recorder.calls[3].count, record.minutiaCount);

    // The skeleton is thinner than the ridges it came from and lies on them.
    std::size_t ridgePixels = 0, skeletonPixels = 0;
    for (int i = 0; i < kWorkImageSize; ++i) {
        ridgePixels += ridges_[i] != 0;
        skeletonPixels += recorder.skeleton[i] != 0;
        if (recorder.skeleton[i]) {
            ASSERT_NE(ridges_[i], 0) << "skeleton pixel off the ridges at " << i;
        }
    }
    EXPECT_GT(skeletonPixels, 0u);
    EXPECT_LT(skeletonPixels * 2, ridgePixels);
}

}  // namespace
}  // namespace fpsdk
