// vein_inspect IMAGE OUTDIR: writes the finger mask, the enhanced half image and the upright
// half image of one vein capture as PGM files, so that a person can see what the pipeline does.
// OUTDIR is created when missing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "vein_sdk/enhancement_pipelines.h"
#include "vein_sdk/finger_mask.h"
#include "vein_sdk/orientation.h"
#include "vein_sdk/quality_grade.h"

namespace {

// Takes the file name after the last slash or backslash and cuts it at its last dot, so
// "caps/f1.v2.pgm" gives "f1.v2" and a name without a dot stays whole; dots in folder names never
// count.
std::string stemOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool write(const std::string& path, const std::vector<std::uint8_t>& px, int w, int h) {
    if (support::writePgm(path, px.data(), w, h)) return true;
    std::fprintf(stderr, "vein_inspect: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

// Exit status 2 means a usage error and 1 means a read, size, folder, pipeline or write failure.
// The image is checked before the output folder is made, so a rejected image creates nothing.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vein_inspect IMAGE OUTDIR\n");
        return 2;
    }
    support::GreyFrame frame;
    if (!support::readPgm(argv[1], frame)) {
        std::fprintf(stderr, "vein_inspect: cannot read %s as binary PGM\n", argv[1]);
        return 1;
    }
    const int w = frame.width, h = frame.height;
    if (w < solmirra::kMinPipelineSide || h < solmirra::kMinPipelineSide) {
        std::fprintf(stderr, "vein_inspect: %d x %d is too small for the pipeline\n", w, h);
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    if (ec) {
        std::fprintf(stderr, "vein_inspect: cannot create the folder %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    const std::string base = std::string(argv[2]) + "/" + stemOf(argv[1]);

    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h);
    // The enhanced and upright buffers hold half the width by half the height, rounded down. The
    // sizes written out are the hw and hh that the enhancement reports.
    std::vector<std::uint8_t> half(static_cast<std::size_t>(w / 2) * (h / 2));
    std::vector<std::uint8_t> upright(half.size());
    int hw = 0, hh = 0, grade = 0;
    double angle = 0;
    // The three steps run in order and stop at the first non-zero result. Orientation works on the
    // enhanced half image, not on the frame, and every failure is reported as out of memory.
    if (solmirra::buildFingerMask(frame.pixels.data(), mask.data(), w, h) != 0 ||
        solmirra::enhanceVeinImage(frame.pixels.data(), half.data(), w, h, &hw, &hh) != 0 ||
        solmirra::normaliseOrientation(half.data(), upright.data(), &angle, hw, hh) != 0) {
        std::fprintf(stderr, "vein_inspect: out of memory\n");
        return 1;
    }
    // Grading runs only for frames at least kMinGradeHeight high. Shorter frames get 87 without a
    // call, and any non-zero result prints the grade as n/a.
    const std::int32_t graded =
        h >= solmirra::kMinGradeHeight ? solmirra::gradeImageQuality(frame.pixels.data(), h, w, &grade) : 87;
    if (!write(base + "_mask.pgm", mask, w, h) || !write(base + "_enhanced.pgm", half, hw, hh) ||
        !write(base + "_upright.pgm", upright, hw, hh))
        return 1;
    std::printf("%s: %d x %d, centre brightness %d, grade %s, angle %.4f rad\n", argv[1], w, h,
                solmirra::centreBrightness(frame.pixels.data(), w, h),
                graded == 0 ? std::to_string(grade).c_str() : "n/a", angle);
    return 0;
}
