// The second half of an extraction run stage by stage for a person to look at: the skeleton
// left after thinning and spur removal, and the exported minutiae drawn over the crop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/feature_record.h"
#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {
struct ExtractionTuning;
struct MatcherContext;
}  // namespace fpsdk

namespace fpsdk::tools {

struct MinutiaeStages {
    std::vector<std::uint8_t> skeleton;  // work image after spur removal and end erosion
    int listed = 0;                      // minutiae collected before filtering
    int afterFacingPairs = 0;
    int afterCrowding = 0;
    std::uint8_t view[kViewRecordBytes] = {};
};

// Runs DetectMinutiae on the binary ridge image in work image 0, keeping the skeleton and
// the counts it shows between its steps. `record` ends as DetectMinutiae leaves it.
MinutiaeStages RunMinutiaeStages(WorkArea& area, FeatureRecord& record, const MatcherContext& context,
                                 const ExtractionTuning& tuning);

// Colour picture (binary PPM, twice the crop size): the frame's crop at (originX, originY)
// in grey, the skeleton in green, each exported minutia as a red square with a yellow line
// along its direction.
bool WriteMinutiaeOverlay(const std::string& path, const std::uint8_t* frame, int frameWidth, int originX, int originY,
                          const std::vector<std::uint8_t>& skeleton, const FeatureRecord& record);

}  // namespace fpsdk::tools
