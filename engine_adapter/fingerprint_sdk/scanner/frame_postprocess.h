// Post-processing of a scanner frame: a contrast-stretched, inverted copy cut to 6 x 6
// blocks gives a block map of the print area, and every frame pixel outside that area becomes
// 0. All memory is the caller's work buffer; nothing is allocated per frame.
#pragma once

#include <cstdint>

namespace fpsdk {

// Work buffer a w x h frame needs: the largest footprint of the stages. In 64 bits, since a
// frame the scanner reports may be too large for 32.
std::uint64_t BufferSize(std::uint32_t w, std::uint32_t h);
// The segmenter's share of it: the reduced image and the component stage's scratch.
std::uint64_t SegmenterSize(std::uint32_t w, std::uint32_t h);

// Last errors a failed frame leaves.
inline constexpr std::uint32_t kFrameBadSize = 87;      // work buffer short, or under 2 x 2 blocks
inline constexpr std::uint32_t kFrameScratchShort = 8;  // component stage scratch short
inline constexpr std::uint32_t kFrameEmpty = 4306;      // fewer than kMinPrintBlocks print blocks
inline constexpr int kMinPrintBlocks = 250;

// 1 on success; 0 on failure, with the code above given to the scan library's last error.
// `output` may be `input` or null (no masking). `level` 0..9 is the classifier's threshold.
int PostProcessFrame(const std::uint8_t* input, std::uint32_t w, std::uint32_t h, std::uint8_t* output,
                     std::int32_t level, std::uint8_t* work, std::uint64_t workSize);

// --- stages, on a frame cut to w6 x h6 (multiples of 6, at least 12 each way)

// The levels the cropped frame is stretched between: the 5 % tails of its part inside a
// 10-pixel border (0 and 255 when nothing is inside).
struct StretchLevels {
    std::uint32_t low, high;
};
// Stretches every pixel between the levels (0 at or below the low one, 255 at or above the
// high one) and inverts it; returns the levels.
StretchLevels StretchAndInvert(std::uint8_t* cropped, std::uint32_t w6, std::uint32_t h6);

// The masking stages on the full w x h frame: the block map (bw x bh, 0 print) at the start of
// `work` becomes a smoothed half-size mask, then a smoothed full-size one, and `output` takes
// 0 outside the print, the `input` pixel inside (it may be `input`). `work` holds
// BufferSize(w, h) bytes; the block map is overwritten.
void MaskOutsidePrint(std::uint8_t* work, std::uint32_t w, std::uint32_t h, const std::uint8_t* input,
                      std::uint8_t* output);

// Block map out (w6/6 x h6/6): 0 print, 255 background. `area` is the segmenter area.
// 0, kFrameBadSize (area under SegmenterSize) or kFrameScratchShort.
std::uint32_t SegmentFrame(const std::uint8_t* cropped, std::uint32_t w6, std::uint32_t h6, std::uint8_t* blockMap,
                           std::int32_t level, std::uint8_t* area, std::uint64_t areaSize);

// Each 3 x 3 group becomes 2 x 2: reduced is (2 w6 / 3) x (2 h6 / 3).
void ReduceImage(const std::uint8_t* cropped, std::uint32_t w6, std::uint32_t h6, std::uint8_t* reduced);

// Bytes of scratch ClassifyBlocks needs for bw blocks across.
std::uint64_t ClassifyScratchBytes(std::uint32_t bw);
// 1 (print) or 0 per 4 x 4 block of the reduced image (4 bw x 4 bh), bw, bh >= 2.
void ClassifyBlocks(const std::uint8_t* reduced, std::uint32_t bw, std::uint32_t bh, std::int32_t level,
                    std::uint8_t* blockMap, std::uint8_t* scratch);

// The component stage works on a padded map: bw x (bh + 2) cells, rows 0 and bh + 1 empty.
struct PaddedMap {
    std::uint8_t* cells;
    std::uint32_t bw;
    std::uint32_t bh;  // rows 1..bh carry the blocks
};
// Scratch of the component stage: a visit map and a cell list of one padded map each.
struct ComponentScratch {
    std::uint8_t* visited;
    std::uint8_t* cells;  // pairs of 32-bit column, row, unaligned
};

// Print components (cells of 255, 8-connected) spanning fewer than 8 columns or 10 rows
// (max - min) are cleared. Not to be confused with the binarisation's pixel fill.
void RemoveSmallBlockComponents(PaddedMap map, ComponentScratch scratch);
// Background components (cells of 0) spanning at most 20 columns and 30 rows become 255.
void FillSmallHoles(PaddedMap map, ComponentScratch scratch);
// Each print component that survives the size rule is drawn as 255 into its own layer (a
// padded map of 0 elsewhere), in seed order, at most `maxLayers`. Returns the layer count.
std::uint32_t LabelComponents(PaddedMap map, ComponentScratch scratch, std::uint8_t* layers, std::uint32_t maxLayers);
// Cells become 1 where more than `threshold` cells of the window (3 x 3 or 5 x 5, outside
// counts 0) are set in the map as it was, else 0. `temp` holds one padded map.
void BoxVote3(PaddedMap map, int threshold, std::uint8_t* temp);
void BoxVote5(PaddedMap map, int threshold, std::uint8_t* temp);

}  // namespace fpsdk
