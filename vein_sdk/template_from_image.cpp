#include "vein_sdk/template_from_image.h"

#include <cstring>

#include "vein_sdk/enhancement_pipelines.h"
#include "vein_sdk/orientation.h"
#include "vein_sdk/quality_grade.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_alloc.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {
namespace {

struct ScratchImage {
    ScratchImage() : bytes(static_cast<std::uint8_t*>(veinAlloc(kImageBytes))) {}
    ~ScratchImage() { veinFree(bytes); }
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;
    std::uint8_t* bytes;
};

}  // namespace

std::int32_t createVeinTemplate(const std::uint8_t* image, std::int32_t height, std::int32_t width, void* tmpl) {
    // The half image and the packing are fixed at 100 x 200 samples.
    if (!image || !tmpl || height != kVeinImageHeight || width != kVeinImageWidth) return kInvalidParameter;

    ScratchImage half, quality;
    if (!half.bytes || !quality.bytes) return kNotEnoughMemory;

    prepareTemplateHeader(tmpl);

    // The grade and the enhancement in one run: they share the median and, for the default
    // pipeline, the finger mask.
    const bool edgeGuided = readTemplateHeader(tmpl).deviceCode == kEdgeGuidedDeviceCode;
    int halfWidth = 0, halfHeight = 0;
    std::int32_t result =
        enhanceForTemplate(image, quality.bytes, half.bytes, edgeGuided, width, height, &halfWidth, &halfHeight);
    if (result != kSuccess) return result;
    setQualityGrade(tmpl, static_cast<std::uint8_t>(gradeHalfImage(quality.bytes, halfWidth)));

    // The graded half image is no longer needed: it takes the turned one.
    std::uint8_t* turned = quality.bytes;
    result = normaliseOrientation(half.bytes, turned, nullptr, halfWidth, halfHeight);
    if (result != kSuccess) return result;

    packTemplateImage(turned, templatePayload(tmpl));
    return kSuccess;
}

std::int32_t createVeinTemplateWithDescriptor(const std::uint8_t* image, std::int32_t height, std::int32_t width,
                                              void* tmpl, DescriptorSource compute) {
    std::int32_t result = createVeinTemplate(image, height, width, tmpl);
    if (result != kSuccess) return result;
    setDescriptorSize(tmpl, kDescriptorBytes);
    auto* descriptor = static_cast<std::uint8_t*>(tmpl) + kDescriptorOffset;
    result = compute(image, height, width, descriptor);
    if (result != kSuccess) std::memset(descriptor, 0, kDescriptorBytes);
    return result;
}

}  // namespace solmirra
