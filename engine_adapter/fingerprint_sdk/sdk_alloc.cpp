/*
 * Wraps malloc and free for the SDK with 16-byte size rounding, plus test hooks: a countdown that
 * makes one chosen allocation fail, the last size asked for, and a count of blocks not yet freed.
 * The counters are atomics shared by all callers.
 */
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"

#include <atomic>
#include <cstdlib>

namespace fpsdk {
namespace {
std::atomic<int> g_failCountdown{0};
std::atomic<std::uint32_t> g_lastRequest{0};
std::atomic<long> g_live{0};
}  // namespace

void* SdkAlloc(std::uint32_t size) {
    // Rounded in 64 bits: a size near 2^32 must not wrap to a tiny block.
    std::uint64_t request = size;
    // Example: 17 becomes 32 and 48 stays 48; 0xFFFFFFF1 rounds to 2^32 and is refused.
    if (request >= 16) request = (request + 15) & ~std::uint64_t{15};
    if (request > 0xFFFFFFFFu) return nullptr;
    g_lastRequest.store(static_cast<std::uint32_t>(request), std::memory_order_relaxed);

    // With countdown k, the k-th call sees fetch_sub return 1 and fails; its size is still
    // recorded.
    if (g_failCountdown.load(std::memory_order_relaxed) > 0 && g_failCountdown.fetch_sub(1) == 1) {
        return nullptr;
    }
    // A zero request asks malloc for one byte.
    void* block = std::malloc(request == 0 ? 1 : static_cast<std::size_t>(request));
    if (block) g_live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void SdkFree(void* block) {
    if (!block) return;
    // Only non-null blocks were counted, so skipping null keeps the count matched.
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

namespace testing {
void FailSdkAllocationAt(int k) { g_failCountdown.store(k < 0 ? 0 : k); }
std::uint32_t LastSdkHeapRequest() { return g_lastRequest.load(); }
long LiveSdkAllocations() { return g_live.load(); }
}  // namespace testing

}  // namespace fpsdk
