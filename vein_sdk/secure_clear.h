// Clearing memory that held a finger image. A plain memset just before the memory is freed is
// a dead store the compiler may drop; this clear is never dropped.
#pragma once

#include <cstddef>

namespace solmirra {

void secureClear(void* memory, std::size_t bytes);

}  // namespace solmirra
