#include "vein_sdk/edge_map.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vein_sdk/result_codes.h"

namespace solmirra {

std::int32_t detectEdges(const std::uint8_t* image, std::uint8_t* edges, int width, int height) {
    if (width <= 0 || height <= 0) return kInvalidParameter;
    // OpenCV reports allocation failure (and anything else) by exception; none may cross the
    // library's boundary.
    try {
        const cv::Mat in(height, width, CV_8UC1, const_cast<std::uint8_t*>(image));
        cv::Mat out(height, width, CV_8UC1, edges);  // Canny writes straight into the caller's map
        cv::Canny(in, out, 30.0, 150.0, 3, false);
        if (out.data != edges) return kNotEnoughMemory;
    } catch (...) {
        return kNotEnoughMemory;
    }
    return kSuccess;
}

}  // namespace solmirra
