/*
 * Checks view records and loads a candidate template into a matcher context. LoadCandidateTemplate
 * checks the descriptor, the length field and the view count the kind requires, then copies the
 * views into the context and runs ValidateView on each copy.
 */
#include "engine_adapter/fingerprint_sdk/view_template.h"

#include <array>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {
namespace {

// Cells hold an orientation 0..59 or the empty value; anything between would index the grid
// cost table outside its range. 1 marks the values an inner cell may hold.
constexpr std::array<std::uint8_t, 256> kInnerCellOk = [] {
    // A lookup table: entries 0..59 and kEmptyCell hold 1, and every other byte value holds 0.
    std::array<std::uint8_t, 256> ok{};
    for (int v = 0; v <= 59; ++v) ok[v] = 1;
    ok[kEmptyCell] = 1;
    return ok;
}();

}  // namespace

int ValidateView(const std::uint8_t* view, const MatcherContext* /*context*/) {
    if (ViewGridWidth(view) != kViewGridWidth || ViewGridHeight(view) != kViewGridHeight) return 1;
    const int count = ViewMinutiaCount(view);
    // A view needs 1 to 70 minutiae, so an empty view is rejected.
    if (count < 1 || count > kViewMaxMinutiae) return 1;

    // Accumulated without early exits: every check has to pass, so only the answer matters.
    const std::uint8_t* grid = ViewGrid(view);
    // `bad` gathers nonzero bits from each check. XOR with kEmptyCell is zero only when a cell is
    // exactly empty.
    unsigned bad = 0;
    for (int c = 0; c < kViewGridWidth; ++c) {
        bad |= grid[c] ^ kEmptyCell;
        bad |= grid[(kViewGridHeight - 1) * kViewGridWidth + c] ^ kEmptyCell;
    }
    for (int r = 1; r < kViewGridHeight - 1; ++r) {
        const std::uint8_t* row = grid + r * kViewGridWidth;
        bad |= row[0] ^ kEmptyCell;
        bad |= row[kViewGridWidth - 1] ^ kEmptyCell;
        // A table value of 0 XOR 1 gives 1, marking an inner cell value outside the allowed set.
        for (int c = 1; c < kViewGridWidth - 1; ++c) bad |= kInnerCellOk[row[c]] ^ 1u;
    }
    for (int i = 0; i < count; ++i) {
        // Subtracting 8 in uint8 wraps values below 8 to 248 or more, so a single comparison
        // checks both bounds. For example, x = 5 becomes 253 (bad), x = 139 becomes 131 (ok) and x
        // = 140 becomes 132 (bad).
        bad |= static_cast<std::uint8_t>(ViewMinutiaX(view, i) - 8) > 131 ? 1u : 0u;  // 8..139
        bad |= static_cast<std::uint8_t>(ViewMinutiaY(view, i) - 8) > 187 ? 1u : 0u;  // 8..195
        // Directions must lie in 0..24.
        bad |= ViewMinutiaDirection(view, i) > 24 ? 1u : 0u;
    }
    return bad != 0 ? 1 : 0;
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

    // The division rounds down, so a partial record at the end is ignored. For example, length 669
    // gives n = 1, and length 1000 also gives n = 1, with 331 bytes unused.
    const std::uint32_t n = (length - kTemplateHeaderBytes) / kViewRecordBytes;
    std::uint32_t pairLoaded;
    // A single template needs exactly one view, an enrollment 1 to maxViews views, and a pair
    // exactly two. Only a pair sets pairLoaded.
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
    // An unknown kind returns before the context is touched.
    default:
        return kSdkWrongKind;
    }
    context->pairLoaded = pairLoaded;

    // The views are copied and counted in the context before they are checked, and the check then
    // runs on those copies.
    std::memcpy(context->candidateViews, TemplateView(t, 0), n * kViewRecordBytes);
    context->candidateViewCount = n;
    for (std::uint32_t k = 0; k < n; ++k) {
        // The first view that fails validation ends the load with kSdkBadArgument.
        if (ValidateView(context->candidateViews + k * kViewRecordBytes, context) != 0) {
            return kSdkBadArgument;
        }
    }
    return kSdkOk;
}

}  // namespace fpsdk
