// FVC captures fed to the SDK the way its own scanner would deliver them: inverted (bright
// ridges on black), centred in the frame, padded with 0, the centre kept where the capture
// is larger. For developer tools, tests and benchmarks only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/pgm_image.h"

namespace fpsdk::tools {

inline constexpr int kFvcFrameWidth = 320;
inline constexpr int kFvcFrameHeight = 480;

// The frame (width x height bytes) made from a capture.
std::vector<std::uint8_t> FrameFromCapture(const support::GreyFrame& capture,
                                           int width = kFvcFrameWidth,
                                           int height = kFvcFrameHeight);

// Reads a PGM capture and makes its frame; false (frame empty) when the file is unreadable.
bool LoadFvcFrame(const std::string& path, std::vector<std::uint8_t>& frame,
                  int width = kFvcFrameWidth, int height = kFvcFrameHeight);

// Paths of the impressions F_I.pgm (F = 101..110, I = 1..8) of an FVC folder, in finger then
// impression order; only the files that exist.
std::vector<std::string> FvcImpressionPaths(const std::string& folder);

}  // namespace fpsdk::tools
