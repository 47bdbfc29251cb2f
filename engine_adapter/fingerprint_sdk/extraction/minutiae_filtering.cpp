/*
 * Cleans up the minutia list and writes what survives into the feature record. RemoveFacingPairs
 * drops both members of each mutual best pair under PairScore, and RemoveCrowdedMinutiae drops
 * every entry lying too close to another, with a limit that shrinks towards the crop edge. Each
 * filter ends with CompactMinutiae, so list.count then covers only the kept entries.
 * ExportMinutiae then skips entries whose surroundings lack orientation and halves the
 * coordinates. Distances come from a compile-time table of rounded square roots, indexed by
 * absolute offsets 0..13.
 */
#include "engine_adapter/fingerprint_sdk/extraction/minutiae_filtering.h"

#include <cstdlib>

#include "engine_adapter/fingerprint_sdk/extraction/minutiae_detection.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {

namespace {

constexpr int kDistanceTableSide = 14;

// r with r(r - 1) < s <= r(r + 1) is round(sqrt(s)); no integer s is halfway.
constexpr int RoundSqrt(int s) {
    // Counts up to the first r whose r(r + 1) reaches s: s = 5 stops at 2 (6 >= 5), s = 7 stops at
    // 3 (12 >= 7), and s = 0 gives 0.
    int r = 0;
    while (r * (r + 1) < s) ++r;
    return r;
}

struct DistanceTable {
    std::int16_t value[kDistanceTableSide][kDistanceTableSide];
};

// Built at compile time; the largest entry, for (13, 13), is round(sqrt(338)) = 18, well inside
// int16.
constexpr DistanceTable MakeDistanceTable() {
    DistanceTable t{};
    for (int a = 0; a < kDistanceTableSide; ++a)
        for (int b = 0; b < kDistanceTableSide; ++b)
            t.value[a][b] = static_cast<std::int16_t>(RoundSqrt(a * a + b * b));
    return t;
}
constexpr DistanceTable kDistance = MakeDistanceTable();

// Facing ends must differ by at least 135 degrees and the first must point away from the
// second by at least 150 degrees.
constexpr int kLeastFacingTurn = 9;
constexpr int kLeastAwayTurn = 10;

// Crowding is looked for within this window (crop pixels), and of a like pair the directions
// differ by less than 90 degrees.
constexpr int kCrowdWindow = 14;
constexpr int kUnlikeTurn = 6;

}  // namespace

// a and b must be 0..13; the table is read without a range test.
int RoundedDistance(int a, int b) { return kDistance.value[a][b]; }

int VectorDirection(int dx, int dy) {
    // Axis vectors skip the table: +x gives 0, +y 6, -x 12, -y 18.
    if (dx == 0) return dy < 0 ? 18 : 6;
    if (dy == 0) return dx < 0 ? 12 : 0;
    const int ax = std::abs(dx), ay = std::abs(dy);
    // Scales the vector so its larger component becomes 10, truncating: (13, 5) becomes (10, 3).
    if (ax > 10 || ay > 10) {
        const int f = ax > ay ? ax : ay;
        dx = dx * 10 / f;
        dy = dy * 10 / f;
    }
    return DirectionOfOffset(dx, dy);
}

int PairScore(int x1, int y1, int d1, int x2, int y2, int d2, const ExtractionTuning& tuning) {
    const int g = DirectionDistance(d1, d2);
    if (g < kLeastFacingTurn) return kNoPair;
    const int dx = x2 - x1, dy = y2 - y1;
    const int ax = std::abs(dx), ay = std::abs(dy);
    // The window never exceeds the distance table, whatever the tuning says.
    if (ax >= tuning.PairWindow || ay >= tuning.PairWindow || ax >= kDistanceTableSide || ay >= kDistanceTableSide)
        return kNoPair;
    const int o = DirectionDistance(d1, VectorDirection(dx, dy));
    if (o < kLeastAwayTurn) return kNoPair;
    // Every pair that reaches here scores at most 18 - 9 - 10 + 24 = 23, far below kNoPair. Nearer
    // pairs and larger turns score lower: distance 5 with g = 12 and o = 12 gives 5.
    return kDistance.value[ay][ax] - g - o + 24;
}

// An invalid i, or no j passing PairScore, gives -1; the strict comparison keeps the earliest j on
// ties.
int BestPartner(const MinutiaList& list, int i, const ExtractionTuning& tuning) {
    if (!list.valid[i]) return -1;
    int best = -1;
    int bestScore = kNoPair;
    for (int j = 0; j < list.count; ++j) {
        if (j == i || !list.valid[j]) continue;
        const int s =
            PairScore(list.x[i], list.y[i], list.direction[i], list.x[j], list.y[j], list.direction[j], tuning);
        if (s < bestScore) {
            bestScore = s;
            best = j;
        }
    }
    return best;
}

void RemoveFacingPairs(MinutiaList& list, const ExtractionTuning& tuning) {
    for (int i = 0; i < list.count; ++i) {
        if (!list.valid[i]) continue;
        const int p = BestPartner(list, i, tuning);
        // Entries invalidated earlier in this loop are skipped by later BestPartner calls, so
        // pairs are taken greedily in index order and no entry joins two pairs.
        if (p >= 0 && BestPartner(list, p, tuning) == i) {
            list.valid[i] = 0;
            list.valid[p] = 0;
        }
    }
    CompactMinutiae(list);
}

void RemoveCrowdedMinutiae(MinutiaList& list, const ExtractionTuning& tuning) {
    // Marks made here are never read, so both members of a close pair go.
    const int n = list.count;
    for (int i = 0; i < n; ++i) {
        const int xi = list.x[i], yi = list.y[i];
        // t becomes the distance to the nearest crop edge.
        int t = xi;
        if (kCropWidth - xi < t) t = kCropWidth - xi;
        if (yi < t) t = yi;
        if (kCropHeight - yi < t) t = kCropHeight - yi;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const int ax = std::abs(list.x[j] - xi), ay = std::abs(list.y[j] - yi);
            // The 14-pixel window keeps ax and ay inside the distance table.
            if (ax >= kCrowdWindow || ay >= kCrowdWindow) continue;
            const bool unlike = DirectionDistance(list.direction[i], list.direction[j]) >= kUnlikeTurn;
            const int inner = unlike ? tuning.CrowdInnerUnlike : tuning.CrowdInnerLike;
            const int edge = unlike ? tuning.CrowdEdgeUnlike : tuning.CrowdEdgeLike;
            int limit = inner;
            // Near the edge the limit runs linearly from edge at t = 0 to inner at t = CrowdRamp:
            // inner 10, edge 4, ramp 20 and t = 5 give 6 * 5 / 20 + 4 = 5.
            if (t <= tuning.CrowdRamp) limit = (inner - edge) * t / tuning.CrowdRamp + edge;
            if (kDistance.value[ay][ax] < limit) {
                list.valid[i] = 0;
                break;
            }
        }
    }
    CompactMinutiae(list);
}

// Keeps the valid entries in their order; slots from the new count on keep their old contents.
void CompactMinutiae(MinutiaList& list) {
    int kept = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!list.valid[i]) continue;
        list.x[kept] = list.x[i];
        list.y[kept] = list.y[i];
        list.direction[kept] = list.direction[i];
        list.valid[kept] = 1;
        ++kept;
    }
    list.count = static_cast<std::int16_t>(kept);
}

bool NearUndefinedOrientation(int x, int y, const std::uint8_t* orientationMap, const ExtractionTuning& tuning) {
    const int s = tuning.ProbeStep;
    // Probes the 3 x 3 grid of points at offsets -ProbeStep, 0 and +ProbeStep on each axis.
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            // Truncating division: probes up to 7 pixels left of or above the crop still
            // read block 0.
            const int bx = (x + i * s) / kBlockSize;
            const int by = (y + j * s) / kBlockSize;
            if (by < 0 || by >= kBlocksY || bx < 0 || bx >= kBlocksX) return true;
            if (orientationMap[by * kBlocksX + bx] == kNoOrientation) return true;
        }
    }
    return false;
}

void ExportMinutiae(FeatureRecord& record, const MinutiaList& list, const ExtractionTuning& tuning) {
    int exported = 0;
    // Skipped entries do not use up any of the kViewMaxMinutiae slots.
    for (int i = 0; i < list.count && exported < kViewMaxMinutiae; ++i) {
        if (!list.valid[i]) continue;
        if (NearUndefinedOrientation(list.x[i], list.y[i], record.orientation, tuning)) continue;
        record.x[exported] = static_cast<std::uint8_t>(list.x[i] / 2);
        record.y[exported] = static_cast<std::uint8_t>(list.y[i] / 2);
        // DirectionOfOffset can return 24, which the modulo folds onto 0.
        record.direction[exported] = static_cast<std::uint8_t>(list.direction[i] % 24);
        ++exported;
    }
    record.minutiaCount = static_cast<std::uint8_t>(exported);
}

}  // namespace fpsdk
