// Masked local contrast stretch over a 31 x 31 window.
#pragma once

#include <cstdint>

namespace solmirra {

// Stretches each masked sample between the second-lowest and second-highest masked samples of
// its window; 128 outside the mask. A masked sample whose window is less than a quarter masked
// gets 128 and is cleared from `mask` at once, so windows visited later no longer count it.
// 0 or 8.
std::int32_t stretchLocalContrast(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* mask, int width,
                                  int height);

// The same result computed window by window with a full histogram; the reference the fast
// form is checked against. Allocates nothing; always 0.
std::int32_t stretchLocalContrastDirect(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* mask, int width,
                                        int height);

}  // namespace solmirra
