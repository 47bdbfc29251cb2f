#include "vein_sdk/secure_clear.h"

#include <cstdint>

namespace solmirra {

void secureClear(void* memory, std::size_t bytes) {
    // Volatile stores are observable behaviour: no optimisation may remove them.
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(memory);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

}  // namespace solmirra
