/*
 * Implements the three matching entry points on top of the template record and the scorer. Each
 * checks its pointers first. It then either compares the two images directly or runs the
 * descriptor prefilter, which calls the full comparison only when the descriptors are close and
 * otherwise reports score 0 with success.
 */
#include "vein_sdk/vein_matcher.h"

#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {

namespace {

// The template's image in the matcher's form; false for a header the matcher does not accept.
bool loadTemplateImage(const void* tmpl, MatchImage& out) {
    const TemplateHeader h = readTemplateHeader(tmpl);
    if (h.magic != kTemplateMagic || h.headerSize != kHeaderBytes) return false;
    // Raw payloads are converted as they are and packed payloads are unpacked; any other payload
    // size is refused.
    if (h.payloadSize == kRawPayloadBytes)
        toMatchImage(templatePayload(tmpl), out);
    else if (h.payloadSize == kPackedPayloadBytes)
        unpackToMatchImage(templatePayload(tmpl), out);
    else
        return false;
    return true;
}

std::int32_t prefilteredCompare(const void* a, const void* b, const float* descA, const float* descB, float* score) {
    if (descriptorsClose(descriptorDistance(descA, descB))) return compareVeinTemplates(a, b, score);
    *score = 0.0f;
    return kSuccess;
}

}  // namespace

std::int32_t compareVeinTemplates(const void* a, const void* b, float* score) {
    // The score is zeroed before any check, so every failure that has a score pointer leaves 0
    // behind.
    if (score != nullptr) *score = 0.0f;
    if (a == nullptr || b == nullptr || score == nullptr) return kInvalidParameter;

    MatchImage imgA, imgB;
    if (!loadTemplateImage(a, imgA)) return kInvalidParameter;
    if (!loadTemplateImage(b, imgB)) return kInvalidParameter;
    *score = scoreMatchImages(imgA, imgB, readTemplateHeader(a).deviceCode, readTemplateHeader(b).deviceCode);
    return kSuccess;
}

std::int32_t fastMatchTemplates(const void* a, const void* b, const float* descA, const float* descB, float* score) {
    if (score != nullptr) *score = 0.0f;
    if (a == nullptr || b == nullptr || descA == nullptr || descB == nullptr || score == nullptr)
        return kInvalidParameter;
    return prefilteredCompare(a, b, descA, descB, score);
}

std::int32_t matchTemplatesEx(const void* a, const void* b, float* score) {
    if (a == nullptr || b == nullptr || score == nullptr) {
        if (score != nullptr) *score = 0.0f;
        return kInvalidParameter;
    }
    // This check sets no score, so the caller's old value survives a magic failure.
    if (!hasTemplateMagic(b) || !hasTemplateMagic(a)) return kBadMagic;
    // The stored descriptors are used only when both records say 256 descriptor bytes. If either
    // lacks them, the full comparison runs without the prefilter.
    if (readTemplateHeader(a).descriptorSize == kDescriptorBytes &&
        readTemplateHeader(b).descriptorSize == kDescriptorBytes) {
        float descA[kDescriptorValues];
        float descB[kDescriptorValues];
        readTemplateDescriptor(a, descA);
        readTemplateDescriptor(b, descB);
        return prefilteredCompare(a, b, descA, descB, score);
    }
    return compareVeinTemplates(a, b, score);
}

}  // namespace solmirra
