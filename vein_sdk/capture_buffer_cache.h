// The shared capture buffer: one capture at a time owns it; a capture that finds it busy works
// with a private buffer. It is cleared whenever a capture gives it back, so that no finger image
// stays in memory between captures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vein_sdk/ct_locked_resource.h"
#include "vein_sdk/scanner_calls.h"

namespace solmirra {

struct CaptureBufferCache {
    CaptureBufferCache() = default;
    // Frees the buffer with freePreservingScanError when the scanner calls were bound.
    ~CaptureBufferCache();
    CaptureBufferCache(const CaptureBufferCache&) = delete;
    CaptureBufferCache& operator=(const CaptureBufferCache&) = delete;

    std::uint8_t* buffer = nullptr;
    std::int32_t size = 0;
    std::int32_t inUse = 0;
    ctLockedResource lock;
    // The scanner library whose last error the clean-up preserves; null in a cache that no
    // capture has used.
    const ScannerCalls* scanner = nullptr;
};

// The shared buffer, at least `bytes` long, now owned by the caller; null when another capture
// owns it. Throws kstException(8) when it cannot be allocated, kstException(87) for a size
// beyond what `size` can hold.
std::uint8_t* acquireCaptureBuffer(CaptureBufferCache& cache, const ScannerCalls& scanner, std::size_t bytes);

// The process-wide cache (library_state.cpp).
CaptureBufferCache& captureBufferCache();

// Gives the buffer back (cleared) when it came from the cache, restores the vein option bit to
// `savedOptions` and keeps the scanner library's last error as it was before the clean-up.
void releaseCaptureBuffer(CaptureBufferCache& cache, const ScannerCalls& scanner, BrivaneDeviceHandle handle,
                          bool fromCache, std::uint32_t savedOptions);

// Frees a buffer without disturbing the scanner library's last error.
void freePreservingScanError(const ScannerCalls& scanner, void* buffer);

}  // namespace solmirra
