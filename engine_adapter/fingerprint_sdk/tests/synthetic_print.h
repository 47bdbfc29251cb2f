// A synthetic print for tests of whole extractions: bright ridges (period 9) on black, in an
// ellipse, with dislocations that make ridge endings and bifurcations.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace fpsdk::test {

struct Dislocation {
    double x, y;
    double turns;  // +1 or -1: one ridge more on one side
};

inline std::vector<std::uint8_t> SyntheticPrint(int width, int height, double cx, double cy,
                                                double rx = 120, double ry = 170) {
    static const Dislocation kDislocations[] = {
        {-50, -90, 1}, {40, -60, -1}, {-30, -10, 1}, {45, 30, 1},
        {-55, 70, -1}, {20, 100, 1},  {0, 40, -1},   {-10, -120, -1},
    };
    constexpr double kPi = 3.14159265358979323846;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            if (u * u + v * v > 1.0) continue;
            // Ridges slanted a little, bending with depth.
            double phase = 2 * kPi * ((x - cx) + 0.15 * (y - cy) + 0.0015 * (y - cy) * (y - cy)) / 9.0;
            for (const Dislocation& d : kDislocations)
                phase += d.turns * std::atan2(y - cy - d.y, x - cx - d.x);
            frame[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::lround(128 + 100 * std::cos(phase)));
        }
    }
    return frame;
}

}  // namespace fpsdk::test
