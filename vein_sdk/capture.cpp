#include "vein_sdk/capture.h"

#include "vein_sdk/kst_exception.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/secure_clear.h"
#include "vein_sdk/vein_alloc.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {
namespace {

std::int32_t scannerFailure(const ScannerCalls& scanner) {
    std::uint32_t e = scanner.getLastError();
    return e == 0 ? kGenFailure : static_cast<std::int32_t>(e);
}

}  // namespace

std::int32_t captureVeinTemplate(CaptureBufferCache& cache, const ScannerCalls& scanner, BrivaneDeviceHandle handle,
                                 void* tmpl, TemplateBuilder build, CaptureDescriptor descriptor) {
    if (!handle || !tmpl) return kInvalidParameter;

    std::uint32_t sizeRecord[3] = {0, 0, 0};
    if (!scanner.getImageSize(handle, sizeRecord)) return scannerFailure(scanner);
    const std::uint32_t width = sizeRecord[0], height = sizeRecord[1], bytes = sizeRecord[2];
    // The template step knows one image shape only; anything else would be read out of bounds.
    // The byte count is bounded here, before it sizes a buffer or a clear.
    if (width != kScannerImageWidth || height != kScannerImageHeight || bytes < kScannerImageBytes ||
        bytes > kMaxScannerImageBytes)
        return kInvalidParameter;

    std::uint32_t options = 0;
    if (!scanner.getOptions(handle, &options)) options = 0;

    std::uint8_t information[16] = {};
    const std::uint8_t deviceCode = scanner.getDeviceInfo(handle, information) ? information[4] : 0;

    std::uint8_t* buffer = nullptr;
    try {
        buffer = acquireCaptureBuffer(cache, scanner, bytes);
    } catch (const kstException& e) {
        return e.code;
    }
    const bool fromCache = buffer != nullptr;
    if (!fromCache) {
        buffer = static_cast<std::uint8_t*>(veinAlloc(bytes));
        if (!buffer) return kNotEnoughMemory;
    }

    std::int32_t result;
    if (!scanner.setOptions(handle, kVeinCaptureOption, kVeinCaptureOption)) {
        result = scannerFailure(scanner);
    } else if (!scanner.getImage(handle, buffer, nullptr)) {
        result = scannerFailure(scanner);
    } else {
        writeLe32(tmpl, kMagicOffset, kTemplateMagic);
        writeLe16(tmpl, kHeaderSizeOffset, kHeaderBytes);
        writeLe16(tmpl, kPayloadSizeOffset, kPackedPayloadBytes);
        setDeviceCode(tmpl, deviceCode);
        // Bytes 10 to 31 are the caller's; only the descriptor size must not lie.
        if (descriptor == CaptureDescriptor::none) setDescriptorSize(tmpl, 0);
        result = build(buffer, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width), tmpl);
    }

    releaseCaptureBuffer(cache, scanner, handle, fromCache, options);
    if (!fromCache) {
        // A finger image: never leave it in freed memory.
        secureClear(buffer, bytes);
        veinFree(buffer);
    }
    return result;
}

}  // namespace solmirra
