// The vein SDK's one allocation function. Every buffer of the library comes from here, so a
// test can make the k-th allocation fail and check that the caller answers 8 and leaks nothing.
#pragma once

#include <cstddef>

namespace solmirra {

// Null on failure; never throws.
void* veinAlloc(std::size_t bytes);
void veinFree(void* p);

namespace testing {
// Makes the k-th allocation from now fail (k = 1 is the next one); 0 switches failures off.
void failAllocationAt(int k);
// Allocations made and not yet freed, for leak checks.
long liveAllocations();
}  // namespace testing

}  // namespace solmirra
