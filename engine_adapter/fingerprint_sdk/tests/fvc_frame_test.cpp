#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace fpsdk {
namespace {

support::GreyFrame Capture(int width, int height) {
    support::GreyFrame c;
    c.width = width;
    c.height = height;
    for (int i = 0; i < width * height; ++i) c.pixels.push_back(static_cast<std::uint8_t>(10 + i));
    return c;
}

TEST(FvcFrame, InvertsAndCentresASmallerCapture) {
    // A 2 x 2 capture in a 6 x 4 frame lands at columns 2..3, rows 1..2, padded with 0.
    const std::vector<std::uint8_t> frame = tools::FrameFromCapture(Capture(2, 2), 6, 4);
    const std::vector<std::uint8_t> expected = {
        0, 0, 0,   0,   0, 0,  //
        0, 0, 245, 244, 0, 0,  //
        0, 0, 243, 242, 0, 0,  //
        0, 0, 0,   0,   0, 0,
    };
    EXPECT_EQ(frame, expected);
}

TEST(FvcFrame, KeepsTheCentreOfALargerCapture) {
    // 5 x 1 into 3 wide: columns 1..3 of the capture; 1 x 5 into 1 x 2: rows 1..2.
    EXPECT_EQ(tools::FrameFromCapture(Capture(5, 1), 3, 1), (std::vector<std::uint8_t>{244, 243, 242}));
    EXPECT_EQ(tools::FrameFromCapture(Capture(1, 5), 1, 2), (std::vector<std::uint8_t>{244, 243}));
}

TEST(FvcFrame, FramesTheTwoFvcSizes) {
    // 388 x 374 (DB1) and 296 x 560 (DB2) in 320 x 480: the capture's pixel (34, 0) of DB1
    // goes to row 53, and DB2's pixel (0, 40) to column 12, row 0.
    support::GreyFrame db1 = Capture(388, 374);
    const auto f1 = tools::FrameFromCapture(db1);
    EXPECT_EQ(f1[53 * 320 + 0], 255 - db1.pixels[34]);
    EXPECT_EQ(f1[52 * 320 + 0], 0);
    support::GreyFrame db2 = Capture(296, 560);
    const auto f2 = tools::FrameFromCapture(db2);
    EXPECT_EQ(f2[12], 255 - db2.pixels[40 * 296]);
    EXPECT_EQ(f2[11], 0);
}

}  // namespace
}  // namespace fpsdk
