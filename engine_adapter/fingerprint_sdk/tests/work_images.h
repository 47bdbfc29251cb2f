// Small helpers for tests that build work images by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk::test {

// A zero-filled work area on the heap (it is half a megabyte).
inline std::unique_ptr<WorkArea> NewWorkArea() { return std::make_unique<WorkArea>(); }

using WorkImage = std::vector<std::uint8_t>;

inline WorkImage BlankImage(std::uint8_t value = 0) { return WorkImage(kWorkImageSize, value); }

inline WorkImage RandomImage(unsigned seed) {
    std::mt19937 random(seed);
    WorkImage image(kWorkImageSize);
    for (auto& v : image) v = static_cast<std::uint8_t>(random() & 0xFF);
    return image;
}

// Crop coordinates (x = column - 8, y = row - 8).
inline std::uint8_t& CropPixel(std::uint8_t* image, int x, int y) {
    return image[WorkPosition(kMargin + y, kMargin + x)];
}

// Sets every pixel of block (bx, by) for which `inside(x, y)` holds, x and y in 0..7.
template <typename Inside>
void PaintBlock(std::uint8_t* image, int bx, int by, std::uint8_t value, Inside inside) {
    for (int y = 0; y < kBlockSize; ++y) {
        for (int x = 0; x < kBlockSize; ++x) {
            if (inside(x, y)) CropPixel(image, bx * kBlockSize + x, by * kBlockSize + y) = value;
        }
    }
}

}  // namespace fpsdk::test
