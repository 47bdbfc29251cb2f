/*
 * Keeps one shared capture buffer under a lock. acquireCaptureBuffer hands the buffer out, growing
 * it when it is too small, and marks it in use; releaseCaptureBuffer marks it free, clears it and
 * restores the vein option; the destructor clears and frees it. Each free and each clean-up saves
 * and restores the scanner library's last error, so a capture's failure code survives them.
 */
#include "vein_sdk/capture_buffer_cache.h"

#include <cstdint>
#include <limits>

#include "vein_sdk/kst_exception.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/secure_clear.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {

CaptureBufferCache::~CaptureBufferCache() {
    if (!buffer) return;
    secureClear(buffer, static_cast<std::size_t>(size));
    if (scanner) {
        freePreservingScanError(*scanner, buffer);
    } else {
        veinFree(buffer);
    }
    buffer = nullptr;
}

void freePreservingScanError(const ScannerCalls& scanner, void* buffer) {
    std::uint32_t e = scanner.getLastError();
    veinFree(buffer);
    scanner.setLastError(e);
}

std::uint8_t* acquireCaptureBuffer(CaptureBufferCache& cache, const ScannerCalls& scanner, std::size_t bytes) {
    // The cache keeps its size as an int32.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw kstException(kInvalidParameter);
    ctLockedResource::Holder hold(cache.lock);
    // A busy cache returns null and allocates nothing; the caller then works with a private
    // buffer.
    if (cache.inUse) return nullptr;
    cache.scanner = &scanner;
    // A larger request frees the buffer and allocates a new one, keeping no contents; a smaller
    // request reuses the existing buffer, so the size only grows.
    if (cache.buffer && bytes > static_cast<std::size_t>(cache.size)) {
        freePreservingScanError(scanner, cache.buffer);
        cache.buffer = nullptr;
        cache.size = 0;
    }
    if (!cache.buffer) {
        auto* fresh = static_cast<std::uint8_t*>(veinAlloc(bytes));
        if (!fresh) throw kstException(kNotEnoughMemory);
        cache.buffer = fresh;
        cache.size = static_cast<std::int32_t>(bytes);
    }
    cache.inUse = 1;
    return cache.buffer;
}

void releaseCaptureBuffer(CaptureBufferCache& cache, const ScannerCalls& scanner, BrivaneDeviceHandle handle,
                          bool fromCache, std::uint32_t savedOptions) {
    // Saved first, because setOptions below may overwrite the error left by the capture.
    std::uint32_t e = scanner.getLastError();
    if (fromCache) {
        ctLockedResource::Holder hold(cache.lock);
        cache.inUse = 0;
        secureClear(cache.buffer, static_cast<std::size_t>(cache.size));
    }
    scanner.setOptions(handle, kVeinCaptureOption, savedOptions);
    scanner.setLastError(e);
}

}  // namespace solmirra
