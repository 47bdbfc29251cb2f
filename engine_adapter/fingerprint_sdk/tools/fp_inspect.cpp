// Writes the intermediate images of one extraction as PGM files for a person to look at:
// the stretched deviation image, the block map with the ridge orientations drawn as short
// lines, the binary ridge image, the skeleton, and the minutiae over the crop (colour PPM).
//
//   fp_inspect [--scanner] image.pgm out_prefix
//
// An FVC capture is inverted and framed as the SDK's scanner would deliver it; with
// --scanner the image is taken as a frame already (any size from 288 x 400).
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/binarize.h"
#include "engine_adapter/fingerprint_sdk/extraction/orientation_field.h"
#include "engine_adapter/fingerprint_sdk/extraction/preprocess.h"
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/fixtures/frame_crop.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/tools/minutiae_overlay.h"
#include "support/pgm_image.h"

namespace {

using namespace fpsdk;

// Copies the kCropWidth x kCropHeight region that starts kMargin rows and kMargin columns into a
// work image, one row at a time through WorkPosition. The border is dropped, so `image` must use
// the work-image layout.
std::vector<std::uint8_t> CropOf(const std::uint8_t* image) {
    std::vector<std::uint8_t> crop(static_cast<std::size_t>(kCropWidth) * kCropHeight);
    for (int y = 0; y < kCropHeight; ++y) {
        std::memcpy(crop.data() + y * kCropWidth, image + WorkPosition(kMargin + y, kMargin), kCropWidth);
    }
    return crop;
}

// Blocks at twice the size: background black, foreground grey, filled holes lighter, and a
// white line along the ridge orientation of every block that has one.
std::vector<std::uint8_t> DrawBlockMap(const std::int32_t* blockMap, const std::int32_t* counts,
                                       const FeatureRecord& record, int threshold) {
    constexpr int kScale = 2;
    constexpr int kSide = kBlockSize * kScale;
    const int width = kCropWidth * kScale;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * kCropHeight * kScale, 0);
    for (int by = 0; by < kBlocksY; ++by) {
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const int i = by * kBlocksX + bx;
            // A block whose map value is at or below the threshold is background (black). Above
            // it, the block is drawn at 130 when its count stays under the threshold and at 80
            // otherwise. For example, with a threshold of 5, a block with map value 9 and count 3
            // is drawn at 130.
            const std::uint8_t shade = blockMap[i] <= threshold ? 0 : counts[i] < threshold ? 130 : 80;
            for (int y = 0; y < kSide; ++y) {
                std::memset(out.data() + (by * kSide + y) * width + bx * kSide, shade, kSide);
            }
            const int o = record.orientation[i];
            // Values from kOrientationSteps upward mark a block without an orientation, which gets
            // no line.
            if (o >= kOrientationSteps) continue;
            // Each orientation step is 3 degrees, so o = 30 gives 90 degrees: cos is 0 and the
            // line is vertical.
            const double angle = o * 3.0 * std::numbers::pi / 180.0;
            // Quarter-pixel steps over t = -6.5..6.5 draw an unbroken line about 14 pixels long
            // through the block centre. Y is subtracted because rows grow downward, so angles run
            // counterclockwise on screen.
            for (double t = -6.5; t <= 6.5; t += 0.25) {
                const int x = bx * kSide + kSide / 2 + static_cast<int>(std::lround(t * std::cos(angle)));
                const int y = by * kSide + kSide / 2 - static_cast<int>(std::lround(t * std::sin(angle)));
                if (x >= 0 && x < width && y >= 0 && y < kCropHeight * kScale) out[y * width + x] = 255;
            }
        }
    }
    return out;
}

// Reports success on stdout and failure on stderr, and returns the outcome so the caller can fold
// it into the exit status.
bool Write(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
    if (!support::writePgm(path, pixels.data(), width, height)) {
        std::fprintf(stderr, "fp_inspect: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool scanner = false;
    int arg = 1;
    // Only the first argument is checked for the option.
    if (arg < argc && std::strcmp(argv[arg], "--scanner") == 0) {
        scanner = true;
        ++arg;
    }
    // Exactly two positional arguments are needed. A usage error exits with 2, and read or size
    // errors exit with 1.
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: fp_inspect [--scanner] image.pgm out_prefix\n");
        return 2;
    }
    const std::string input = argv[arg];
    const std::string prefix = argv[arg + 1];

    support::GreyFrame capture;
    if (!support::readPgm(input, capture)) {
        std::fprintf(stderr, "fp_inspect: cannot read %s\n", input.c_str());
        return 1;
    }
    std::vector<std::uint8_t> frame = capture.pixels;
    int width = capture.width, height = capture.height;
    // By default the capture is inverted and centred into a 320 x 480 frame, and the width and
    // height are switched to the frame's.
    if (!scanner) {
        frame = tools::FrameFromCapture(capture);
        width = tools::kFvcFrameWidth;
        height = tools::kFvcFrameHeight;
    } else if (width < kCropWidth || height < kCropHeight) {
        std::fprintf(stderr, "fp_inspect: a frame needs at least %d x %d pixels\n", kCropWidth, kCropHeight);
        return 1;
    }

    // Every stage below runs with profile 3 tuning.
    const ExtractionTuning& tuning = kExtractionTuningProfile3;
    auto area = std::make_unique<WorkArea>();
    const CropOrigin origin = tools::CropFrameIntoWorkArea(frame.data(), width, height, *area);
    std::vector<std::uint8_t> stretched(kWorkImageSize);
    FeatureRecord record;
    // The order matters. Preprocessing fills the stretched image and the work images, the
    // orientation field reads work image 3, and binarization runs last.
    PreprocessImage(*area, record, tuning, stretched.data());
    EstimateOrientationField(area->image[3], record, area->blockMap, tuning);
    // The block map and the counts are copied here, so the picture shows them as the orientation
    // stage left them, whatever later stages do to the area.
    std::vector<std::int32_t> blockMap(area->blockMap, area->blockMap + kBlockCount);
    std::vector<std::int32_t> counts(area->blockScratch, area->blockScratch + kBlockCount);
    BinarizeImage(*area, record, tuning);

    int foreground = 0, oriented = 0;
    for (int i = 0; i < kBlockCount; ++i) {
        // This counts the same blocks that the block map draws as non-black.
        foreground += blockMap[i] > tuning.ForegroundThreshold;
        oriented += record.orientation[i] < kOrientationSteps;
    }
    std::printf("crop origin %d, %d; foreground blocks %d; oriented blocks %d; orientation quality %d\n", origin.x,
                origin.y, foreground, oriented, record.quality);

    bool ok = Write(prefix + "_stretched.pgm", CropOf(stretched.data()), kCropWidth, kCropHeight);
    // Write is called before `&& ok`, so every file is still attempted after an earlier failure.
    ok = Write(prefix + "_blocks.pgm", DrawBlockMap(blockMap.data(), counts.data(), record, tuning.ForegroundThreshold),
               kCropWidth * 2, kCropHeight * 2) &&
         ok;
    // After BinarizeImage, work image 0 holds the binary ridge image.
    ok = Write(prefix + "_binary.pgm", CropOf(area->image[0]), kCropWidth, kCropHeight) && ok;

    // Skeleton and minutiae, with a new context's parameters (minimum minutiae count 4).
    MatcherContext* context = nullptr;
    // The context is only needed for the minutiae stages and is freed right after them. A failure
    // here exits after the first three files are already written.
    if (CreateMatcherContext(&context) != kSdkOk) {
        std::fprintf(stderr, "fp_inspect: cannot create a context\n");
        return 1;
    }
    const tools::MinutiaeStages stages = tools::RunMinutiaeStages(*area, record, *context, tuning);
    FreeMatcherContext(context);
    std::printf("minutiae: %d collected, %d after facing pairs, %d after crowding, %d exported; final quality %d\n",
                stages.listed, stages.afterFacingPairs, stages.afterCrowding, record.minutiaCount, record.quality);
    ok = Write(prefix + "_skeleton.pgm", CropOf(stages.skeleton.data()), kCropWidth, kCropHeight) && ok;
    const std::string overlay = prefix + "_minutiae.ppm";
    // The overlay gets the frame and the crop origin, so its grey background lines up with the
    // crop used for extraction.
    if (tools::WriteMinutiaeOverlay(overlay, frame.data(), width, origin.x, origin.y, stages.skeleton, record)) {
        std::printf("wrote %s\n", overlay.c_str());
    } else {
        std::fprintf(stderr, "fp_inspect: cannot write %s\n", overlay.c_str());
        ok = false;
    }
    // The exit code is 0 only when all five files were written.
    return ok ? 0 : 1;
}
