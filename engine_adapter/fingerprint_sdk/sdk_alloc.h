// The SDK's allocation routines: the context block and the scanner image buffer come from here.
#pragma once

#include <cstdint>

namespace fpsdk {

// Sizes of 16 or more are raised to the next multiple of 16; smaller sizes are asked for as
// given. The block is uninitialised; null on failure, never throws.
void* SdkAlloc(std::uint32_t size);
void SdkFree(void* block);

namespace testing {
// Makes the k-th allocation from now fail (k = 1 is the next one); 0 switches failures off.
void FailSdkAllocationAt(int k);
// The size the heap was last asked for.
std::uint32_t LastSdkHeapRequest();
// Blocks handed out and not yet returned, for leak checks.
long LiveSdkAllocations();
}  // namespace testing

}  // namespace fpsdk
