/*
 * Wraps malloc and free with two atomic counters: one counts live blocks for leak checks, and one
 * counts down to make a chosen allocation return null.
 */
#include "vein_sdk/vein_alloc.h"

#include <atomic>
#include <cstdlib>

namespace solmirra {
namespace {
std::atomic<int> g_failCountdown{0};
std::atomic<long> g_live{0};
}  // namespace

void* veinAlloc(std::size_t bytes) {
    int k = g_failCountdown.load(std::memory_order_relaxed);
    if (k > 0) {
        // After failAllocationAt(2), the next call counts 2 down to 1 and allocates. The call
        // after that reaches 0 and returns null, and later calls allocate again.
        k = g_failCountdown.fetch_sub(1) - 1;
        if (k == 0) return nullptr;
    }
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p) g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void veinFree(void* p) {
    if (!p) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

namespace testing {
void failAllocationAt(int k) { g_failCountdown.store(k < 0 ? 0 : k); }
long liveAllocations() { return g_live.load(); }
}  // namespace testing

}  // namespace solmirra
