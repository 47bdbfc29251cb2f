// The extraction work area: four work images and two block arrays, laid over the bytes the
// matcher context reserves for them. Every extraction stage works here, so nothing is
// allocated while a frame is extracted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fpsdk {

// Work image: the 288 x 400 crop at column 8, row 8 of a 304 x 416 byte image; the 8-pixel
// frame around it is the margin. A work position is row * kWorkWidth + column.
inline constexpr int kWorkWidth = 304;
inline constexpr int kWorkHeight = 416;
inline constexpr int kWorkImageSize = kWorkWidth * kWorkHeight;
inline constexpr int kMargin = 8;
inline constexpr int kCropWidth = 288;
inline constexpr int kCropHeight = 400;

// Neighbour offsets of a work position.
inline constexpr int kNorthWest = -kWorkWidth - 1;
inline constexpr int kNorth = -kWorkWidth;
inline constexpr int kNorthEast = -kWorkWidth + 1;
inline constexpr int kWest = -1;
inline constexpr int kEast = 1;
inline constexpr int kSouthWest = kWorkWidth - 1;
inline constexpr int kSouth = kWorkWidth;
inline constexpr int kSouthEast = kWorkWidth + 1;

// Blocks of 8 x 8 crop pixels: block (bx, by) covers crop x 8bx..8bx+7, y 8by..8by+7 and has
// index by * kBlocksX + bx.
inline constexpr int kBlockSize = 8;
inline constexpr int kBlocksX = kCropWidth / kBlockSize;   // 36
inline constexpr int kBlocksY = kCropHeight / kBlockSize;  // 50
inline constexpr int kBlockCount = kBlocksX * kBlocksY;    // 1800

inline constexpr int WorkPosition(int row, int column) { return row * kWorkWidth + column; }
inline constexpr int RowOf(int position) { return position / kWorkWidth; }
inline constexpr int ColumnOf(int position) { return position % kWorkWidth; }

struct alignas(4) WorkArea {
    // 0: the crop, then the binary ridge image (thinned in place later).
    // 1: the smoothed image, then scratch of later stages (local means, fill stack, lists).
    // 2: the local mean, then the path list and the minutia list.
    // 3: the deviation image, then the coarse binary image and its smoothed form, then
    //    row scratch of the thinning.
    std::uint8_t image[4][kWorkImageSize];
    // Box-mean and contrast-stretch scratch, then the per-block foreground counts that the
    // orientation field reads, then binarisation scratch.
    std::int32_t blockMap[kBlockCount];
    // Scratch of the 3 x 3 box means and of the block counting.
    std::int32_t blockScratch[kBlockCount];
};

inline constexpr std::size_t kWorkAreaSize = 520256;
static_assert(sizeof(WorkArea) == kWorkAreaSize, "work area layout changed");

// The context keeps the work area as raw bytes whose start is a multiple of 4.
inline WorkArea* AsWorkArea(void* bytes) { return static_cast<WorkArea*>(bytes); }

// Work images seen as arrays of 32-bit values (fill stack, candidate and path lists).
inline std::int32_t* AsInt32(std::uint8_t* image) { return reinterpret_cast<std::int32_t*>(image); }
inline constexpr int kWorkImageInt32s = kWorkImageSize / 4;  // 31,616

}  // namespace fpsdk
