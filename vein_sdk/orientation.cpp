/*
 * Straightens a half image. normaliseOrientation marks every non-zero sample as 255 in a scratch
 * mask. momentOrientation takes that mask's centroid and central second-order moments, skipping a
 * two-sample border, and turns them into a principal-axis angle. rotateImage then resamples the
 * original half image, not the mask, by that angle about its centre. The mask is freed before the
 * rotation, and the angle is reported only on success.
 */
#include "vein_sdk/orientation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_alloc.h"

namespace solmirra {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kMargin = 2;  // moments leave out two rows and columns on each side
}  // namespace

double momentOrientation(const std::uint8_t* mask, int w, int h) {
    const std::size_t ws = static_cast<std::size_t>(w);
    double m = 0.0, sx = 0.0, sy = 0.0;
    for (int y = kMargin; y <= h - 1 - kMargin; ++y) {
        for (int x = kMargin; x <= w - 1 - kMargin; ++x) {
            const int v = mask[y * ws + x];
            m += v;
            sx += static_cast<std::int64_t>(x) * v;
            sy += static_cast<std::int64_t>(y) * v;
        }
    }
    // An empty mask would divide by zero; with m, sx and sy raised to 1, its centroid falls at (1,
    // 1). The centroid is then truncated to whole samples.
    if (m <= 1.0) m = 1.0;
    if (sx <= 1.0) sx = 1.0;
    if (sy <= 1.0) sy = 1.0;
    const std::int64_t cx = static_cast<std::int64_t>(sx / m), cy = static_cast<std::int64_t>(sy / m);
    double mu20 = 0.0, mu02 = 0.0, mu11 = 0.0;
    for (int y = kMargin; y <= h - 1 - kMargin; ++y) {
        for (int x = kMargin; x <= w - 1 - kMargin; ++x) {
            const std::int64_t v = mask[y * ws + x];
            const std::int64_t dx = x - cx, dy = y - cy;
            mu20 += static_cast<double>(dx * dx * v);
            mu02 += static_cast<double>(dy * dy * v);
            mu11 += static_cast<double>(dx * dy * v);
        }
    }
    const double d = mu20 - mu02;
    const double s = std::sqrt(4.0 * mu11 * mu11 + d * d);
    const double b = mu02 > mu20 ? d + s : d - s;
    // When b is zero the quotient is undefined, so the sign of mu11 picks plus or minus pi/2. For
    // example, mu11 = 0 and mu20 = mu02 give b = 0 and a = -pi/2, and the fold below turns that
    // into 0.
    double a;
    if (b != 0.0)
        a = std::atan(-2.0 * mu11 / b);
    else
        a = mu11 > 0.0 ? kPi / 2 : -kPi / 2;
    // a lies in [-pi/2, pi/2]. Subtracting pi/2 and adding pi to anything below -pi/2 keeps the
    // result in [-pi/2, pi/2); for example a = -pi/4 gives -3pi/4 + pi = pi/4.
    double angle = a - kPi / 2;
    if (angle < -kPi / 2) angle += kPi;
    return angle;
}

void rotateImage(const std::uint8_t* src, std::uint8_t* dst, double theta, int w, int h) {
    const std::size_t ws = static_cast<std::size_t>(w);
    const double c = std::cos(-theta), s = std::sin(-theta);
    auto P = [&](int u, int v) -> int { return src[v * ws + u]; };
    for (int Y = 0; Y < h; ++Y) {
        for (int X = 0; X < w; ++X) {
            const int xp = X - w / 2, yp = Y - h / 2;
            const int tx = 128 * (w / 2) + static_cast<int>(128.0 * (xp * c - yp * s));
            const int ty = 128 * (h / 2) + static_cast<int>(128.0 * (xp * s + yp * c));
            // Integer part and 1/128 fraction of the source position. A position left of or above
            // the image shifts to a negative u or v and comes out black.
            const int u = tx >> 7, v = ty >> 7, fx = tx & 127, fy = ty & 127;
            int out = 0;
            if (u < 0 || v < 0) {
                out = 0;
            } else if (u < w - 1 && v < h - 1) {
                // The four weights sum to 128 * 128 = 2^14, so the shift renormalises them; at fx
                // = fy = 64 each neighbour weighs a quarter.
                out = (P(u, v) * (128 - fx) * (128 - fy) + P(u + 1, v) * fx * (128 - fy) +
                       P(u, v + 1) * (128 - fx) * fy + P(u + 1, v + 1) * fx * fy) >>
                      14;
            } else if (u == w - 1) {
                // On the last column only vertical interpolation is possible. Positions past the
                // last row or column keep out = 0.
                if (v < h - 1)
                    out = (P(u, v) * (128 - fy) + P(u, v + 1) * fy) >> 7;
                else if (v == h - 1)
                    out = P(u, v);
            } else if (u < w - 1 && v == h - 1) {
                out = (P(u, v) * (128 - fx) + P(u + 1, v) * fx) >> 7;
            }
            dst[Y * ws + X] = static_cast<std::uint8_t>(out);
        }
    }
}

std::int32_t normaliseOrientation(const std::uint8_t* half, std::uint8_t* out, double* angle, int w, int h) {
    const std::size_t n = static_cast<std::size_t>(w > 0 ? w : 0) * static_cast<std::size_t>(h > 0 ? h : 0);
    auto* mask = static_cast<std::uint8_t*>(veinAlloc(n));
    if (!mask) return kNotEnoughMemory;
    for (std::size_t i = 0; i < n; ++i) mask[i] = half[i] ? 255 : 0;
    const double a = momentOrientation(mask, w, h);
    veinFree(mask);
    rotateImage(half, out, a, w, h);
    if (angle) *angle = a;
    return kSuccess;
}

}  // namespace solmirra
