// Quality class of a whole grey frame, 1 (best) to 5 (worst): our own estimate, not NFIQ.
// It rates how much of the print shows strong, coherent ridge flow, block by block.
#pragma once

#include <cstdint>

namespace fpsdk {

inline constexpr int kQualityClassComputed = 0;
inline constexpr int kQualityClassFailed = -1;

// Same call shape as the frame-quality routine the class stands in for: grey image, width,
// height, bit depth (8) and resolution (pixels per inch). Returns kQualityClassComputed with
// the class in *qualityClass, or kQualityClassFailed (bad arguments, or too little print to
// rate) with *qualityClass untouched. Reads only the frame and the stack.
int ComputeQualityClass(const std::uint8_t* image, int width, int height, int depth, int ppi, int* qualityClass);

}  // namespace fpsdk
