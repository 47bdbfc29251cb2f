/*
 * Turns one scanner frame into a single-view template. ExtractView checks the arguments and
 * buffers. ExtractViewRecord then crops the frame around its brightness centroid into the
 * context's work area and runs pre-processing, the orientation field, binarisation and
 * DetectMinutiae, stopping early when quality falls below the minimum. DetectMinutiae thins the
 * ridge image, then traces, filters and encodes the minutiae, reusing work images 1 to 3 as
 * candidate, path and list storage. The work area and the candidate-view buffer belong to the
 * context, so successive calls on one context share them.
 */
#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"

#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"
#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"
#include "engine_adapter/fingerprint_sdk/extraction/minutiae_detection.h"
#include "engine_adapter/fingerprint_sdk/extraction/minutiae_filtering.h"
#include "engine_adapter/fingerprint_sdk/extraction/minutiae_observer.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"
#include "engine_adapter/fingerprint_sdk/extraction/thinning.h"
#include "engine_adapter/fingerprint_sdk/extraction/view_encoding.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {

namespace {

constexpr int kDefaultFrameWidth = 320;
constexpr int kDefaultFrameHeight = 480;
// These are the two fixed arguments passed to the quality-class callback after the frame size.
constexpr int kQualityClassDepth = 8;
constexpr int kQualityClassPpi = 500;
// Classes run from 1 to 5. Class 5 is used whenever the callback is absent, returns non-zero or
// gives a class outside 1..5.
constexpr int kWorstQualityClass = 5;

}  // namespace

// A context whose frame size is zero reads 320 x 480 frames.
int ExtractionFrameWidth(const MatcherContext& context) {
    return context.frameWidth ? static_cast<int>(context.frameWidth) : kDefaultFrameWidth;
}

int ExtractionFrameHeight(const MatcherContext& context) {
    return context.frameHeight ? static_cast<int>(context.frameHeight) : kDefaultFrameHeight;
}

CropOrigin ChooseCropOrigin(const std::uint8_t* frame, int width, int height) {
    // Computes the brightness-weighted centroid of the frame: s sums the pixels, while sx and sy
    // sum their column and row moments.
    std::uint64_t s = 0, sx = 0, sy = 0;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* p = frame + static_cast<std::size_t>(row) * width;
        std::uint32_t rowSum = 0, rowMoment = 0;
        for (int column = 0; column < width; ++column) {
            rowSum += p[column];
            rowMoment += static_cast<std::uint32_t>(column) * p[column];
        }
        s += rowSum;
        sx += rowMoment;
        sy += static_cast<std::uint64_t>(row) * rowSum;
    }
    // An all-zero frame has no centroid, so the crop stays centred on the frame centre.
    int cx = width / 2, cy = height / 2;
    if (s != 0) {
        cx = static_cast<int>(static_cast<double>(sx) / static_cast<double>(s));
        cy = static_cast<int>(static_cast<double>(sy) / static_cast<double>(s));
    }
    // Centres the crop on the centroid, then pushes it inside the frame. A centre within half a
    // crop of the top or left puts that edge at 0, and one within half a crop of the bottom or
    // right makes the crop flush with that edge.
    CropOrigin o{cx - kCropWidth / 2, cy - kCropHeight / 2};
    if (o.y < 0)
        o.y = 0;
    else if (cy + kCropHeight / 2 > height)
        o.y = height - kCropHeight;
    if (o.x < 0)
        o.x = 0;
    else if (cx + kCropWidth / 2 > width)
        o.x = width - kCropWidth;
    return o;
}

void DetectMinutiae(WorkArea& area, FeatureRecord& record, std::uint8_t* view, const MatcherContext& context,
                    const ExtractionTuning& tuning, MinutiaeObserver* observer) {
    // Work image 0 holds the binary ridge image on entry and the skeleton after thinning.
    std::uint8_t* image = area.image[0];
    ThinImage(image, area.image[3]);

    // Candidate lists live in work image 1, and traced paths live in work image 2 as 32-bit
    // positions.
    CandidateLists& candidates = *AsCandidateLists(area.image[1]);
    FindCandidates(image, candidates);
    ClearBifurcationCandidates(image, candidates);
    std::int32_t* paths = AsInt32(area.image[2]);
    TraceEndingPaths(image, candidates, paths);
    RestoreLongPaths(image, candidates, paths);
    // When an observer is given, it sees the skeleton and then the list after each filter. Without
    // one, the steps run the same.
    if (observer) observer->OnSkeleton(image);

    // The minutia list takes over work image 2, so it is built only after path tracing and
    // restoring have finished with the paths.
    MinutiaList& list = *AsMinutiaList(area.image[2]);
    CollectMinutiae(image, candidates, list, tuning);
    if (observer) observer->OnMinutiae(MinutiaeStep::kCollected, list);
    RemoveFacingPairs(list, tuning);
    if (observer) observer->OnMinutiae(MinutiaeStep::kFacingPairsRemoved, list);
    RemoveCrowdedMinutiae(list, tuning);
    if (observer) observer->OnMinutiae(MinutiaeStep::kCrowdingRemoved, list);
    // The record receives the filtered minutiae and has its quality adjusted for the context, and
    // is then encoded into view.
    ExportMinutiae(record, list, tuning);
    AdjustQuality(record, context);
    EncodeViewRecord(record, view);
}

void DetectMinutiae(WorkArea& area, FeatureRecord& record, std::uint8_t* view, const MatcherContext& context) {
    DetectMinutiae(area, record, view, context, gExtractionTuning);
}

// Returns 1 with view filled, else 0. frame must hold width x height bytes at the context's frame
// size; only ExtractView checks the length.
int ExtractViewRecord(MatcherContext* context, std::uint32_t minimum, const std::uint8_t* frame, std::uint8_t* view,
                      QualityClassFunction qualityClass) {
    if (!context || !frame || !view || !context->workArea) return 0;
    const int width = ExtractionFrameWidth(*context);
    const int height = ExtractionFrameHeight(*context);
    // The crop needs a frame at least as large as itself.
    if (width < kCropWidth || height < kCropHeight) return 0;

    int cls = kWorstQualityClass;
    // The callback's class is kept only when the callback returns 0 and the class lies in 1..5.
    if (!qualityClass || qualityClass(frame, width, height, kQualityClassDepth, kQualityClassPpi, &cls) != 0 ||
        cls < 1 || cls > kWorstQualityClass)
        cls = kWorstQualityClass;

    WorkArea& area = *AsWorkArea(context->workArea);
    const CropOrigin origin = ChooseCropOrigin(frame, width, height);
    // Copies the crop row by row into work image 0 inside its margin, then zeroes the margin.
    for (int row = 0; row < kCropHeight; ++row)
        std::memcpy(area.image[0] + WorkPosition(row + kMargin, kMargin),
                    frame + static_cast<std::size_t>(origin.y + row) * width + origin.x, kCropWidth);
    FillBorder(area.image[0], kMargin, kMargin, kMargin, kMargin, 0);

    // The process-wide set, read as it stands (a profile switch elsewhere shows through).
    const ExtractionTuning& tuning = gExtractionTuning;
    FeatureRecord record;
    PreprocessImage(area, record, tuning);
    EstimateOrientationField(area.image[3], record, area.blockMap, tuning);
    // A record quality below the minimum ends the extraction before binarisation and minutiae.
    if (record.quality < minimum) return 0;

    BinarizeImage(area, record, tuning);
    DetectMinutiae(area, record, view, *context, tuning);
    // The encoded quality is checked against the same minimum. Its byte is then replaced by the
    // class in the high four bits, so class 5 gives 0x50.
    if (view[kViewQualityOffset] < minimum) return 0;

    view[kViewQualityOffset] = static_cast<std::uint8_t>(cls << 4);
    // Writes the context's profile number into the view as two little-endian bytes.
    WriteU16LE(view + kViewProfileOffset, static_cast<std::uint16_t>(context->profileNumber));
    return 1;
}

SdkResult ExtractView(MatcherContext* context, const std::uint8_t* frame, std::size_t frameLength,
                      TemplateDescriptor* descriptor) {
    // Every check here returns kSdkBadArgument before anything is written.
    if (!context || !frame || !descriptor) return kSdkBadArgument;
    std::uint8_t* const t = descriptor->data;
    if (!t) return kSdkBadArgument;
    const int width = ExtractionFrameWidth(*context);
    const int height = ExtractionFrameHeight(*context);
    if (width < kCropWidth || height < kCropHeight) return kSdkBadArgument;
    if (frameLength < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return kSdkBadArgument;
    // The template buffer must hold at least one view.
    if (descriptor->size < TemplateBytes(1)) return kSdkBadArgument;
    if (!context->candidateViews) return kSdkBadArgument;

    // The kind is set and view 0 zeroed before extraction. After kSdkNoView, the buffer therefore
    // holds a single-kind template with an empty view, while its length field and the descriptor
    // size stay unchanged.
    SetTemplateKind(t, kTemplateKindSingle);
    std::memset(TemplateView(t, 0), 0, kViewRecordBytes);
    // Extraction writes into the context's candidate-view buffer, which is copied into the
    // template only on success.
    std::uint8_t* work = context->candidateViews;
    std::memset(work, 0, kViewRecordBytes);

    if (!ExtractViewRecord(context, kMinimumViewQuality, frame, work)) return kSdkNoView;

    std::memcpy(TemplateView(t, 0), work, kViewRecordBytes);
    // On success, the length field and the descriptor size both become the size of a one-view
    // template.
    SetTemplateLength(t, static_cast<std::uint16_t>(TemplateBytes(1)));
    descriptor->size = static_cast<std::uint32_t>(TemplateBytes(1));
    return kSdkOk;
}

}  // namespace fpsdk
