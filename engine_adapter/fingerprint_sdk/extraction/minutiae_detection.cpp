#include "engine_adapter/fingerprint_sdk/extraction/minutiae_detection.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine_adapter/fingerprint_sdk/extraction/thinning.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {

namespace {

constexpr int kFirstRow = kMargin;
constexpr int kLastRow = kMargin + kCropHeight - 1;
constexpr int kFirstColumn = kMargin;
constexpr int kLastColumn = kMargin + kCropWidth - 1;

// Neighbours in the order every trace looks at them.
constexpr int kTraceOrder[8] = {kNorthWest, kNorth, kNorthEast, kWest, kEast, kSouthWest, kSouth, kSouthEast};

// A ridge trace stays on rows 8..407 in linear terms: row 8 column 0 is excluded, as are the
// margin columns 296..303 of row 407.
constexpr int kTraceFirstPosition = WorkPosition(kFirstRow, kFirstColumn);  // 2440
constexpr int kTraceLastPosition = WorkPosition(kLastRow, kLastColumn);     // 124023

// Longest trace kept in a local array; the tuning sets use 10 and 8.
constexpr int kMaxTraceSteps = 64;

// Spurs and isolated lines of up to this many pixels stay deleted.
constexpr int kLongestDroppedPath = 6;

constexpr bool MaskIn(int mask, std::initializer_list<int> masks) {
    for (int m : masks)
        if (m == mask) return true;
    return false;
}

struct MaskClasses {
    bool lineEnd[256];
    bool ending[256];
    bool bifurcation[256];
};

constexpr MaskClasses MakeMaskClasses() {
    MaskClasses t{};
    for (int m = 0; m < 256; ++m) {
        t.lineEnd[m] =
            MaskIn(m, {1, 2, 3, 4, 6, 7, 8, 12, 14, 16, 24, 28, 32, 48, 56, 64, 96, 112, 128, 129, 131, 192, 193, 224});
        t.ending[m] = MaskIn(m, {1, 2, 4, 8, 16, 32, 64, 128});
        // Three neighbours, none adjacent; the four-armed T shapes (42, 138, 162, 168) are not
        // bifurcations here.
        t.bifurcation[m] = MaskIn(m, {21, 37, 41, 69, 73, 74, 81, 82, 84, 146, 148, 164});
    }
    return t;
}
constexpr MaskClasses kMaskClasses = MakeMaskClasses();

// Direction of (dx, dy) for dx, dy in -10..10: floor(atan2(dy, dx) / 15 degrees + 0.5) with
// the angle in [0, 360), clockwise on the screen; 0 for (0, 0). Indexed [dy + 10][dx + 10].
// clang-format off
constexpr std::uint8_t kDirectionTable[21][21] = {
    {15, 15, 15, 16, 16, 16, 17, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 20, 21, 21, 21},  // dy = -10
    {15, 15, 15, 15, 16, 16, 16, 17, 17, 18, 18, 18, 19, 19, 20, 20, 20, 21, 21, 21, 21},  // dy = -9
    {15, 15, 15, 15, 16, 16, 16, 17, 17, 18, 18, 18, 19, 19, 20, 20, 20, 21, 21, 21, 21},  // dy = -8
    {14, 15, 15, 15, 15, 16, 16, 16, 17, 17, 18, 19, 19, 20, 20, 20, 21, 21, 21, 21, 22},  // dy = -7
    {14, 14, 14, 15, 15, 15, 16, 16, 17, 17, 18, 19, 19, 20, 20, 21, 21, 21, 22, 22, 22},  // dy = -6
    {14, 14, 14, 14, 15, 15, 15, 16, 17, 17, 18, 19, 19, 20, 21, 21, 21, 22, 22, 22, 22},  // dy = -5
    {13, 14, 14, 14, 14, 15, 15, 16, 16, 17, 18, 19, 20, 20, 21, 21, 22, 22, 22, 22, 23},  // dy = -4
    {13, 13, 13, 14, 14, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22, 22, 22, 22, 23, 23, 23},  // dy = -3
    {13, 13, 13, 13, 13, 13, 14, 14, 15, 16, 18, 20, 21, 22, 22, 23, 23, 23, 23, 23, 23},  // dy = -2
    {12, 12, 12, 13, 13, 13, 13, 13, 14, 15, 18, 21, 22, 23, 23, 23, 23, 23, 24, 24, 24},  // dy = -1
    {12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // dy = 0
    {12, 12, 12, 11, 11, 11, 11, 11, 10,  9,  6,  3,  2,  1,  1,  1,  1,  1,  0,  0,  0},  // dy = 1
    {11, 11, 11, 11, 11, 11, 10, 10,  9,  8,  6,  4,  3,  2,  2,  1,  1,  1,  1,  1,  1},  // dy = 2
    {11, 11, 11, 10, 10, 10, 10,  9,  8,  7,  6,  5,  4,  3,  2,  2,  2,  2,  1,  1,  1},  // dy = 3
    {11, 10, 10, 10, 10,  9,  9,  8,  8,  7,  6,  5,  4,  4,  3,  3,  2,  2,  2,  2,  1},  // dy = 4
    {10, 10, 10, 10,  9,  9,  9,  8,  7,  7,  6,  5,  5,  4,  3,  3,  3,  2,  2,  2,  2},  // dy = 5
    {10, 10, 10,  9,  9,  9,  8,  8,  7,  7,  6,  5,  5,  4,  4,  3,  3,  3,  2,  2,  2},  // dy = 6
    {10,  9,  9,  9,  9,  8,  8,  8,  7,  7,  6,  5,  5,  4,  4,  4,  3,  3,  3,  3,  2},  // dy = 7
    { 9,  9,  9,  9,  8,  8,  8,  7,  7,  6,  6,  6,  5,  5,  4,  4,  4,  3,  3,  3,  3},  // dy = 8
    { 9,  9,  9,  9,  8,  8,  8,  7,  7,  6,  6,  6,  5,  5,  4,  4,  4,  3,  3,  3,  3},  // dy = 9
    { 9,  9,  9,  8,  8,  8,  7,  7,  7,  6,  6,  6,  5,  5,  5,  4,  4,  4,  3,  3,  3},  // dy = 10
};
// clang-format on

// First set neighbour in trace order, or -1.
inline int NextOnLine(const std::uint8_t* image, int position) {
    for (int offset : kTraceOrder)
        if (image[position + offset]) return position + offset;
    return -1;
}

}  // namespace

bool IsLineEndMask(int mask) { return kMaskClasses.lineEnd[mask & 255]; }
bool IsEndingMask(int mask) { return kMaskClasses.ending[mask & 255]; }
bool IsBifurcationMask(int mask) { return kMaskClasses.bifurcation[mask & 255]; }

int DirectionOfOffset(int dx, int dy) {
    if (dx < -10 || dx > 10 || dy < -10 || dy > 10) {
        // Only a line running through the margin gets here; scale it into the table.
        const int f = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
        dx = dx * 10 / f;
        dy = dy * 10 / f;
    }
    return kDirectionTable[dy + 10][dx + 10];
}

int DirectionBetween(int p, int q) { return DirectionOfOffset(ColumnOf(q) - ColumnOf(p), RowOf(q) - RowOf(p)); }

int BifurcationDirection(int a, int b, int c) {
    const int ab = DirectionDistance(a, b), bc = DirectionDistance(b, c), ac = DirectionDistance(a, c);
    int u, v;
    if (ab <= bc && ab <= ac) {
        u = a, v = b;
    } else if (ac <= bc && ac <= ab) {
        u = a, v = c;
    } else {
        u = b, v = c;
    }
    const int d = std::abs(u - v);
    int m = (u + v) / 2;
    if (d > 24 - d) m += 12;
    if (m >= 24) m -= 24;
    return m;
}

void FindCandidates(const std::uint8_t* image, CandidateLists& lists) {
    lists.endingCount = 0;
    lists.bifurcationCount = 0;
    const int first = WorkPosition(kFirstRow, 0);
    const int last = WorkPosition(kLastRow + 1, 0);
    for (int p = first; p < last; ++p) {
        if (!image[p]) continue;
        const int sum = image[p + kNorthWest] + image[p + kNorth] + image[p + kNorthEast] + image[p + kWest] +
                        image[p + kEast] + image[p + kSouthWest] + image[p + kSouth] + image[p + kSouthEast];
        const int n = sum / 255;
        if (n == 1) {
            if (lists.endingCount < kMaxEndingCandidates) lists.endings[lists.endingCount++] = p;
        } else if (n >= 3) {
            if (lists.bifurcationCount < kMaxBifurcationCandidates) lists.bifurcations[lists.bifurcationCount++] = p;
        }
    }
}

void ClearBifurcationCandidates(std::uint8_t* image, const CandidateLists& lists) {
    for (int i = 0; i < lists.bifurcationCount; ++i) image[lists.bifurcations[i]] = 0;
}

void TraceEndingPaths(std::uint8_t* image, const CandidateLists& lists, std::int32_t* paths) {
    // The last entry is kept for the end marker.
    constexpr int kLastEntry = kMaxPathEntries - 1;
    int used = 0;
    bool full = false;
    for (int i = 0; i < lists.endingCount && !full; ++i) {
        if (used + 2 > kLastEntry) break;  // no room for a length and one position
        const int lengthAt = used++;
        int length = 0;
        int position = lists.endings[i];
        for (;;) {
            if (used >= kLastEntry) {
                full = true;
                break;
            }
            paths[used++] = position;
            ++length;
            image[position] = 0;
            // Neighbours are only looked at inside the image; with the zero margin of a
            // binary ridge image a line never gets near its edge.
            const int row = RowOf(position);
            if (row < 1 || row > kWorkHeight - 2) break;
            const int next = NextOnLine(image, position);
            if (next < 0) break;
            position = next;
        }
        paths[lengthAt] = length;
    }
    paths[used] = kPathListEnd;
}

void RestoreLongPaths(std::uint8_t* image, const CandidateLists& lists, const std::int32_t* paths) {
    for (int i = 0; i < lists.bifurcationCount; ++i) image[lists.bifurcations[i]] = 255;
    for (int i = 0; paths[i] != kPathListEnd; i += paths[i] + 1) {
        const int length = paths[i];
        if (length > kLongestDroppedPath)
            for (int k = 1; k <= length; ++k) image[paths[i + k]] = 255;
    }
    ErodeLineEnds(image);
}

void ErodeLineEnds(std::uint8_t* image) {
    // Masks come from the image as it was at the start of the pass: keep the row above and
    // the row under work as they were.
    std::uint8_t above[kWorkWidth];
    std::uint8_t own[kWorkWidth];
    std::memcpy(above, image + (kFirstRow - 1) * kWorkWidth, kWorkWidth);
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        std::uint8_t* out = image + row * kWorkWidth;
        const std::uint8_t* below = out + kWorkWidth;
        std::memcpy(own, out, kWorkWidth);
        for (int c = kFirstColumn; c <= kLastColumn; ++c) {
            if (!own[c]) continue;
            const int mask = (above[c - 1] ? 1 : 0) | (above[c] ? 2 : 0) | (above[c + 1] ? 4 : 0) |
                             (own[c + 1] ? 8 : 0) | (below[c + 1] ? 16 : 0) | (below[c] ? 32 : 0) |
                             (below[c - 1] ? 64 : 0) | (own[c - 1] ? 128 : 0);
            if (kMaskClasses.lineEnd[mask]) out[c] = 0;
        }
        std::memcpy(above, own, kWorkWidth);
    }
}

int TraceRidge(std::uint8_t* image, int start, const ExtractionTuning& tuning) {
    int steps = tuning.TraceSteps;
    if (steps > kMaxTraceSteps) steps = kMaxTraceSteps;
    int recorded[kMaxTraceSteps];
    int i = 0;
    int position = start;
    while (i < steps && position >= kTraceFirstPosition && position <= kTraceLastPosition) {
        recorded[i++] = position;
        image[position] = 0;
        const int next = NextOnLine(image, position);
        if (next < 0) break;
        position = next;
    }
    for (int k = 1; k < i; ++k) image[recorded[k]] = 255;
    return i >= tuning.MinTraceSteps ? position : 0;
}

void CollectMinutiae(std::uint8_t* image, CandidateLists& lists, MinutiaList& list, const ExtractionTuning& tuning) {
    lists.endingCount = 0;
    lists.bifurcationCount = 0;
    list.count = 0;
    const int first = WorkPosition(kFirstRow, 0);
    const int last = WorkPosition(kLastRow + 1, 0);
    for (int p = first; p < last; ++p) {
        if (!image[p]) continue;
        const int mask = NeighbourMask(image, p);
        if (kMaskClasses.ending[mask]) {
            if (lists.endingCount < kMaxEndingCandidates) lists.endings[lists.endingCount++] = p;
        } else if (kMaskClasses.bifurcation[mask]) {
            if (lists.bifurcationCount < kMaxBifurcationCandidates) lists.bifurcations[lists.bifurcationCount++] = p;
        }
    }

    const auto append = [&list](int position, int direction) {
        const int k = list.count++;
        list.x[k] = static_cast<std::int16_t>(ColumnOf(position) - kMargin);
        list.y[k] = static_cast<std::int16_t>(RowOf(position) - kMargin);
        list.direction[k] = static_cast<std::uint8_t>(direction);
        list.valid[k] = 1;
    };

    for (int i = 0; i < lists.bifurcationCount; ++i) {
        const int b = lists.bifurcations[i];
        int branches[8];
        int found = 0;
        for (int offset : kTraceOrder)
            if (image[b + offset]) branches[found++] = b + offset;
        // The meeting point and its neighbours go for good, so that each branch trace
        // leaves along its own line.
        image[b] = 0;
        for (int k = 0; k < found; ++k) image[branches[k]] = 0;
        if (found < 3) continue;  // an earlier bifurcation took a branch

        const int row = RowOf(b), column = ColumnOf(b);
        const bool inside = column >= 16 && column <= 288 && row >= 16 && row <= 400;
        int directions[3];
        bool accepted = true;
        for (int k = 0; k < 3; ++k) {
            // A trace leaves the image as it found it apart from its start pixel, which is
            // already deleted here, so stopping at the first failed branch changes nothing.
            const int end = TraceRidge(image, branches[k], tuning);
            if (end == 0 || !inside ||
                std::abs(ColumnOf(end) - column) + std::abs(RowOf(end) - row) < tuning.MinTraceSteps) {
                accepted = false;
                break;
            }
            directions[k] = DirectionBetween(branches[k], end);
        }
        if (accepted && list.count < kMaxListedMinutiae)
            append(b, BifurcationDirection(directions[0], directions[1], directions[2]));
    }

    for (int i = 0; i < lists.endingCount; ++i) {
        const int e = lists.endings[i];
        const int end = TraceRidge(image, e, tuning);
        const int row = RowOf(e), column = ColumnOf(e);
        if (end != 0 && list.count < kMaxListedMinutiae && column >= 24 && column <= 296 && row >= 24 && row <= 408)
            append(e, DirectionBetween(e, end));
    }
}

}  // namespace fpsdk
