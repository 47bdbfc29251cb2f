/*
 * Builds synthetic finger images and template records for tests from integers alone, so the output
 * repeats exactly. fingerCanvas draws one finger on a canvas that is kMargin larger than the image
 * on every side, and the finger number alone decides it. fingerImage cuts an image-sized window
 * from that canvas at the capture's offset and adds noise from its own seed. makeTemplate wraps an
 * image in a template header. packedImage runs an image through packing and unpacking.
 */
#include "vein_sdk/tests/synthetic_vein_templates.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "vein_sdk/template_packing.h"
#include "vein_sdk/vein_template.h"

namespace solmirra::synthetic {

namespace {

// The margin lets a capture shift by up to 40 rows or columns before its reads reach the clamped
// edge of the canvas.
constexpr int kMargin = 40;
constexpr int kCanvasW = kImageWidth + 2 * kMargin;
constexpr int kCanvasH = kImageHeight + 2 * kMargin;

// mt19937's raw output is fixed by the standard; its distributions are not.
int uniform(std::mt19937& rng, int lo, int hi) {
    // Takes the raw output modulo the size of the range. For uniform(rng, -1, 1) that is rng() % 3
    // minus 1, giving -1, 0 or 1.
    return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

std::vector<std::uint8_t> fingerCanvas(std::uint32_t finger) {
    // Seeding from the finger number alone gives every capture of one finger the same edges and
    // veins.
    std::mt19937 rng(finger * 7919u + 17u);
    std::vector<int> left(kCanvasH), right(kCanvasH);
    int l = kMargin + uniform(rng, 8, 22);
    int r = kMargin + uniform(rng, 78, 92);
    for (int y = 0; y < kCanvasH; ++y) {
        if (y % 6 == 0) {
            // Each edge moves by at most one column every six rows. The left edge stays within
            // kMargin+4..30 and the right within kMargin+70..96, so the band never closes.
            l = std::clamp(l + uniform(rng, -1, 1), kMargin + 4, kMargin + 30);
            r = std::clamp(r + uniform(rng, -1, 1), kMargin + 70, kMargin + 96);
        }
        left[y] = l;
        right[y] = r;
    }
    std::vector<int> level(std::size_t(kCanvasW) * kCanvasH, 0);
    for (int y = 0; y < kCanvasH; ++y) {
        const int half = (right[y] - left[y]) / 2;
        const int mid = (right[y] + left[y]) / 2;
        for (int x = left[y]; x <= right[y]; ++x) {
            const int d = x - mid;
            // Brightness follows a parabola across the band: 210 at the middle, falling to 120 at
            // the edges. With left 50 and right 130, half is 40 and mid is 90, so x = 50 gives 210
            // - 1600*90/1600 = 120. Outside the band the level stays 0, which is the background.
            level[std::size_t(y) * kCanvasW + x] = 210 - (d * d * 90) / (half * half);
        }
    }
    const int veins = uniform(rng, 4, 7);
    for (int v = 0; v < veins; ++v) {
        int x = kMargin + uniform(rng, 20, 80);
        int drift = uniform(rng, -1, 1);
        for (int y = 0; y < kCanvasH; ++y) {
            // Drift stays in -1..1 and x moves by it only on every third row, so a vein slopes by
            // at most one column per three rows.
            if (y % 5 == 0) drift = std::clamp(drift + uniform(rng, -1, 1), -1, 1);
            if (y % 3 == 0) x = std::clamp(x + drift, kMargin + 5, kMargin + 95);
            for (int o = -3; o <= 3; ++o) {
                int& s = level[std::size_t(y) * kCanvasW + x + o];
                // Darkens a stroke seven columns wide by 80, 58, 36 and 14 from the centre
                // outward, with a floor of 40. Only pixels already inside the band are changed, so
                // the background stays 0.
                if (s > 0) s = std::max(40, s - (80 - 22 * std::abs(o)));
            }
        }
    }
    std::vector<std::uint8_t> out(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) out[i] = static_cast<std::uint8_t>(level[i]);
    return out;
}

}  // namespace

std::vector<std::uint8_t> fingerImage(const Capture& capture) {
    const std::vector<std::uint8_t> canvas = fingerCanvas(capture.finger);
    std::mt19937 rng(capture.noiseSeed * 104729u + 3u);
    std::vector<std::uint8_t> image(kImageBytes);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            // A positive dx or dy moves the finger right or down in the image. For offsets beyond
            // the margin, clamping repeats the edge row or column of the canvas.
            const int cy = std::clamp(y + kMargin - capture.dy, 0, kCanvasH - 1);
            const int cx = std::clamp(x + kMargin - capture.dx, 0, kCanvasW - 1);
            int s = canvas[std::size_t(cy) * kCanvasW + cx];
            // Noise is drawn for every pixel, background included, so each position gets the same
            // draw from a given seed whatever the finger's shape.
            const int n = capture.noise > 0 ? uniform(rng, -capture.noise, capture.noise) : 0;
            // Finger pixels are held at 24 or above, so noise can never turn them into background
            // 0.
            if (s > 0) s = std::clamp(s + n, 24, 255);
            image[std::size_t(y) * kImageWidth + x] = static_cast<std::uint8_t>(s);
        }
    }
    return image;
}

std::vector<std::uint8_t> makeTemplate(const std::vector<std::uint8_t>& image,
                                       std::uint8_t deviceCode, bool packed) {
    // A raw record is sized to its header plus the 20000-byte payload; a packed record takes the
    // full kTemplateBytes.
    std::vector<std::uint8_t> t(packed ? kTemplateBytes : kPayloadOffset + kRawPayloadBytes, 0);
    writeLe32(t.data(), kMagicOffset, kTemplateMagic);
    writeLe16(t.data(), kHeaderSizeOffset, kHeaderBytes);
    writeLe16(t.data(), kPayloadSizeOffset, packed ? kPackedPayloadBytes : kRawPayloadBytes);
    // The grade is always set to 1 and is not computed from the image.
    setQualityGrade(t.data(), 1);
    setDeviceCode(t.data(), deviceCode);
    if (packed)
        packTemplateImage(image.data(), templatePayload(t.data()));
    else
        std::memcpy(templatePayload(t.data()), image.data(), kImageBytes);
    return t;
}

std::vector<std::uint8_t> packedImage(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> payload(kPackedPayloadBytes);
    std::vector<std::uint8_t> out(kImageBytes);
    // The result is the image after each row pair has been averaged and cut to five bits.
    packTemplateImage(image.data(), payload.data());
    unpackTemplateImage(payload.data(), out.data());
    return out;
}

}  // namespace solmirra::synthetic
