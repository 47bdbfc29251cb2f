// The rotated copies of a view's orientation grid that the alignment search compares against,
// and the integer rotations of grids and views they are made with.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matching/score_workspace.h"

namespace fpsdk {

// Cosine and sine scaled by 1000, as the matcher's integer rotations use them.
struct ScaledRotation {
    int cosine;
    int sine;
};

// Integer part of (v +- 0.0005) * 1000, the sign of the offset following v.
int RoundScaled(double v);

// The rotation by a * 3 degrees; the angles of the rotation steps come from literals.
ScaledRotation RotationForAngle(int a);

// Rotates a 25 x 18 grid by a * 3 degrees into 18-byte rows; copied orientations move by
// a (sign > 0) or -a (sign <= 0). a = 0 copies the grid unchanged.
void RotateGrid(const std::uint8_t* source, std::uint8_t* destination, int a, int sign);

// The same rotation written into one 54-byte-row slot of a RotatedGridSet (data at row
// bytes 18..35). For a != 0 the whole slot is first filled with the empty value.
void RotateGridWide(const std::uint8_t* source, std::uint8_t* slot, int a, int sign);

// Rotation by a cosine and sine given directly; orientations move by 7 steps of 3 degrees
// in the direction of the sine.
void RotateGridByVector(const std::uint8_t* source, std::uint8_t* destination, int cosine, int sine);

// Fills the seven slots of `set` from the flipped grid of `view` (slot s: step s - 3).
void BuildRotatedGrids(RotatedGridSet& set, const std::uint8_t* view);

// `out` (666 bytes) := `view` turned about the minutia rotation centre: grid rotated, the
// minutiae that leave the area or land on an empty cell dropped, directions turned.
void RotateViewBy(const std::uint8_t* view, std::uint8_t* out, int cosine, int sine);

}  // namespace fpsdk
