// The crop of a frame around its intensity centroid, placed in work image 0 as the extraction
// entry places it, for tools, tests and benchmarks that run single stages.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"
#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk::tools {

inline CropOrigin CropFrameIntoWorkArea(const std::uint8_t* frame, int width, int height,
                                        WorkArea& area) {
    const CropOrigin origin = ChooseCropOrigin(frame, width, height);
    for (int row = 0; row < kCropHeight; ++row) {
        std::memcpy(area.image[0] + WorkPosition(kMargin + row, kMargin),
                    frame + static_cast<std::size_t>(origin.y + row) * width + origin.x, kCropWidth);
    }
    FillBorder(area.image[0], kMargin, kMargin, kMargin, kMargin, 0);
    return origin;
}

}  // namespace fpsdk::tools
