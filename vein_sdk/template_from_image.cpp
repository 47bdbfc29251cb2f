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

std::int32_t createVeinTemplate(const std::uint8_t* image, std::int32_t height,
                                std::int32_t width, void* tmpl) {
    // The half image and the packing are fixed at 100 x 200 samples.
    if (!image || !tmpl || height != kVeinImageHeight || width != kVeinImageWidth)
        return kInvalidParameter;

    ScratchImage half;
    if (!half.bytes) return kNotEnoughMemory;

    prepareTemplateHeader(tmpl);

    int grade = 0;
    std::int32_t result = gradeImageQuality(image, height, width, &grade);
    if (result != kSuccess) return result;
    setQualityGrade(tmpl, static_cast<std::uint8_t>(grade));

    int halfWidth = 0, halfHeight = 0;
    if (readTemplateHeader(tmpl).deviceCode == kEdgeGuidedDeviceCode) {
        result = enhanceVeinImageEdgeGuided(image, half.bytes, width, height, &halfWidth, &halfHeight);
    } else {
        result = enhanceVeinImage(image, half.bytes, width, height, &halfWidth, &halfHeight);
    }
    if (result != kSuccess) return result;

    ScratchImage turned;
    if (!turned.bytes) return kNotEnoughMemory;
    result = normaliseOrientation(half.bytes, turned.bytes, nullptr, halfWidth, halfHeight);
    if (result != kSuccess) return result;

    packTemplateImage(turned.bytes, templatePayload(tmpl));
    return kSuccess;
}

std::int32_t createVeinTemplateWithDescriptor(const std::uint8_t* image, std::int32_t height,
                                              std::int32_t width, void* tmpl,
                                              DescriptorSource compute) {
    std::int32_t result = createVeinTemplate(image, height, width, tmpl);
    if (result != kSuccess) return result;
    setDescriptorSize(tmpl, kDescriptorBytes);
    auto* descriptor = static_cast<std::uint8_t*>(tmpl) + kDescriptorOffset;
    result = compute(image, height, width, descriptor);
    if (result != kSuccess) std::memset(descriptor, 0, kDescriptorBytes);
    return result;
}

}  // namespace solmirra
