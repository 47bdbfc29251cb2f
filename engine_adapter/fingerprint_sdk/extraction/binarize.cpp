#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"

#include <cstring>
#include <initializer_list>

#include "engine_adapter/fingerprint_sdk/extraction/image_ops.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kBlackMark = 1;     // a filled 0 pixel
constexpr std::uint8_t kWhiteMark = 254;   // a filled 255 pixel
constexpr std::uint8_t kMarginMark = 127;  // never 0 or 255: fills stop at the margin
constexpr int kStackLimit = 31574;         // deeper than this, a fill pushes no neighbours
constexpr int kRecordedPixels = 80;
constexpr int kLocalMeanWindow = 9;

static_assert(kStackLimit + 5 <= kWorkImageInt32s, "a fill stack must fit its work image");

// Eight 16-bit lanes: one block width of directional sums.
using Lanes = std::uint16_t __attribute__((vector_size(16)));

inline Lanes Widen(const std::uint8_t* p) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, p, 8);
    return Lanes{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]};
}

const std::int32_t kRingKernel[9] = {1, 1, 1, 1, 0, 1, 1, 1, 1};

// Fills the 4-connected component of `colour` at `start`, marking it `mark`; the component
// is flipped to `flipped` when it has fewer than `limit` pixels. The start goes on the stack
// unmarked, so its own pop pushes it again ahead of its neighbours: the stack runs one entry
// deeper than the pixels alone would make it, and the depth limit is met that much sooner.
void FillComponent(std::uint8_t* image, std::int32_t* stack, int start, std::uint8_t colour, std::uint8_t mark,
                   std::uint8_t flipped, int limit) {
    int recorded[kRecordedPixels];
    int count = 0;
    int depth = 0;
    stack[depth++] = start;
    while (depth > 0) {
        const int p = stack[--depth];
        if (depth > kStackLimit) continue;
        for (const int step : {0, kWest, kEast, kNorth, kSouth}) {
            const int q = p + step;
            if (image[q] == colour) {
                image[q] = mark;
                stack[depth++] = q;
                if (count < kRecordedPixels) recorded[count] = q;
                ++count;
            }
        }
    }
    if (count < limit) {
        const int n = count < kRecordedPixels ? count : kRecordedPixels;
        for (int i = 0; i < n; ++i) image[recorded[i]] = flipped;
    }
}

}  // namespace

void DirectionalMean(const std::uint8_t* source, std::uint8_t* destination, const std::uint8_t* orientationMap) {
    for (int y = 0; y < kCropHeight; ++y) {
        const int base = WorkPosition(kMargin + y, kMargin);
        const std::uint8_t* blocks = orientationMap + (y / kBlockSize) * kBlocksX;
        std::uint8_t* out = destination + base;
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const int x0 = bx * kBlockSize;
            const int o = blocks[bx];
            if (o >= kOrientationSteps) {
                std::memset(out + x0, 0, kBlockSize);
                continue;
            }
            int offsets[5];
            for (int s = 0; s < 5; ++s) offsets[s] = kRidgeSteps[o][s].dy * kWorkWidth + kRidgeSteps[o][s].dx;
            // Eleven samples sum to at most 2805: eight 16-bit lanes, and (sum * 5957) >> 16 is
            // the high half of a 16-bit product.
            const std::uint8_t* in = source + base + x0;
            Lanes sum = Widen(in);
            for (int s = 0; s < 5; ++s) sum += Widen(in + offsets[s]) + Widen(in - offsets[s]);
            for (int x = 0; x < kBlockSize; ++x) {
                out[x0 + x] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(sum[x]) * 5957u) >> 16);
            }
        }
    }
}

void ThresholdAgainstMean(std::uint8_t* image, const std::uint8_t* mean) {
    for (int y = 0; y < kCropHeight; ++y) {
        const int base = WorkPosition(kMargin + y, kMargin);
        for (int x = 0; x < kCropWidth; ++x) {
            image[base + x] = mean[base + x] < image[base + x] ? kWhite : kBlack;
        }
    }
}

void RemoveSmallComponents(std::uint8_t* image, std::uint8_t* stack, int blackLimit, int whiteLimit) {
    std::int32_t* positions = AsInt32(stack);
    const int first = WorkPosition(kMargin, kMargin);
    const int last = WorkPosition(kMargin + kCropHeight - 1, kMargin + kCropWidth - 1);
    for (int p = first; p <= last; ++p) {
        if (image[p] == kBlack) {
            FillComponent(image, positions, p, kBlack, kBlackMark, kWhiteMark, blackLimit);
        } else if (image[p] == kWhite) {
            FillComponent(image, positions, p, kWhite, kWhiteMark, kBlackMark, whiteLimit);
        }
    }
}

void BinarizeImage(WorkArea& area, const FeatureRecord& record) { BinarizeImage(area, record, gExtractionTuning); }

void BinarizeImage(WorkArea& area, const FeatureRecord& record, const ExtractionTuning& tuning) {
    std::uint8_t* image = area.image[0];
    std::uint8_t* scratch = area.image[1];

    DirectionalMean(image, scratch, record.orientation);
    DirectionalMean(scratch, image, record.orientation);

    std::memcpy(scratch, image, kWorkImageSize);
    if (tuning.SmoothKernelSize == 3) {
        ConvolveImage(scratch, image, kWorkWidth, kWorkHeight, kRingKernel, 3, 9);
    } else {
        BoxMean(scratch, image, 3);
    }
    BoxMean(image, scratch, kLocalMeanWindow);
    ThresholdAgainstMean(image, scratch);

    FillBorder(image, kMargin, kMargin, kMargin, kMargin, kMarginMark);
    const int limit = tuning.MinComponentPixels;
    RemoveSmallComponents(image, scratch, limit, limit);

    for (int p = 0; p < kWorkImageSize; ++p) image[p] = image[p] > 126 ? kWhite : kBlack;
    FillBorder(image, kMargin, kMargin, kMargin, kMargin, 0);
}

}  // namespace fpsdk
