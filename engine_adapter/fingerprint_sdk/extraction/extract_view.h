// The extraction entry: one grey frame becomes one fingerprint view and a single-view
// template.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"
#include "engine_adapter/fingerprint_sdk/extraction/quality_class.h"
#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"
#include "engine_adapter/fingerprint_sdk/sdk_result.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

struct MatcherContext;
struct ExtractionTuning;
class MinutiaeObserver;

// Views below this quality (orientation quality, then final quality) are refused.
inline constexpr std::uint32_t kMinimumViewQuality = 15;

// The frame is frameLength bytes of width x height grey pixels (SDK parameters 1 and 2,
// 320 x 480 when unset). Result 0 with a 669-byte kind-2 template (the descriptor's size set
// to 669); 3 for a null argument, a frame shorter than width x height or a descriptor that
// offers fewer than 669 bytes, before anything is written; 13 when no view can be made (the
// template then has kind 2, a zeroed view and its old length). Candidate view 0 of the
// context is used as the work view.
SdkResult ExtractView(MatcherContext* context, const std::uint8_t* frame, std::size_t frameLength,
                      TemplateDescriptor* descriptor);

// Frame width and height in force for the context (0 in a parameter means 320 or 480).
int ExtractionFrameWidth(const MatcherContext& context);
int ExtractionFrameHeight(const MatcherContext& context);

// The quality class routine of an extraction; see quality_class.h for its contract.
using QualityClassFunction = int (*)(const std::uint8_t* image, int width, int height, int depth, int ppi,
                                     int* qualityClass);

// Origin of the 288 x 400 crop around the frame's intensity centroid.
struct CropOrigin {
    int x;
    int y;
};
CropOrigin ChooseCropOrigin(const std::uint8_t* frame, int width, int height);

// Fills the zero-filled 666-byte view from the frame; 1 on success, 0 when the frame is
// refused (the view's content is then undefined).
int ExtractViewRecord(MatcherContext* context, std::uint32_t minimum, const std::uint8_t* frame, std::uint8_t* view,
                      QualityClassFunction qualityClass = ComputeQualityClass);

// From the binary ridge image in work image 0: thinning, minutiae, filtering, quality and the
// encoding into the view. An observer, when given, is shown the skeleton and the minutia list
// between the steps; it changes nothing in the results.
void DetectMinutiae(WorkArea& area, FeatureRecord& record, std::uint8_t* view,
                    const MatcherContext& context);  // process-wide tuning
void DetectMinutiae(WorkArea& area, FeatureRecord& record, std::uint8_t* view, const MatcherContext& context,
                    const ExtractionTuning& tuning, MinutiaeObserver* observer = nullptr);

}  // namespace fpsdk
