#include "engine_adapter/fingerprint_sdk/view_template.h"

#include <cstring>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {
namespace {

// Cells hold an orientation 0..59 or the empty value; anything between would index the grid
// cost table outside its range.
bool IsGridValue(std::uint8_t cell) { return cell <= 59 || cell == kEmptyCell; }

}  // namespace

int ValidateView(const std::uint8_t* view, const MatcherContext* /*context*/) {
    if (ViewGridWidth(view) != kViewGridWidth || ViewGridHeight(view) != kViewGridHeight) return 1;
    const int count = ViewMinutiaCount(view);
    if (count < 1 || count > kViewMaxMinutiae) return 1;
    for (int r = 0; r < kViewGridHeight; ++r) {
        const bool borderRow = r == 0 || r == kViewGridHeight - 1;
        for (int c = 0; c < kViewGridWidth; ++c) {
            const std::uint8_t cell = ViewGridCell(view, r, c);
            if (!IsGridValue(cell)) return 1;
            if ((borderRow || c == 0 || c == kViewGridWidth - 1) && cell != kEmptyCell) return 1;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int x = ViewMinutiaX(view, i);
        const int y = ViewMinutiaY(view, i);
        const int d = ViewMinutiaDirection(view, i);
        if (x < 8 || x > 139 || y < 8 || y > 195 || d > 24) return 1;
    }
    return 0;
}

SdkResult LoadCandidateTemplate(MatcherContext* context, const TemplateDescriptor* descriptor) {
    if (!context || !descriptor) return kSdkBadArgument;
    const std::uint8_t* t = descriptor->data;
    const std::uint32_t size = descriptor->size;
    if (!t) return kSdkBadArgument;
    // The template's own length is only believed within the buffer the caller offers.
    if (size < kTemplateHeaderBytes) return kSdkBadArgument;
    const std::uint32_t length = TemplateLength(t);
    if (length < kTemplateHeaderBytes || length > size) return kSdkBadArgument;

    const std::uint32_t n = (length - kTemplateHeaderBytes) / kViewRecordBytes;
    std::uint32_t pairLoaded;
    switch (TemplateKind(t)) {
        case kTemplateKindSingle:
            if (n != 1) return kSdkBadArgument;
            pairLoaded = 0;
            break;
        case kTemplateKindEnrollment:
            if (n < 1 || n > context->maxViews) return kSdkBadArgument;
            pairLoaded = 0;
            break;
        case kTemplateKindPair:
            if (n != 2) return kSdkBadArgument;
            pairLoaded = 1;
            break;
        default:
            return kSdkWrongKind;
    }
    context->pairLoaded = pairLoaded;

    std::memcpy(context->candidateViews, TemplateView(t, 0), n * kViewRecordBytes);
    context->candidateViewCount = n;
    for (std::uint32_t k = 0; k < n; ++k) {
        if (ValidateView(context->candidateViews + k * kViewRecordBytes, context) != 0) {
            return kSdkBadArgument;
        }
    }
    return kSdkOk;
}

}  // namespace fpsdk
