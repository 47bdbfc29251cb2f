// Hand-drawn skeletons (lines of 255 on a zero work image) for the minutiae tests.
#pragma once

#include <cstdlib>

#include "engine_adapter/fingerprint_sdk/tests/work_images.h"

namespace fpsdk::test {

// A straight horizontal, vertical or diagonal line from (x0, y0) to (x1, y1), both ends
// included, in crop coordinates.
inline void DrawLine(WorkImage& image, int x0, int y0, int x1, int y1) {
    const int dx = (x1 > x0) - (x1 < x0), dy = (y1 > y0) - (y1 < y0);
    const int steps = std::abs(x1 - x0) > std::abs(y1 - y0) ? std::abs(x1 - x0) : std::abs(y1 - y0);
    for (int i = 0; i <= steps; ++i) CropPixel(image.data(), x0 + i * dx, y0 + i * dy) = 255;
}

inline int CropPosition(int x, int y) { return WorkPosition(y + kMargin, x + kMargin); }

}  // namespace fpsdk::test
