// Seeds of the vein matcher's fuzz target: pairs of templates made by the template step from
// the vein captures (genuine, impostor, self, with and without descriptors, raw payloads, the
// edge-guided device code), or from synthetic scanner images when the captures are absent.
//
//   vein_fuzz_seeds DATA_DIR OUT_DIR    writes OUT_DIR/vein_match_fuzz/*.bin
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pgm_image.h"
#include "vein_sdk/fixtures/scanner_images.h"
#include "vein_sdk/fuzz/vein_fuzz_input.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_template.h"

namespace {

using namespace solmirra;
using Bytes = std::vector<std::uint8_t>;

// A plain grid of means as the stored descriptor: similar fingers come out close, so both
// sides of the prefilter are reached.
std::int32_t gridMeans(const std::uint8_t* image, std::int32_t height, std::int32_t width, void* out) {
    // Each of the 8 x 8 cells gives one value. Columns and rows beyond 8 * bw and 8 * bh are left
    // out: a width of 100 gives cells 12 wide, covering 96 columns.
    float values[kDescriptorValues];
    const int bw = width / 8, bh = height / 8;
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
            std::uint32_t sum = 0;
            for (int y = gy * bh; y < (gy + 1) * bh; ++y)
                for (int x = gx * bw; x < (gx + 1) * bw; ++x) sum += image[y * width + x];
            // The cell mean scaled to 0 .. 1: a cell of all 255 gives 1.0.
            values[gy * 8 + gx] = static_cast<float>(sum) / static_cast<float>(bw * bh) / 255.0f;
        }
    }
    std::memcpy(out, values, sizeof values);
    return kSuccess;
}

// The buffer is always sized for a descriptor, so both variants fit. The header is prepared and
// the device code set before the template step runs. A failing step is only reported: its buffer
// is still returned and written as a seed.
Bytes makeTemplate(const Bytes& image, bool descriptor, std::uint8_t deviceCode = 0) {
    Bytes t(kTemplateWithDescriptorBytes, 0);
    prepareTemplateHeader(t.data());
    setDeviceCode(t.data(), deviceCode);
    const std::int32_t r = descriptor ? createVeinTemplateWithDescriptor(image.data(), kVeinImageHeight,
                                                                         kVeinImageWidth, t.data(), gridMeans)
                                      : createVeinTemplate(image.data(), kVeinImageHeight, kVeinImageWidth, t.data());
    if (r != kSuccess) std::fprintf(stderr, "vein_fuzz_seeds: template step gave %d\n", r);
    return t;
}

// The same template with its image stored raw (payload 20000).
Bytes rawTemplate(const Bytes& packed) {
    // Header copied, payload size set to the raw size and descriptor size to 0. contractBytes then
    // ends the template right after the 20000-byte payload.
    Bytes t(kPayloadOffset + kRawPayloadBytes, 0);
    std::memcpy(t.data(), packed.data(), kHeaderBytes);
    writeLe16(t.data(), kPayloadSizeOffset, kRawPayloadBytes);
    setDescriptorSize(t.data(), 0);
    unpackTemplateImage(templatePayload(packed.data()), templatePayload(t.data()));
    return t;
}

bool writeSeed(const std::filesystem::path& folder, int n, const Bytes& a, const Bytes& b) {
    char name[32];
    // Two-digit numbering: n = 7 gives seed-07.bin.
    std::snprintf(name, sizeof name, "seed-%02d.bin", n);
    std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
    if (f == nullptr) return false;
    // Each template as many bytes as its header lets the matcher read.
    const bool ok = std::fwrite(a.data(), 1, fuzz::contractBytes(a.data()), f) == fuzz::contractBytes(a.data()) &&
                    std::fwrite(b.data(), 1, fuzz::contractBytes(b.data()), f) == fuzz::contractBytes(b.data());
    // The file is closed even when a write failed; either failure makes the call return false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vein_fuzz_seeds DATA_DIR OUT_DIR\n");
        return 2;
    }
    // images[finger][capture]: 6 x 6 captures, or 6 x 4 synthetic images.
    std::vector<std::vector<Bytes>> images(6);
    bool real = true;
    // Loading stops at the first capture that is missing, unreadable or of another size. Every
    // finger then falls back to synthetic images, so real and synthetic are never mixed.
    for (int f = 0; f < 6 && real; ++f) {
        for (int c = 1; c <= 6; ++c) {
            char name[32];
            // For example, f = 0 and c = 1 give vein/1_01.pgm.
            std::snprintf(name, sizeof name, "vein/%d_%02d.pgm", f + 1, c);
            support::GreyFrame frame;
            if (!support::readPgm(std::string(argv[1]) + "/" + name, frame) || frame.width != kVeinImageWidth ||
                frame.height != kVeinImageHeight) {
                real = false;
                break;
            }
            images[f].push_back(frame.pixels);
        }
    }
    if (!real) {
        for (int f = 0; f < 6; ++f) {
            images[f].clear();
            // Seeds 40 * f + 3 * c differ for every finger and capture: finger 2, capture 1 gives
            // 83.
            for (int c = 0; c < 4; ++c) images[f].push_back(test_images::scannerFingerImage(40 * f + 3 * c));
        }
    }

    const std::filesystem::path folder = std::filesystem::path(argv[2]) / "vein_match_fuzz";
    std::filesystem::create_directories(folder);
    int n = 0;
    bool ok = true;
    for (int f = 0; f < 6; ++f) {
        // The impostor finger is the next one, wrapping: f = 5 pairs with finger 0.
        const int g = (f + 1) % 6;
        // Three seeds per finger: a genuine pair without descriptors, a genuine pair with them,
        // and an impostor pair whose first template has a descriptor only on even fingers.
        // Captures 0 to 3 exist in both the real and the synthetic sets.
        ok &= writeSeed(folder, n++, makeTemplate(images[f][0], false), makeTemplate(images[f][1], false));
        ok &= writeSeed(folder, n++, makeTemplate(images[f][2], true), makeTemplate(images[f][3], true));
        ok &= writeSeed(folder, n++, makeTemplate(images[f][0], f % 2 == 0), makeTemplate(images[g][0], true));
    }
    // Identical templates on both sides.
    const Bytes self = makeTemplate(images[0][0], false);
    ok &= writeSeed(folder, n++, self, self);
    // One side raw and one packed, then both raw.
    ok &= writeSeed(folder, n++, rawTemplate(self), makeTemplate(images[0][1], false));
    ok &= writeSeed(folder, n++, rawTemplate(makeTemplate(images[1][0], false)),
                    rawTemplate(makeTemplate(images[1][1], false)));
    // The edge-guided device code on both sides, then on one side only, the other keeping code 0.
    ok &= writeSeed(folder, n++, makeTemplate(images[2][0], false, kEdgeGuidedDeviceCode),
                    makeTemplate(images[2][1], false, kEdgeGuidedDeviceCode));
    ok &= writeSeed(folder, n++, makeTemplate(images[3][0], true, kEdgeGuidedDeviceCode),
                    makeTemplate(images[3][1], true));
    // ok collects with &=, so every seed is still attempted after a failed write.
    if (!ok) {
        std::fprintf(stderr, "vein_fuzz_seeds: cannot write %s\n", folder.string().c_str());
        return 1;
    }
    // n counts the seeds attempted: 18 per-finger seeds plus 5 more, 23 in all.
    std::printf("vein_fuzz_seeds: %d seeds from %s in %s\n", n, real ? "the vein captures" : "synthetic images",
                folder.string().c_str());
    return 0;
}
