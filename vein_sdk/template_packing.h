// Packing of the template image: a 100 x 200 half image becomes 100 x 100 samples of 5 bits
// (row pairs averaged), 8 samples in 5 bytes, most significant bit first.
#pragma once

#include <cstdint>

namespace solmirra {

// half: 100 wide, 200 high (20000 bytes); payload: 6250 bytes.
void packTemplateImage(const std::uint8_t* half, std::uint8_t* payload);

// payload: 6250 bytes; image: 100 wide, 200 high, each packed row written twice, samples v * 8.
void unpackTemplateImage(const std::uint8_t* payload, std::uint8_t* image);

}  // namespace solmirra
