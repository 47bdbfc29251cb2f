/*
 * Builds the rotated copies of a view's orientation grid that the alignment search compares
 * against, and turns a whole view record by a given cosine and sine. Every grid turn goes through
 * one integer inverse mapping about cell (12, 9), with cosine and sine scaled by 1000, and each
 * non-empty cell value is shifted modulo 60 as it is copied. BuildRotatedGrids flips the view's
 * cell values and then writes one slot per rotation step. RotateViewBy turns the grid and the
 * minutiae together and keeps a minutia only if its new cell is non-empty in the turned grid.
 */
#include "engine_adapter/fingerprint_sdk/matching/rotated_grids.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

namespace {

constexpr int kRows = kViewGridHeight;
constexpr int kColumns = kViewGridWidth;
constexpr int kEmpty = kEmptyCell;
// Cell (12, 9) is the pivot of every grid turn; minutia turns use kCentreX and kCentreY instead.
constexpr int kCentreRow = 12;
constexpr int kCentreColumn = 9;
constexpr int kCentreX = kRotationCentreX;
constexpr int kCentreY = kRotationCentreY;

// One mapping for every grid layout: destination cell (r, k) reads the source cell the
// inverse turn lands on; cells from outside the grid, or empty ones, stay empty.
void RotateInto(const std::uint8_t* source, std::uint8_t* destination, int rowStride, int columnOffset, int cosine,
                int sine, int offset) {
    for (int r = 0; r < kRows; ++r) {
        std::uint8_t* row = destination + r * rowStride + columnOffset;
        for (int k = 0; k < kColumns; ++k) {
            // Inverse turn of the destination cell about the pivot; the division by 1000 truncates
            // toward zero rather than rounding to the nearest cell.
            const int sr = kCentreRow + ((k - kCentreColumn) * sine + (r - kCentreRow) * cosine) / 1000;
            const int sc = kCentreColumn + ((k - kCentreColumn) * cosine - (r - kCentreRow) * sine) / 1000;
            int value = kEmpty;
            if (sr >= 0 && sr < kRows && sc >= 0 && sc < kColumns) {
                const int v = source[sr * kColumns + sc];
                // Adding offset and reducing modulo 60 moves the orientation by offset - 60; with
                // offset 63, a value of 58 becomes 1.
                if (v != kEmpty) value = (v + offset) % 60;
            }
            row[k] = static_cast<std::uint8_t>(value);
        }
    }
}

// Both forms add 60 so that a small negative a still gives a non-negative sum for the modulo: a =
// -3 gives 57 for sign > 0 and 63 otherwise.
int AngleOffset(int a, int sign) { return sign > 0 ? a + 60 : 60 - a; }

}  // namespace

int RoundScaled(double v) {
    // The offset is added before the cast: cos 9 degrees, 0.98769, becomes 988; -0.15643 becomes
    // -156 because the cast cuts toward zero.
    if (v >= 0) return static_cast<int>((v + 0.0005) * 1000);
    return static_cast<int>((v - 0.0005) * 1000);
}

ScaledRotation RotationForAngle(int a) {
    switch (a) {
    case 0:
        return {1000, 0};
    case 3:
        return {988, 156};
    case -3:
        return {988, -156};
    case 6:
        return {951, 309};
    case -6:
        return {951, -309};
    case 9:
        return {891, 454};
    case -9:
        return {891, -454};
    // The listed cases hold the same values this branch yields; a * pi / 60 radians is a * 3
    // degrees, so a = 3 is 9 degrees.
    default: {
        const double angle = a * std::numbers::pi / 60;
        return {RoundScaled(std::cos(angle)), RoundScaled(std::sin(angle))};
    }
    }
}

void RotateGrid(const std::uint8_t* source, std::uint8_t* destination, int a, int sign) {
    // At a = 0 the turn is the identity and offset 60 leaves every value unchanged, so a plain
    // copy gives the same grid.
    if (a == 0) {
        std::memcpy(destination, source, kRows * kColumns);
        return;
    }
    const ScaledRotation turn = RotationForAngle(a);
    RotateInto(source, destination, kColumns, 0, turn.cosine, turn.sine, AngleOffset(a, sign));
}

void RotateGridWide(const std::uint8_t* source, std::uint8_t* slot, int a, int sign) {
    if (a == 0) {
        // Only the 18 data bytes of each row are written; the margin bytes keep whatever the slot
        // held before.
        for (int r = 0; r < kRows; ++r)
            std::memcpy(slot + r * kRotatedSlotRowBytes + kRotatedSlotDataColumn, source + r * kColumns, kColumns);
        return;
    }
    std::memset(slot, kEmpty, kRotatedSlotBytes);
    const ScaledRotation turn = RotationForAngle(a);
    RotateInto(source, slot, kRotatedSlotRowBytes, kRotatedSlotDataColumn, turn.cosine, turn.sine,
               AngleOffset(a, sign));
}

void RotateGridByVector(const std::uint8_t* source, std::uint8_t* destination, int cosine, int sine) {
    RotateInto(source, destination, kColumns, 0, cosine, sine, sine >= 0 ? 60 + 7 : 60 - 7);
}

void BuildRotatedGrids(RotatedGridSet& set, const std::uint8_t* view) {
    std::uint8_t flipped[kRows * kColumns];
    const std::uint8_t* grid = view + kViewGridOffset;
    for (int i = 0; i < kRows * kColumns; ++i)
        flipped[i] = grid[i] == kEmpty ? kEmpty : static_cast<std::uint8_t>(59 - grid[i]);
    // Slot step + 3 is turned by kRotationSteps[step + 3], so the slot index and the table index
    // always match.
    for (int step = -3; step <= 3; ++step)
        RotateGridWide(flipped, &set.slots[step + 3][0][0], kRotationSteps[step + 3], -1);
}

void RotateViewBy(const std::uint8_t* view, std::uint8_t* out, int cosine, int sine) {
    // The copy carries every field of the record; the grid and the minutia arrays are overwritten
    // below.
    std::memcpy(out, view, kViewRecordBytes);
    std::uint8_t* grid = out + kViewGridOffset;
    RotateGridByVector(view + kViewGridOffset, grid, cosine, sine);

    const int count = view[kViewMinutiaCountOffset];
    std::uint8_t* xs = out + kViewXOffset;
    std::uint8_t* ys = out + kViewYOffset;
    std::uint8_t* ds = out + kViewDirectionOffset;
    // Entries past the kept count end up zero.
    std::memset(xs, 0, kViewMaxMinutiae);
    std::memset(ys, 0, kViewMaxMinutiae);
    std::memset(ds, 0, kViewMaxMinutiae);
    // Adding 23 or 25 modulo 24 moves each direction one step back for a non-negative sine and one
    // step forward otherwise: 0 becomes 23 or 1.
    const int turn = sine >= 0 ? 23 : 25;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const int x = view[kViewXOffset + i] - kCentreX;
        const int y = view[kViewYOffset + i] - kCentreY;
        const int nx = (x * cosine + y * sine) / 1000 + kCentreX;
        const int ny = (y * cosine - x * sine) / 1000 + kCentreY;
        // 143 and 199 are the last coordinates inside 18 x 25 cells of eight units each; the kept
        // minutia's cell is then read from the turned grid.
        if (nx < 0 || nx > 143 || ny < 0 || ny > 199) continue;
        if (grid[(ny / 8) * kColumns + nx / 8] == kEmpty) continue;
        xs[kept] = static_cast<std::uint8_t>(nx);
        ys[kept] = static_cast<std::uint8_t>(ny);
        ds[kept] = static_cast<std::uint8_t>((view[kViewDirectionOffset + i] + turn) % 24);
        ++kept;
    }
    out[kViewMinutiaCountOffset] = static_cast<std::uint8_t>(kept);
}

}  // namespace fpsdk
