/*
 * Turns FVC captures into frames laid out the way the SDK's scanner delivers them, and lists the
 * impression files of an FVC folder. FrameFromCapture does the conversion, and LoadFvcFrame wraps
 * it around a PGM read. FvcImpressionPaths probes the fixed file names and keeps those that open.
 */
#include "engine_adapter/fingerprint_sdk/tools/fvc_frame.h"

#include <cstdio>

namespace fpsdk::tools {

std::vector<std::uint8_t> FrameFromCapture(const support::GreyFrame& capture, int width,
                                           int height) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height, 0);
    // Offsets of the capture in the frame; negative where the capture is larger.
    const int dx = (width - capture.width) / 2;
    const int dy = (height - capture.height) / 2;
    // For example, a 300 x 400 capture in a 320 x 480 frame gets dx = 10 and dy = 40. A 640-wide
    // capture gets dx = -160, so its middle 320 columns are kept. Frame pixels with no source
    // pixel stay 0.
    for (int y = 0; y < height; ++y) {
        const int sy = y - dy;
        if (sy < 0 || sy >= capture.height) continue;
        for (int x = 0; x < width; ++x) {
            const int sx = x - dx;
            if (sx < 0 || sx >= capture.width) continue;
            // Subtracting from 255 inverts the image, so dark ridges become bright on black.
            frame[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(255 - capture.pixels[static_cast<std::size_t>(sy) * capture.width + sx]);
        }
    }
    return frame;
}

bool LoadFvcFrame(const std::string& path, std::vector<std::uint8_t>& frame, int width,
                  int height) {
    // Clearing first leaves the frame empty when the read fails.
    frame.clear();
    support::GreyFrame capture;
    if (!support::readPgm(path, capture)) return false;
    frame = FrameFromCapture(capture, width, height);
    return true;
}

std::vector<std::string> FvcImpressionPaths(const std::string& folder) {
    std::vector<std::string> paths;
    for (int finger = 101; finger <= 110; ++finger) {
        for (int impression = 1; impression <= 8; ++impression) {
            const std::string path =
                folder + "/" + std::to_string(finger) + "_" + std::to_string(impression) + ".pgm";
            // A file counts as present only if it opens for reading.
            if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
                std::fclose(f);
                paths.push_back(path);
            }
        }
    }
    return paths;
}

}  // namespace fpsdk::tools
