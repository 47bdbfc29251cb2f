/*
 * Thins a binary ridge image in place with sequential raster passes. Each pass keeps any pixel
 * whose four direct neighbours were all set when the pass began, and deletes the others when
 * kThinningKeep holds 0 for their eight-neighbour mask as thinned so far. ThinImage repeats passes
 * until one deletes 50 or fewer pixels, six at most. The row scratch carries the start-of-pass
 * copy of the row above and the working copy of the current row.
 */
#include "engine_adapter/fingerprint_sdk/extraction/thinning.h"

#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

namespace fpsdk {

// clang-format off
const std::uint8_t kThinningKeep[256] = {
    0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0,
    1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0,
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1,
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1,
    0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0,
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1,
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1,
};
// clang-format on

namespace {

// The loops cover exactly the crop, so reads at row ±1 and column ±1 land in the 8-pixel margin
// and need no bounds checks.
constexpr int kFirstRow = kMargin;
constexpr int kLastRow = kMargin + kCropHeight - 1;
constexpr int kFirstColumn = kMargin;
constexpr int kLastColumn = kMargin + kCropWidth - 1;

// Mask from three row pointers (above, own, below) at column c.
inline int MaskOf(const std::uint8_t* above, const std::uint8_t* own, const std::uint8_t* below, int c) {
    // Same bit order as NeighbourMask, so one kThinningKeep index works for masks built either
    // way.
    return (above[c - 1] ? 1 : 0) | (above[c] ? 2 : 0) | (above[c + 1] ? 4 : 0) | (own[c + 1] ? 8 : 0) |
           (below[c + 1] ? 16 : 0) | (below[c] ? 32 : 0) | (below[c - 1] ? 64 : 0) | (own[c - 1] ? 128 : 0);
}

}  // namespace

int NeighbourMask(const std::uint8_t* image, int p) {
    return (image[p + kNorthWest] ? 1 : 0) | (image[p + kNorth] ? 2 : 0) | (image[p + kNorthEast] ? 4 : 0) |
           (image[p + kEast] ? 8 : 0) | (image[p + kSouthEast] ? 16 : 0) | (image[p + kSouth] ? 32 : 0) |
           (image[p + kSouthWest] ? 64 : 0) | (image[p + kWest] ? 128 : 0);
}

int ThinningPass(std::uint8_t* image, std::uint8_t* rowScratch) {
    // The image row under work stays as it was at the start of the pass until its deletions
    // are written back, so it and the row below serve as the "start of pass" view; only the
    // row above needs a saved copy.
    std::uint8_t* aboveAtStart = rowScratch;
    std::uint8_t* working = rowScratch + kWorkWidth;
    // The margin row just above the crop serves as the start-of-pass north row of the first crop
    // row.
    std::memcpy(aboveAtStart, image + (kFirstRow - 1) * kWorkWidth, kWorkWidth);

    int deleted = 0;
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        std::uint8_t* own = image + row * kWorkWidth;
        const std::uint8_t* aboveThinned = own - kWorkWidth;
        const std::uint8_t* below = own + kWorkWidth;
        std::memcpy(working, own, kWorkWidth);

        int rowDeleted = 0;
        for (int c = kFirstColumn; c <= kLastColumn; ++c) {
            if (own[c] == 0) continue;
            // North is read from the saved copy because the image row above may already have lost
            // pixels in this pass.
            if (aboveAtStart[c] && own[c + 1] && below[c] && own[c - 1]) continue;
            // The mask mixes three views: the row above as already thinned, this row with the
            // deletions made to its left, and the untouched row below. The outcome therefore
            // depends on the raster order.
            if (!kThinningKeep[MaskOf(aboveThinned, working, below, c)]) {
                working[c] = 0;
                ++rowDeleted;
            }
        }
        // Saved before the write-back, so the next row's interior test sees this row as it was
        // when the pass began.
        std::memcpy(aboveAtStart, own, kWorkWidth);
        if (rowDeleted) std::memcpy(own, working, kWorkWidth);
        deleted += rowDeleted;
    }
    return deleted;
}

void ThinImage(std::uint8_t* image, std::uint8_t* rowScratch) {
    for (int pass = 0; pass < 6; ++pass) {
        if (ThinningPass(image, rowScratch) <= 50) break;
    }
}

}  // namespace fpsdk
