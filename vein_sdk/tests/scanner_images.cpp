/*
 * Synthesises a 200 x 400 finger image: grey 25 outside columns 45 to 154; inside them, a
 * brightness arch peaking at 150 at column 100, darkened by 40 wherever two sine ridges sum above
 * 1.3.
 */
#include "vein_sdk/tests/scanner_images.h"

#include <cmath>

namespace solmirra::test_images {

std::vector<std::uint8_t> scannerFingerImage(int veinShift) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kScannerWidth) * kScannerHeight);
    for (int y = 0; y < kScannerHeight; ++y) {
        for (int x = 0; x < kScannerWidth; ++x) {
            double v = 25.0;
            if (x >= 45 && x < 155) {
                double across = (x - 100) / 55.0;
                v = 150.0 - 50.0 * across * across;
                double vein = std::sin((y + 3 * x + veinShift) * 0.07) + std::sin((y - 2 * x) * 0.05);
                if (vein > 1.3) v -= 40.0;
            }
            image[static_cast<std::size_t>(y) * kScannerWidth + x] = static_cast<std::uint8_t>(v);
        }
    }
    return image;
}

}  // namespace solmirra::test_images
