// Thinning of the binary ridge image (255 ridge, 0 background) to one-pixel-wide lines.
#pragma once

#include <cstdint>

namespace fpsdk {

// Neighbourhood mask of a pixel: bit 0 north-west, 1 north, 2 north-east, 3 east,
// 4 south-east, 5 south, 6 south-west, 7 west; a bit is set when that neighbour is non-zero.
int NeighbourMask(const std::uint8_t* image, int position);

// 1 at the masks whose pixel survives a thinning test.
extern const std::uint8_t kThinningKeep[256];

// One sequential raster pass over the crop (rows 8..407, columns 8..295): pixels with a
// background 4-neighbour at the start of the pass are deleted when the keep table says so
// for their neighbourhood as thinned so far. `rowScratch` holds at least 3 work rows (the
// thinning uses work image 3). Returns the number of deleted pixels.
int ThinningPass(std::uint8_t* image, std::uint8_t* rowScratch);

// Passes until one deletes 50 pixels or fewer, 6 passes at most.
void ThinImage(std::uint8_t* image, std::uint8_t* rowScratch);

}  // namespace fpsdk
