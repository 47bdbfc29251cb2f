/*
 * Ends an extraction. AdjustQuality lowers the record's quality, either for clustered minutiae or
 * to the smaller of two area measures of the orientation map. EncodeViewRecord then packs quality,
 * minutiae and a half-resolution orientation grid into the view. Each grid cell merges a 2 x 2
 * group of blocks with CircularMean, so orientations 59 and 1 average near 0 rather than 30.
 */
#include "engine_adapter/fingerprint_sdk/extraction/view_encoding.h"

#include <cstdlib>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/minutiae_filtering.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

namespace {

// Minutiae closer than this (half-resolution units) count as neighbours in a cluster.
constexpr int kClusterWindow = 10;
// Besides lying inside the window, a neighbour must have a RoundedDistance of at most this.
constexpr int kClusterRadius = 9;

// The centre window of the orientation map.
constexpr int kCentreTop = 12, kCentreBottom = 36, kCentreLeft = 9, kCentreRight = 26;
// 25 rows x 18 columns = 450 blocks.
constexpr int kCentreBlocks = (kCentreBottom - kCentreTop + 1) * (kCentreRight - kCentreLeft + 1);

// Orientation 0..59 scaled so that the four-block mean keeps its fractions.
constexpr int kFineScale = 512;
// The period of the scaled orientations, keeping 0..59 on a circle.
constexpr int kFinePeriod = 60 * kFineScale;

inline int CircleDistance(int a, int b, int period) {
    const int d = std::abs(a - b);
    return d < period - d ? d : period - d;
}

std::uint8_t GridCell(const std::uint8_t* map, int r, int c) {
    // Cell (r, c) merges blocks (2r, 2c), (2r, 2c+1), (2r+1, 2c+1) and (2r+1, 2c). Slots 0 and 1
    // are the top row and slots 2 and 3 the bottom row.
    const int blocks[4] = {(2 * r) * kBlocksX + 2 * c, (2 * r) * kBlocksX + 2 * c + 1,
                           (2 * r + 1) * kBlocksX + 2 * c + 1, (2 * r + 1) * kBlocksX + 2 * c};
    int v[4];
    int n = 0;
    for (int b : blocks)
        if (map[b] != kNoOrientation) v[n++] = map[b];
    switch (n) {
    case 0:
        return kNoOrientation;
    case 1:
        return static_cast<std::uint8_t>(v[0]);
    case 2:
        // Values are doubled because CircularMean halves its result. Example: 58 and 2 become 116
        // and 4; the short way crosses 0, so 60 turns to 120, wraps to 0 and gives 0.
        return static_cast<std::uint8_t>(CircularMean(2 * v[0], 2 * v[1], 120));
    case 3: {
        const int pq = CircleDistance(2 * v[0], 2 * v[1], 120);
        const int ps = CircleDistance(2 * v[0], 2 * v[2], 120);
        const int qs = CircleDistance(2 * v[1], 2 * v[2], 120);
        int a = v[0], b = v[1];
        // Of three orientations, the two closest on the circle are averaged and the third is
        // dropped.
        if (pq <= ps && pq <= qs) {
            // (P, Q) wins ties
        } else if (ps <= qs) {
            a = v[0], b = v[2];
        } else {
            a = v[1], b = v[2];
        }
        return static_cast<std::uint8_t>(CircularMean(2 * a, 2 * b, 120));
    }
    default: {
        // Row pairs are averaged at scale 256 and then combined. Example: 10, 20, 30, 40 give m =
        // 3840 (15) and k = 8960 (35); the final mean 6400 / 256 = 25.
        const int m = CircularMean(kFineScale * v[0], kFineScale * v[1], kFinePeriod);
        const int k = CircularMean(kFineScale * v[2], kFineScale * v[3], kFinePeriod);
        return static_cast<std::uint8_t>(CircularMean(2 * m, 2 * k, kFinePeriod) / 256);
    }
    }
}

}  // namespace

int CircularMean(int a, int b, int period) {
    const int d = std::abs(a - b);
    int m = (a + b) / 2;
    // When the long way is shorter than half a period, the midpoint is moved to the other side of
    // the circle.
    if (d > period - d) m += period / 2;
    if (m >= period) m -= period;
    return m / 2;
}

int CoverageMeasure(const std::uint8_t* map) {
    // A block without orientation is outside the print when a straight run of such blocks
    // joins it to an edge of the map; the others are holes.
    int leftRun[kBlocksY], rightRun[kBlocksY], topRun[kBlocksX], bottomRun[kBlocksX];
    // Counts, from each edge, the run of orientation-less blocks before the first block with an
    // orientation.
    for (int r = 0; r < kBlocksY; ++r) {
        int c = 0;
        while (c < kBlocksX && map[r * kBlocksX + c] == kNoOrientation) ++c;
        leftRun[r] = c;
        c = 0;
        while (c < kBlocksX && map[r * kBlocksX + kBlocksX - 1 - c] == kNoOrientation) ++c;
        rightRun[r] = c;
    }
    for (int c = 0; c < kBlocksX; ++c) {
        int r = 0;
        while (r < kBlocksY && map[r * kBlocksX + c] == kNoOrientation) ++r;
        topRun[c] = r;
        r = 0;
        while (r < kBlocksY && map[(kBlocksY - 1 - r) * kBlocksX + c] == kNoOrientation) ++r;
        bottomRun[c] = r;
    }
    int v = 0, h = 0;
    for (int r = 0; r < kBlocksY; ++r) {
        for (int c = 0; c < kBlocksX; ++c) {
            if (map[r * kBlocksX + c] != kNoOrientation) {
                ++v;
                continue;
            }
            const bool outside =
                c < leftRun[r] || kBlocksX - 1 - c < rightRun[r] || r < topRun[c] || kBlocksY - 1 - r < bottomRun[c];
            if (!outside) ++h;
        }
    }
    if (v == 0) return 0;
    // Example: v = 90 and h = 10 give 9000 / 120 = 75.
    return 100 * v / (v + 3 * h);
}

int CentreMeasure(const std::uint8_t* map) {
    int u = 0;
    for (int r = kCentreTop; r <= kCentreBottom; ++r)
        for (int c = kCentreLeft; c <= kCentreRight; ++c)
            if (map[r * kBlocksX + c] == kNoOrientation) ++u;
    // Example: 45 empty blocks give 405 * 100 / 450 = 90.
    return (kCentreBlocks - u) * 100 / kCentreBlocks;
}

void AdjustQuality(FeatureRecord& record, std::uint32_t minimumMinutiae) {
    const int n = record.minutiaCount;
    if (static_cast<std::uint32_t>(n) < minimumMinutiae) {
        record.quality = 0;
        return;
    }
    int clustered = 0;
    for (int i = 0; i < n; ++i) {
        int neighbours = 0;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const int ax = std::abs(record.x[j] - record.x[i]);
            const int ay = std::abs(record.y[j] - record.y[i]);
            if (ax < kClusterWindow && ay < kClusterWindow && RoundedDistance(ay, ax) <= kClusterRadius) ++neighbours;
        }
        // Only minutiae with three or more neighbours count as clustered.
        if (neighbours > 2) ++clustered;
    }
    int q = record.quality;
    // The cluster branch returns without looking at coverage. Example: n = 20, clustered = 7 gives
    // 22 >= 20, so quality 80 becomes 80 * 20 / 22 = 72.
    if (3 * clustered + 1 >= n) {
        record.quality = static_cast<std::uint8_t>(q * n / (3 * clustered + 1));
        return;
    }
    const int coverage = CoverageMeasure(record.orientation);
    const int centre = CentreMeasure(record.orientation);
    // Otherwise the quality is capped by both area percentages.
    if (coverage < q) q = coverage;
    if (centre < q) q = centre;
    record.quality = static_cast<std::uint8_t>(q);
}

void AdjustQuality(FeatureRecord& record, const MatcherContext& context) {
    AdjustQuality(record, context.minimumMinutiae);
}

void EncodeViewRecord(const FeatureRecord& record, std::uint8_t* view) {
    view[kViewQualityOffset] = record.quality;
    view[kViewGridWidthOffset] = kViewGridWidth;
    view[kViewGridHeightOffset] = kViewGridHeight;
    view[kViewMinutiaCountOffset] = record.minutiaCount;
    std::memcpy(view + kViewXOffset, record.x, kViewMaxMinutiae);
    std::memcpy(view + kViewYOffset, record.y, kViewMaxMinutiae);
    std::memcpy(view + kViewDirectionOffset, record.direction, kViewMaxMinutiae);

    std::uint8_t* grid = view + kViewGridOffset;
    // Only inner cells are filled, so the outer ring of the grid keeps kEmptyCell.
    std::memset(grid, kEmptyCell, kViewGridCells);
    for (int r = 1; r < kViewGridHeight - 1; ++r)
        for (int c = 1; c < kViewGridWidth - 1; ++c) grid[r * kViewGridWidth + c] = GridCell(record.orientation, r, c);
}

}  // namespace fpsdk
