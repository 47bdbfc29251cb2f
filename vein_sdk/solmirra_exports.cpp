// The export table of Solmirra.dll: each export only translates arguments and results of the
// library's own functions, and lets no exception out (export_guard.h).
#include <windows.h>

#include <cstdint>

#include "platform/brivane/brivane_api.h"
#include "vein_sdk/brivane_scanner_calls.h"
#include "vein_sdk/capture.h"
#include "vein_sdk/export_guard.h"
#include "vein_sdk/tarsendo_runtime.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_matcher.h"
#include "vein_sdk/vein_template.h"

namespace {

using solmirra::guardedCall;

// Adapter with createVeinTemplate's signature that also fills the template's descriptor through
// computeVeinDescriptor. The Ex image export and the Ex device export share this one creation
// function.
std::int32_t createTemplateWithDescriptor(const std::uint8_t* image, std::int32_t height, std::int32_t width,
                                          void* tmpl) {
    return solmirra::createVeinTemplateWithDescriptor(image, height, width, tmpl, solmirra::computeVeinDescriptor);
}

}  // namespace

extern "C" {

// Ordinal 100, exported without a name.
std::int32_t WINAPI SolmirraCreateTemplateFromImage(const std::uint8_t* image, std::int32_t height, std::int32_t width,
                                                    void* tmpl) {
    // Templates made here carry no descriptor; the Ex form at ordinal 104 adds one.
    return guardedCall([&] { return solmirra::createVeinTemplate(image, height, width, tmpl); });
}

std::int32_t WINAPI SolmirraCreateTemplateFromDevice(BrivaneDeviceHandle handle, void* tmpl) {
    return guardedCall([&] {
        // A device capture reuses the process-wide buffer cache and the scanner calls imported
        // from the scanner library. It hands the image to createVeinTemplate and asks for no
        // descriptor.
        return solmirra::captureVeinTemplate(solmirra::captureBufferCache(), solmirra::brivaneScannerCalls(), handle,
                                             tmpl, solmirra::createVeinTemplate, solmirra::CaptureDescriptor::none);
    });
}

std::int32_t WINAPI SolmirraMatchTemplates(const void* a, const void* b, float* score) {
    return guardedCall([&] { return solmirra::compareVeinTemplates(a, b, score); });
}

std::int32_t WINAPI SolmirraFastMatch(const void* a, const void* b, const float* descA, const float* descB,
                                      float* score) {
    // Both descriptor pointers go through to fastMatchTemplates unchanged, together with the two
    // templates.
    return guardedCall([&] { return solmirra::fastMatchTemplates(a, b, descA, descB, score); });
}

// Ordinal 104, exported without a name.
std::int32_t WINAPI SolmirraCreateTemplateFromImageEx(const std::uint8_t* image, std::int32_t height,
                                                      std::int32_t width, void* tmpl) {
    return guardedCall([&] { return createTemplateWithDescriptor(image, height, width, tmpl); });
}

std::int32_t WINAPI SolmirraMatchTemplatesEx(const void* a, const void* b, float* score) {
    // Ex matching goes to matchTemplatesEx, while the plain export uses compareVeinTemplates.
    return guardedCall([&] { return solmirra::matchTemplatesEx(a, b, score); });
}

// Ordinal 106, exported without a name: takes nothing and does nothing.
void WINAPI SolmirraReserved(void) {}

std::int32_t WINAPI SolmirraCreateTemplateFromDeviceEx(BrivaneDeviceHandle handle, void* tmpl) {
    return guardedCall([&] {
        // Same capture path as the plain device export, but the template is made with the
        // descriptor adapter and CaptureDescriptor::fromRuntime is passed instead of none.
        return solmirra::captureVeinTemplate(solmirra::captureBufferCache(), solmirra::brivaneScannerCalls(), handle,
                                             tmpl, createTemplateWithDescriptor,
                                             solmirra::CaptureDescriptor::fromRuntime);
    });
}

// Called directly, outside guardedCall. Its spelling is the exported name, so renaming the
// function renames the export.
std::int32_t WINAPI SolmirraGetMaxTempalteSize(void) { return solmirra::getMaxTemplateSize(); }

std::int32_t WINAPI SolmirraGetTemplateSize(const void* tmpl, std::int32_t* size) {
    return guardedCall([&] { return solmirra::getTemplateSize(tmpl, size); });
}

}  // extern "C"
