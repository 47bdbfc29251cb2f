// Finger-like synthetic vein images and templates for tests and the benchmark: a bright band
// with dark vein lines and noise on a background of 0. Integer arithmetic only, so the same seed
// gives the same bytes on every platform.
#pragma once

#include <cstdint>
#include <vector>

namespace solmirra::synthetic {

struct Capture {
    std::uint32_t finger = 1;  // which finger: its edges and veins
    int dy = 0;                // placement of this capture (rows, columns)
    int dx = 0;
    std::uint32_t noiseSeed = 0;
    int noise = 0;             // samples vary by up to +-noise
};

// 100 wide, 200 high.
std::vector<std::uint8_t> fingerImage(const Capture& capture);

// A template record around a 100 x 200 image: packed (6250-byte payload) or raw (20000).
std::vector<std::uint8_t> makeTemplate(const std::vector<std::uint8_t>& image,
                                       std::uint8_t deviceCode, bool packed = true);

// The unpacked image a packed template stands for (what the matcher sees).
std::vector<std::uint8_t> packedImage(const std::vector<std::uint8_t>& image);

}  // namespace solmirra::synthetic
