// One vein capture through the scanner library (ordinals 101 and 107): the image is taken with
// the vein option switched on, built into a template while the option is still on, and the
// option and the scanner library's last error are restored whatever happened.
#pragma once

#include <cstdint>

#include "vein_sdk/capture_buffer_cache.h"
#include "vein_sdk/scanner_calls.h"

namespace solmirra {

// The template step run on the captured image: createVeinTemplate or the descriptor variant.
using TemplateBuilder = std::int32_t (*)(const std::uint8_t* image, std::int32_t height, std::int32_t width,
                                         void* tmpl);

enum class CaptureDescriptor {
    // Ordinal 101: the template says it has no descriptor, whatever the buffer held before.
    none,
    // Ordinal 107: the builder writes the descriptor and its size.
    fromRuntime,
};

// 0, 8, 87 (also for an image size the template step cannot read), the builder's result, or
// the scanner library's last error after a failed call (31 when that error is 0, so that a
// failure never reads as success).
std::int32_t captureVeinTemplate(CaptureBufferCache& cache, const ScannerCalls& scanner, BrivaneDeviceHandle handle,
                                 void* tmpl, TemplateBuilder build, CaptureDescriptor descriptor);

// The only scanner image the template step accepts.
inline constexpr std::uint32_t kScannerImageWidth = 200;
inline constexpr std::uint32_t kScannerImageHeight = 400;
inline constexpr std::uint32_t kScannerImageBytes = kScannerImageWidth * kScannerImageHeight;
// The scanner fills as many bytes as it reports, of which the template step reads the first
// 80000; twice the image leaves room for padding. A larger size is no frame of this shape, and
// it comes from outside: it is refused (87) before it sizes a buffer.
inline constexpr std::uint32_t kMaxScannerImageBytes = 2 * kScannerImageBytes;

}  // namespace solmirra
