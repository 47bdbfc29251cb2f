/*
 * Turns a scanner frame into a copy whose pixels outside the print are 0. PostProcessFrame puts a
 * block map at the start of the caller's work buffer and, after it, the frame cut to whole 6 x 6
 * blocks. It stretches and inverts that copy and hands the rest of the buffer to SegmentFrame.
 * SegmentFrame reduces the image, classifies blocks from per-block sums of a filter cascade, then
 * cleans the map through 8-connected component passes and box votes on a padded copy.
 * MaskOutsidePrint scales the map up to half and full size with smoothing votes and blanks the
 * background, and failures go to the scan library's last error.
 */
#include "engine_adapter/fingerprint_sdk/scanner/frame_postprocess.h"

#include <algorithm>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/scanner/scanner_calls.h"

namespace fpsdk {
namespace {

// Block side in frame pixels; ReduceImage turns each 6 x 6 block into the 4 x 4 block that
// ClassifyBlocks reads.
constexpr std::uint32_t kBlock = 6;
// Pixels left out of the histogram at each edge; StretchAndInvert builds a histogram only when
// each side exceeds twice this.
constexpr std::uint32_t kStretchBorder = 10;
// Once LabelComponents has drawn this many layers the search stops, and any further component
// never reaches the rebuilt block map.
constexpr std::uint32_t kMaxLayers = 39;
// Offset, in padded maps, of the working map inside the component scratch. Layers 0..38 come first
// and the vote temporary is at 39. After the map come two visit maps and a cell list of 8 bytes a
// cell, 52 maps in all, which is the 52 * bw * (bh + 2) term of SegmenterSize.
constexpr std::uint32_t kLayerMaps = 41;  // the component layers and one vote temporary, spare

// --- the component stage's cell list: pairs of 32-bit column, row in unaligned bytes

void PutCell(std::uint8_t* list, std::uint32_t i, std::int32_t x, std::int32_t y) {
    // Cell i takes 8 bytes at offset 8 i; memcpy keeps the list usable at any byte alignment of
    // the scratch area.
    std::memcpy(list + 8 * static_cast<std::size_t>(i), &x, 4);
    std::memcpy(list + 8 * static_cast<std::size_t>(i) + 4, &y, 4);
}

void GetCell(const std::uint8_t* list, std::uint32_t i, std::int32_t& x, std::int32_t& y) {
    std::memcpy(&x, list + 8 * static_cast<std::size_t>(i), 4);
    std::memcpy(&y, list + 8 * static_cast<std::size_t>(i) + 4, 4);
}

struct Box {
    std::int32_t minX, maxX, minY, maxY;
};

// Every 8-connected component of cells that `member` accepts, seeded from row bh up to row 1
// and, within a row, column 1 to bw - 2. `found(count, box)` sees the component in the cell
// list and returns false to stop the search.
template <typename Member, typename Found>
void ForEachComponent(PaddedMap map, ComponentScratch scratch, Member member, Found found) {
    const std::int32_t bw = static_cast<std::int32_t>(map.bw);
    const std::int32_t rows = static_cast<std::int32_t>(map.bh) + 2;
    // The visit map covers the whole padded map, so every call starts with nothing visited.
    std::memset(scratch.visited, 0, static_cast<std::size_t>(bw) * rows);
    auto at = [&](std::int32_t x, std::int32_t y) { return static_cast<std::size_t>(y) * bw + x; };
    // Seeds never lie in the padding rows or edge columns, but growth reaches them. The padding
    // rows are all 0, so any hole touching them joins a background component spanning all bw
    // columns, which FillSmallHoles fills only when bw - 1 <= 20.
    for (std::int32_t sy = rows - 2; sy >= 1; --sy) {
        for (std::int32_t sx = 1; sx + 1 < bw; ++sx) {
            if (scratch.visited[at(sx, sy)] || !member(map.cells[at(sx, sy)])) continue;
            std::uint32_t count = 0;
            scratch.visited[at(sx, sy)] = 1;
            PutCell(scratch.cells, count++, sx, sy);
            Box box{sx, sx, sy, sy};
            // The cell list doubles as the queue: cells appended beyond i still wait to be
            // expanded, so the search is breadth-first and ends when i catches up with count. A
            // cell is marked visited when appended, so count never exceeds the padded map's cells.
            for (std::uint32_t i = 0; i < count; ++i) {
                std::int32_t x, y;
                GetCell(scratch.cells, i, x, y);
                box = {std::min(box.minX, x), std::max(box.maxX, x), std::min(box.minY, y), std::max(box.maxY, y)};
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    for (std::int32_t dx = -1; dx <= 1; ++dx) {
                        const std::int32_t nx = x + dx, ny = y + dy;
                        if (nx < 0 || nx >= bw || ny < 0 || ny >= rows) continue;
                        const std::size_t k = at(nx, ny);
                        if (scratch.visited[k] || !member(map.cells[k])) continue;
                        scratch.visited[k] = 1;
                        PutCell(scratch.cells, count++, nx, ny);
                    }
                }
            }
            // Each component is reported once, with its cells in scratch.cells[0, count);
            // returning false ends the whole scan, not only this seed.
            if (!found(count, box)) return;
        }
    }
}

// Writes value at every cell of the last found component into cells, which may be the map itself
// or another padded map of the same width.
void SetComponent(PaddedMap map, ComponentScratch scratch, std::uint32_t count, std::uint8_t* cells,
                  std::uint8_t value) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t x, y;
        GetCell(scratch.cells, i, x, y);
        cells[static_cast<std::size_t>(y) * map.bw + x] = value;
    }
}

// Spans are max - min, so a box from column 3 to 10 spans 7 and is too small, while 3 to 11 passes
// the column rule.
bool TooSmallForPrint(const Box& b) { return b.maxX - b.minX < 8 || b.maxY - b.minY < 10; }

// Separable count: the row pass stores how many nonzero cells lie within radius of each column,
// and the column pass sums those counts over the (2 radius + 1) squared window. Each temp byte
// holds at most 2 radius + 1. The map is overwritten only in the column pass, which reads temp
// alone.
void BoxVote(PaddedMap map, int radius, int threshold, std::uint8_t* temp) {
    const int bw = static_cast<int>(map.bw);
    const int rows = static_cast<int>(map.bh) + 2;
    // Row counts first, then the column sums of those: one window each way.
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = map.cells + static_cast<std::size_t>(y) * bw;
        int run = 0;
        // Primes the window with columns 0..radius-1, so adding column x + radius at x = 0
        // completes the span 0..radius.
        for (int x = 0; x < std::min(radius, bw); ++x) run += row[x] != 0;
        for (int x = 0; x < bw; ++x) {
            if (x + radius < bw) run += row[x + radius] != 0;
            if (x - radius - 1 >= 0) run -= row[x - radius - 1] != 0;
            temp[static_cast<std::size_t>(y) * bw + x] = static_cast<std::uint8_t>(run);
        }
    }
    for (int x = 0; x < bw; ++x) {
        int run = 0;
        for (int y = 0; y < std::min(radius, rows); ++y) run += temp[static_cast<std::size_t>(y) * bw + x];
        for (int y = 0; y < rows; ++y) {
            if (y + radius < rows) run += temp[static_cast<std::size_t>(y + radius) * bw + x];
            if (y - radius - 1 >= 0) run -= temp[static_cast<std::size_t>(y - radius - 1) * bw + x];
            // With radius 2 and threshold 11, a cell needs at least 12 of the 25 window cells set.
            map.cells[static_cast<std::size_t>(y) * bw + x] = run > threshold ? 1 : 0;
        }
    }
}

// In every row, the cells between the first and the last set cell are set.
void FillRowGaps(PaddedMap map) {
    for (std::uint32_t y = 0; y < map.bh + 2; ++y) {
        std::uint8_t* row = map.cells + static_cast<std::size_t>(y) * map.bw;
        // An empty row keeps first = bw and last = 0, so the fill loop does nothing; a row with
        // one set cell is unchanged.
        std::uint32_t first = map.bw, last = 0;
        for (std::uint32_t x = 0; x < map.bw; ++x) {
            if (!row[x]) continue;
            first = std::min(first, x);
            last = x;
        }
        for (std::uint32_t x = first; x < last; ++x) row[x] = 1;
    }
}

// --- the classifier's history: 16-bit values of recent stream positions, unaligned

class History {
public:
    // Ring of length 16-bit entries addressed by stream position modulo length. A Put at t
    // overwrites position t - length, so reads must reach back fewer than length positions.
    History(std::uint8_t* bytes, std::uint32_t length, std::int16_t steady)
        : bytes_(bytes), length_(length), steady_(steady) {}
    // The value at position t; positions before the start read the steady state.
    std::int16_t At(std::int64_t t) const {
        if (t < 0) return steady_;
        std::int16_t v;
        std::memcpy(&v, bytes_ + 2 * static_cast<std::size_t>(t % length_), 2);
        return v;
    }
    void Put(std::int64_t t, std::int16_t v) { std::memcpy(bytes_ + 2 * static_cast<std::size_t>(t % length_), &v, 2); }

private:
    std::uint8_t* bytes_;
    std::uint32_t length_;
    std::int16_t steady_;
};

// Keeps the low 16 bits as a signed value, so the cascade in ClassifyBlocks runs in 16-bit
// wrap-around arithmetic.
inline std::int16_t Wrap(std::int32_t v) { return static_cast<std::int16_t>(v); }

std::uint32_t LoadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void StoreU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The sums are wrapped 32-bit values; their magnitudes need 64 bits (|INT32_MIN|).
bool IsPrintBlock(std::uint32_t sum1, std::uint32_t sum2, std::int64_t threshold) {
    // Worked case: with threshold 10000, S1 = 2540000 and S2 = 0, u is 20000 and so above the
    // threshold. d is max(14111, 20000) = 20000, and S1 / d = 127 has a nonzero low byte, so the
    // block is print. At threshold 30000 the same sums fail the first test.
    const std::int64_t s1 = static_cast<std::int32_t>(sum1);
    const std::int64_t s2 = static_cast<std::int32_t>(sum2);
    const std::int64_t a1 = s1 < 0 ? -s1 : s1;
    const std::int64_t a2 = s2 < 0 ? -s2 : s2;
    const std::int64_t u = std::max(a1, a2) / 127;
    if (u <= threshold) return false;
    // d is at least u, and u exceeds a threshold that ClassifyBlocks never passes below 0, so the
    // divisor is at least 1.
    const std::int64_t d = std::max((a1 + a2) / 180, u);
    return ((s1 / d) & 0xFF) != 0 || ((s2 / d) & 0xFF) != 0;
}

void FailFrame(std::uint32_t code) { CurrentScannerCalls().setLastError(code); }

}  // namespace

// Besides the 52 component maps, 2 w h / 3 covers the reduced image's 16 bytes a block, since w h
// is at least 36 bytes a block.
std::uint64_t SegmenterSize(std::uint32_t w, std::uint32_t h) {
    const std::uint64_t bw = w / kBlock, bh = h / kBlock;
    return (2ull * w * h) / 3 + 52 * bw * (bh + 2) + 12;
}

// Each term is one stage's peak. Segmentation needs the block map and the cropped copy (1 + 36
// bytes a block) before the segmenter area. The half-size mask sits after the block map, the 7 x 7
// smoothing writes a second half-size map, and the full-size stage keeps the half map plus two
// full frames.
std::uint64_t BufferSize(std::uint32_t w, std::uint32_t h) {
    const std::uint64_t n = static_cast<std::uint64_t>(w / kBlock) * (h / kBlock);
    const std::uint64_t half = static_cast<std::uint64_t>(w / 2) * (h / 2);
    const std::uint64_t full = static_cast<std::uint64_t>(w) * h;
    return std::max({SegmenterSize(w, h) + 37 * n, n + half, 2 * half, 2 * full + half});
}

void ReduceImage(const std::uint8_t* cropped, std::uint32_t w6, std::uint32_t h6, std::uint8_t* reduced) {
    const std::uint32_t w4 = 2 * (w6 / 3);
    for (std::uint32_t gy = 0; gy < h6 / 3; ++gy) {
        for (std::uint32_t gx = 0; gx < w6 / 3; ++gx) {
            const std::uint8_t* patch = cropped + static_cast<std::size_t>(3 * gy) * w6 + 3 * gx;
            auto p = [&](std::uint32_t x, std::uint32_t y) -> std::uint32_t { return patch[y * w6 + x]; };
            for (std::uint32_t dy = 0; dy < 2; ++dy) {
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    const std::uint32_t cx = 2 * dx, cy = 2 * dy;
                    // Each output pixel weights its corner of the 3 x 3 patch 112, the two edge
                    // centres beside it 56 each and the centre 28, 252 of 256 in all; a patch of
                    // 255s gives 255 * 252 >> 8 = 251.
                    const std::uint32_t v = (112 * p(cx, cy) + 56 * (p(1, cy) + p(cx, 1)) + 28 * p(1, 1)) >> 8;
                    reduced[static_cast<std::size_t>(2 * gy + dy) * w4 + 2 * gx + dx] = static_cast<std::uint8_t>(v);
                }
            }
        }
    }
}

// Six histories of w4 + 2 16-bit entries, plus the 8 bytes of sums for each block of a strip.
std::uint64_t ClassifyScratchBytes(std::uint32_t bw) { return 6 * 2 * (4ull * bw + 2) + 8ull * bw; }

void ClassifyBlocks(const std::uint8_t* reduced, std::uint32_t bw, std::uint32_t bh, std::int32_t level,
                    std::uint8_t* blockMap, std::uint8_t* scratch) {
    const std::uint32_t w4 = 4 * bw;
    const std::uint32_t ring = w4 + 2;  // reaches back w4 + 1 positions
    const std::int64_t back = w4;
    // The steady states trace a stream of constant 255: a = 255 + 255 = 510, c = 510 + 255 + 510 =
    // 1275, d = 1275 + 1275 = 2550, e = 1275 + 2550 + 2550 = 6375 and f (lastF) = 6375 + 6375 =
    // 12750. Positions before the stream therefore read as if bordered by 255.
    History a(scratch, ring, 510), c(scratch + 2 * ring, ring, 1275), d(scratch + 4 * ring, ring, 2550),
        e(scratch + 6 * ring, ring, 6375), gx(scratch + 8 * ring, ring, 0), gy2(scratch + 10 * ring, ring, 0);
    std::uint8_t* sums = scratch + 12 * ring;  // S1, S2 of each block of the strip
    // Level 3 gives 30000; a negative level gives 0 and anything above 9 gives 90000.
    const std::int64_t threshold = level < 0 ? 0 : level <= 9 ? level * 10000 : 90000;

    // The stream starts at reduced row 2, column 6 and runs on across row ends. Each step also
    // reads the next row one column to the left, and back reaches the same column one row up.
    const std::uint8_t* stream = reduced + 2 * w4 + 6;
    std::int16_t lastI = 0, lastF = 12750, lastGy = 0, lastK = 0;
    std::uint32_t carry1 = 0, carry2 = 0;  // the block before block 0 of a strip
    std::int64_t t = 0;
    // Only bh - 1 strips of 4 reduced rows fit after the 2-row offset; the last block row is
    // copied from the one above once the loop ends.
    for (std::uint32_t strip = 0; strip + 1 < bh; ++strip) {
        std::memset(sums, 0, 8ull * bw);
        for (std::uint32_t r = 0; r < 4; ++r) {
            for (std::uint32_t column = 0; column < w4; ++column, ++t) {
                const std::int16_t i = stream[t];
                const std::int16_t aNow = Wrap(i + stream[t + w4 - 1]);
                const std::int16_t cNow = Wrap(a.At(t - back - 1) + lastI + aNow);
                const std::int16_t dNow = Wrap(c.At(t - back - 1) + cNow);
                const std::int16_t eNow = Wrap(c.At(t - back) + d.At(t - back + 1) + dNow);
                const std::int16_t gyNow = Wrap(e.At(t - back) - eNow);
                const std::int16_t fNow = Wrap(eNow + e.At(t - back));
                const std::int16_t gxNow = Wrap(lastF - fNow);
                const std::int16_t gy2Now = Wrap(gyNow + lastGy);
                const std::int16_t kNow = Wrap(gxNow + gx.At(t - back));
                const std::int16_t hxx = Wrap(lastK - kNow);
                // hxx is the change of k from the previous position. hxy and hyy each add the
                // change along the row one row up to the change across rows one position back.
                const std::int16_t hxy = Wrap((gx.At(t - back) - gxNow) + (gx.At(t - back - 1) - gx.At(t - 1)));
                const std::int16_t hyy = Wrap((gy2.At(t - back) - gy2Now) + (gy2.At(t - back - 1) - gy2.At(t - 1)));
                a.Put(t, aNow);
                c.Put(t, cNow);
                d.Put(t, dNow);
                e.Put(t, eNow);
                gx.Put(t, gxNow);
                gy2.Put(t, gy2Now);
                lastI = i;
                lastF = fNow;
                lastGy = gyNow;
                lastK = kNow;

                // Products of the sign-extended values, summed with wrap-around.
                const auto xx = static_cast<std::uint32_t>(static_cast<std::int32_t>(hxx));
                const auto yy = static_cast<std::uint32_t>(static_cast<std::int32_t>(hyy));
                const auto xy = static_cast<std::uint32_t>(static_cast<std::int32_t>(hxy));
                // Column / 4 picks the block, so each block gathers 4 columns by 4 rows of
                // positions. The sums are unsigned, so overflow wraps.
                std::uint8_t* block = sums + 8 * (column / 4);
                StoreU32(block, LoadU32(block) + (xx * xx - yy * yy));
                StoreU32(block + 4, LoadU32(block + 4) + 2u * xy * (xx + yy));
            }
        }
        // Each block is judged by the sums of the block before it in stream order.
        for (std::uint32_t b = 0; b < bw; ++b) {
            // Block 0 takes the last block of the previous strip from the carry. The first strip's
            // block 0 sees zero sums, gets u = 0 and is never print.
            const std::uint32_t s1 = b == 0 ? carry1 : LoadU32(sums + 8 * (b - 1));
            const std::uint32_t s2 = b == 0 ? carry2 : LoadU32(sums + 8 * (b - 1) + 4);
            blockMap[static_cast<std::size_t>(strip) * bw + b] = IsPrintBlock(s1, s2, threshold) ? 1 : 0;
        }
        carry1 = LoadU32(sums + 8 * (bw - 1));
        carry2 = LoadU32(sums + 8 * (bw - 1) + 4);
    }
    std::memcpy(blockMap + static_cast<std::size_t>(bh - 1) * bw, blockMap + static_cast<std::size_t>(bh - 2) * bw, bw);
}

void RemoveSmallBlockComponents(PaddedMap map, ComponentScratch scratch) {
    ForEachComponent(
        map, scratch, [](std::uint8_t v) { return v == 255; },
        [&](std::uint32_t count, const Box& box) {
            if (TooSmallForPrint(box)) SetComponent(map, scratch, count, map.cells, 0);
            return true;
        });
}

void FillSmallHoles(PaddedMap map, ComponentScratch scratch) {
    ForEachComponent(
        map, scratch, [](std::uint8_t v) { return v == 0; },
        [&](std::uint32_t count, const Box& box) {
            // A hole from column 5 to 25 and row 2 to 32 spans 20 by 30 and is filled; one more
            // column or row and it stays.
            if (box.maxX - box.minX <= 20 && box.maxY - box.minY <= 30) {
                SetComponent(map, scratch, count, map.cells, 255);
            }
            return true;
        });
}

std::uint32_t LabelComponents(PaddedMap map, ComponentScratch scratch, std::uint8_t* layers, std::uint32_t maxLayers) {
    const std::size_t cells = static_cast<std::size_t>(map.bw) * (map.bh + 2);
    std::uint32_t layerCount = 0;
    // With no room for a layer nothing is drawn and the map stays as it is.
    if (maxLayers == 0) return 0;
    ForEachComponent(
        map, scratch, [](std::uint8_t v) { return v == 255; },
        [&](std::uint32_t count, const Box& box) {
            if (TooSmallForPrint(box)) {
                SetComponent(map, scratch, count, map.cells, 0);
                return true;
            }
            std::uint8_t* layer = layers + layerCount * cells;
            std::memset(layer, 0, cells);
            SetComponent(map, scratch, count, layer, 255);
            // Counting after the increment stops the scan as soon as maxLayers layers exist, so no
            // layer lands past the last of the maxLayers maps.
            return ++layerCount < maxLayers;
        });
    return layerCount;
}

void BoxVote3(PaddedMap map, int threshold, std::uint8_t* temp) { BoxVote(map, 1, threshold, temp); }
void BoxVote5(PaddedMap map, int threshold, std::uint8_t* temp) { BoxVote(map, 2, threshold, temp); }

std::uint32_t SegmentFrame(const std::uint8_t* cropped, std::uint32_t w6, std::uint32_t h6, std::uint8_t* blockMap,
                           std::int32_t level, std::uint8_t* area, std::uint64_t areaSize) {
    if (areaSize < SegmenterSize(w6, h6)) return kFrameBadSize;
    const std::uint32_t bw = w6 / kBlock, bh = h6 / kBlock;
    const std::size_t n = static_cast<std::size_t>(bw) * bh;
    // The reduced image is (4 bw) x (4 bh), 16 bytes a block.
    const std::uint64_t reducedBytes = 16ull * n;
    std::uint8_t* reduced = area;
    std::uint8_t* scratch = area + reducedBytes;
    const std::uint64_t scratchSize = areaSize - reducedBytes;

    ReduceImage(cropped, w6, h6, reduced);
    // Checked after ReduceImage, so a short scratch still leaves the reduced image written.
    if (scratchSize < ClassifyScratchBytes(bw)) return kFrameScratchShort;
    ClassifyBlocks(reduced, bw, bh, level, blockMap, scratch);

    const std::size_t e = static_cast<std::size_t>(bw) * (bh + 2);
    // 52 padded maps plus 12 bytes, the same figure as SegmenterSize's component term.
    if (scratchSize < (2 * e + 3) * 4 + 44 * e) return kFrameScratchShort;
    std::uint8_t* layers = scratch;
    PaddedMap map{layers + kLayerMaps * e, bw, bh};
    // Visit maps lie e and 2 e after the map; both passes share the cell list from 3 e, 8 e bytes
    // long.
    ComponentScratch first{map.cells + e, map.cells + 3 * e};
    ComponentScratch second{map.cells + 2 * e, map.cells + 3 * e};
    std::memset(map.cells, 0, e);
    // Block row r goes to padded row r + 1; rows 0 and bh + 1 stay 0 from the memset.
    for (std::size_t i = 0; i < n; ++i) map.cells[bw + i] = blockMap[i] ? 255 : 0;

    RemoveSmallBlockComponents(map, first);
    FillSmallHoles(map, second);
    const std::uint32_t layerCount = LabelComponents(map, first, layers, kMaxLayers);

    // The block map is rebuilt from the labelled layers alone, so removed components and any
    // beyond the layer cap end up background.
    std::memset(blockMap, 0, n);
    std::uint8_t* temp = layers + kMaxLayers * e;
    for (std::uint32_t k = 0; k < layerCount; ++k) {
        PaddedMap layer{layers + k * e, bw, bh};
        for (std::size_t i = 0; i < e; ++i) layer.cells[i] = layer.cells[i] == 255 ? 1 : 0;
        // More than 3 of 9, then more than 11 of 25 twice, the row gaps filled, then more than 14
        // of 25 twice. Each layer is smoothed on its own and only unioned into the block map
        // afterwards.
        BoxVote3(layer, 3, temp);
        BoxVote5(layer, 11, temp);
        BoxVote5(layer, 11, temp);
        FillRowGaps(layer);
        BoxVote5(layer, 14, temp);
        BoxVote5(layer, 14, temp);
        for (std::size_t i = 0; i < n; ++i) {
            if (layer.cells[bw + i]) blockMap[i] = 1;
        }
    }
    // Inverts to the output convention: 0 print, 255 background.
    for (std::size_t i = 0; i < n; ++i) blockMap[i] = blockMap[i] ? 0 : 255;
    return 0;
}

StretchLevels StretchAndInvert(std::uint8_t* cropped, std::uint32_t w6, std::uint32_t h6) {
    std::uint32_t f = 0, g = 255;
    if (w6 > 2 * kStretchBorder && h6 > 2 * kStretchBorder) {
        std::uint32_t histogram[256] = {};
        for (std::uint32_t y = kStretchBorder; y + kStretchBorder < h6; ++y) {
            for (std::uint32_t x = kStretchBorder; x + kStretchBorder < w6; ++x) {
                ++histogram[cropped[static_cast<std::size_t>(y) * w6 + x]];
            }
        }
        // e is 5 % of the interior: a 132 x 132 cut has 112 x 112 = 12544 interior pixels, so each
        // tail must hold 627.
        const std::uint64_t e = static_cast<std::uint64_t>(w6 - 20) * (h6 - 20) / 20;
        std::uint64_t sum = 0;
        for (f = 0; f < 255; ++f) {
            sum += histogram[f];
            if (sum >= e) break;
        }
        sum = 0;
        for (g = 255; g > 0; --g) {
            sum += histogram[g];
            if (sum >= e) break;
        }
        // Keeps g - f at least 1 for the division below; a frame of one grey level v < 255 gets f
        // = v and g = v + 1.
        if (f >= g) {
            if (f == 255) {
                f = 254;
                g = 255;
            } else {
                g = f + 1;
            }
        }
    }
    const std::size_t croppedBytes = static_cast<std::size_t>(w6) * h6;
    for (std::size_t i = 0; i < croppedBytes; ++i) {
        const std::uint32_t v = cropped[i];
        // With f = 40 and g = 200, v = 120 stretches to 80 * 255 / 160 = 127 and is stored as 128
        // after inversion.
        const std::uint32_t stretched = v <= f ? 0 : v >= g ? 255 : (v - f) * 255 / (g - f);
        cropped[i] = static_cast<std::uint8_t>(255 - stretched);
    }
    return {f, g};
}

void MaskOutsidePrint(std::uint8_t* work, std::uint32_t w, std::uint32_t h, const std::uint8_t* input,
                      std::uint8_t* output) {
    const std::uint32_t bw = w / kBlock, bh = h / kBlock;
    const std::size_t n = static_cast<std::size_t>(bw) * bh;
    const std::uint8_t* blockMap = work;
    const std::uint32_t w2 = w / 2, h2 = h / 2;
    const std::size_t half = static_cast<std::size_t>(w2) * h2;
    const std::size_t full = static_cast<std::size_t>(w) * h;
    // Half size: 3 x 3 cells a block, the last block column and row repeated to the edge.
    std::uint8_t* mask = work + n;
    std::memset(mask, 255, half);
    for (std::uint32_t r = 0; r < bh; ++r) {
        for (std::uint32_t c = 0; c < bw; ++c) {
            const std::uint8_t v = blockMap[static_cast<std::size_t>(r) * bw + c];
            for (std::uint32_t y = 3 * r; y < 3 * r + 3; ++y) {
                std::memset(mask + static_cast<std::size_t>(y) * w2 + 3 * c, v, 3);
            }
        }
    }
    for (std::uint32_t y = 0; y < 3 * bh; ++y) {
        std::uint8_t* row = mask + static_cast<std::size_t>(y) * w2;
        // For w = 100, bw is 16 and w2 is 50, so columns 48 and 49 repeat column 47.
        for (std::uint32_t x = 3 * bw; x < w2; ++x) row[x] = row[3 * bw - 1];
    }
    for (std::uint32_t y = 3 * bh; y < h2; ++y) {
        std::memcpy(mask + static_cast<std::size_t>(y) * w2, mask + static_cast<std::size_t>(3 * bh - 1) * w2, w2);
    }
    std::memmove(work, mask, half);
    mask = work;

    // 7 x 7 mean, clipped to the mask.
    std::uint8_t* smooth = work + half;
    for (std::uint32_t y = 0; y < h2; ++y) {
        const std::uint32_t y0 = y < 3 ? 0 : y - 3, y1 = std::min(h2 - 1, y + 3);
        for (std::uint32_t x = 0; x < w2; ++x) {
            const std::uint32_t x0 = x < 3 ? 0 : x - 3, x1 = std::min(w2 - 1, x + 3);
            std::uint32_t sum = 0;
            for (std::uint32_t yy = y0; yy <= y1; ++yy) {
                const std::uint8_t* row = mask + static_cast<std::size_t>(yy) * w2;
                for (std::uint32_t xx = x0; xx <= x1; ++xx) sum += row[xx];
            }
            // Scales the clipped window to a 49-cell sum. In a full window a pixel becomes 255,
            // background, only when at least 33 of 49 are: 33 * 255 / 65 = 129 but 32 * 255 / 65 =
            // 125.
            const std::uint32_t mean = sum * 49 / (y1 - y0 + 1) / (x1 - x0 + 1);
            smooth[static_cast<std::size_t>(y) * w2 + x] = mean / 65 > 128 ? 255 : 0;
        }
    }
    std::memmove(work, smooth, half);

    // Full size, then a 3 x 3 vote inside the border.
    std::uint8_t* doubled = work + half;
    std::uint8_t* voted = doubled + full;
    // When w or h is odd, the last column or row is not written by the doubling and stays 255,
    // background.
    std::memset(doubled, 255, full);
    for (std::uint32_t y = 0; y < 2 * h2; ++y) {
        const std::uint8_t* from = work + static_cast<std::size_t>(y / 2) * w2;
        std::uint8_t* row = doubled + static_cast<std::size_t>(y) * w;
        for (std::uint32_t x = 0; x < 2 * w2; ++x) row[x] = from[x / 2];
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (y == 0 || x == 0 || y + 1 == h || x + 1 == w) {
                voted[i] = doubled[i];
                continue;
            }
            std::uint32_t sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const std::uint8_t* row = doubled + (i + static_cast<std::ptrdiff_t>(dy) * w);
                sum += row[-1] + row[0] + row[1];
            }
            // A pixel becomes background only when at least 6 of the 9 are: 6 * 255 / 11 = 139, 5
            // * 255 / 11 = 115.
            voted[i] = sum / 11 > 128 ? 255 : 0;
        }
    }
    // Each pixel is read and written at the same index, so output may equal input.
    for (std::size_t i = 0; i < full; ++i) output[i] = voted[i] ? 0 : input[i];
}

int PostProcessFrame(const std::uint8_t* input, std::uint32_t w, std::uint32_t h, std::uint8_t* output,
                     std::int32_t level, std::uint8_t* work, std::uint64_t workSize) {
    // Under two blocks either way the classifier would read row or column -1.
    const std::uint32_t bw = w / kBlock, bh = h / kBlock;
    if (!input || !work || bw < 2 || bh < 2 || workSize < BufferSize(w, h)) {
        FailFrame(kFrameBadSize);
        return 0;
    }
    const std::uint32_t w6 = kBlock * bw, h6 = kBlock * bh;
    const std::size_t n = static_cast<std::size_t>(bw) * bh;
    const std::size_t croppedBytes = static_cast<std::size_t>(w6) * h6;
    std::uint8_t* blockMap = work;
    std::uint8_t* cropped = work + n;

    std::memset(blockMap, 255, n);
    // Copies the top-left w6 x h6 part row by row; the last w mod 6 columns and h mod 6 rows are
    // dropped.
    for (std::uint32_t y = 0; y < h6; ++y) {
        std::memcpy(cropped + static_cast<std::size_t>(y) * w6, input + static_cast<std::size_t>(y) * w, w6);
    }

    StretchAndInvert(cropped, w6, h6);

    const std::uint32_t code =
        SegmentFrame(cropped, w6, h6, blockMap, level, cropped + croppedBytes, workSize - n - croppedBytes);
    if (code != 0) {
        FailFrame(code);
        return 0;
    }
    const std::size_t printBlocks =
        static_cast<std::size_t>(std::count_if(blockMap, blockMap + n, [](std::uint8_t v) { return v != 255; }));

    // Masking runs before the count test, so output is masked even when the frame is then rejected
    // as empty.
    if (output) MaskOutsidePrint(work, w, h, input, output);

    if (printBlocks < kMinPrintBlocks) {
        FailFrame(kFrameEmpty);
        return 0;
    }
    return 1;
}

}  // namespace fpsdk
