// The fingerprint SDK's own scanner access against the simulated scan library: installed by
// SDK parameter 4 over the DLL's binding table, the capture's calls from the library's call
// log, post-processing of a served frame, and injected failures. Windows-only.
#include "engine_adapter/fingerprint_sdk/scanner/scanner_access.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine_adapter/brivane_binding_win32.h"
#include "engine_adapter/scanner_calls_win32.h"
#include "platform/brivane/brivane_control.h"
#include "support/module_binding.h"
#include "support/pgm_image.h"

namespace fpsdk {
namespace {

using Log = std::vector<std::string>;

// One frame is 320 × 480 = 153600 bytes, the value SDK parameter 3 reports after install.
constexpr int kWidth = 320, kHeight = 480;

// Ridges in a disc on a flat surround.
std::vector<std::uint8_t> PrintFrame() {
    // The surround is 200; inside a radius of 150 around the centre, ridges follow a sine of
    // period 8 pixels along (0.8, 0.6), with values from 38 to 218.
    std::vector<std::uint8_t> frame(kWidth * kHeight, 200);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (std::hypot(x - kWidth / 2.0, y - kHeight / 2.0) > 150) continue;
            const double phase = (x * 0.8 + y * 0.6) * 2 * 3.14159265358979 / 8;
            frame[y * kWidth + x] = static_cast<std::uint8_t>(128 + 90 * std::sin(phase));
        }
    }
    return frame;
}

// The running program's directory with its trailing separator; if the path has no separator, npos
// + 1 wraps to 0 and the result is empty.
std::string ProgramDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1);
}

class SdkScannerCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // GetModuleHandleW does not load the DLL, so the test needs it already loaded in the
        // process.
        brivane_ = GetModuleHandleW(L"Brivane.dll");
        ASSERT_NE(brivane_, nullptr);
        command_ = support::bindName<BrivaneSimCommandFn>(brivane_, "BrivaneSimCommand");
        ASSERT_NE(command_, nullptr);
        print_ = PrintFrame();
        // Both frames are written next to the program; the grey one is uniform at 140 and is used
        // to trigger an empty capture.
        ASSERT_TRUE(support::writePgm(Frame("sdk_scanner_print.pgm"), print_.data(), kWidth, kHeight));
        const std::vector<std::uint8_t> grey(kWidth * kHeight, 140);
        ASSERT_TRUE(support::writePgm(Frame("sdk_scanner_grey.pgm"), grey.data(), kWidth, kHeight));
        sim("reset");
        sim("frame=" + Frame("sdk_scanner_print.pgm"));
        // As the DLL's process attach wires them.
        haskeld::InstallSdkPlatformHooks();
        haskeld::InstallSdkScannerCalls();
        ASSERT_EQ(fpsdk::CreateMatcherContext(&ctx_), fpsdk::kSdkOk);
        ASSERT_EQ(fpsdk::SetSdkParameter(ctx_, 4, 1), fpsdk::kSdkOk);
        ASSERT_EQ(fpsdk::SetSdkParameter(ctx_, 22, 1), fpsdk::kSdkOk);  // post-processing on
        // Clears the log so each test sees only the calls it makes itself.
        sim("clear_log");
    }
    void TearDown() override {
        // Frees the context, removes the installed component and global parameter, and resets the
        // library so the next test starts clean.
        fpsdk::FreeMatcherContext(ctx_);
        fpsdk::InstallScannerAccessComponent(nullptr);
        fpsdk::SetScanLibraryGlobalParameter(nullptr);
        sim("reset");
    }

    static std::string Frame(const char* name) { return ProgramDirectory() + name; }
    std::string sim(const std::string& line) {
        // The reply is read up to its first zero byte; the command must return 1.
        char out[65536] = {};
        EXPECT_EQ(command_(line.c_str(), out, sizeof out), 1) << line;
        return out;
    }
    Log callLog() {
        std::istringstream in(sim("log"));
        Log lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fpsdk::SdkResult Capture() {
        // Filled with 0xEE beforehand so the tests can see which bytes the capture wrote.
        image_.assign(kWidth * kHeight, 0xEE);
        return ctx_->scannerAccess->capture(ctx_->scannerDevice, image_.data(),
                                            static_cast<std::uint32_t>(image_.size()));
    }
    std::uint32_t Property(std::uint32_t id) {
        // A value the call is expected to overwrite.
        std::uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(ctx_->scannerAccess->getProperty(ctx_->scannerDevice, id, &v), fpsdk::kSdkOk);
        return v;
    }

    HMODULE brivane_ = nullptr;
    BrivaneSimCommandFn command_ = nullptr;
    fpsdk::MatcherContext* ctx_ = nullptr;
    std::vector<std::uint8_t> print_, image_;
};

TEST_F(SdkScannerCapture, InstallReadsTheFrameSizeFromTheScanner) {
    std::uint32_t v = 0;
    ASSERT_EQ(fpsdk::GetSdkParameter(ctx_, 4, &v), fpsdk::kSdkOk);
    EXPECT_EQ(v, 1u);
    ASSERT_EQ(fpsdk::GetSdkParameter(ctx_, 1, &v), fpsdk::kSdkOk);
    // Parameter 1 reports the frame width and parameter 3 the frame size, 320 × 480.
    EXPECT_EQ(v, 320u);
    ASSERT_EQ(fpsdk::GetSdkParameter(ctx_, 3, &v), fpsdk::kSdkOk);
    EXPECT_EQ(v, 153600u);
    // A routed parameter opens, reads the size and closes around the property.
    ASSERT_EQ(fpsdk::SetSdkParameter(ctx_, 29, 1), fpsdk::kSdkOk);
    EXPECT_EQ(callLog(), Log({"144 SetGlobalParameter id=11 name=MQRV_SDK_AUX_FILES value=0x1", "1 OpenDevice",
                              "3 GetImageSize ptr", "2 CloseDevice ptr"}));
}

TEST_F(SdkScannerCapture, LevelThreeCaptureIsPostProcessed) {
    ASSERT_EQ(fpsdk::SetSdkParameter(ctx_, 21, 3), fpsdk::kSdkOk);
    sim("device_param.6=3");
    sim("clear_log");
    EXPECT_EQ(Capture(), fpsdk::kSdkOk);
    EXPECT_EQ(callLog(), Log({"1 OpenDevice", "146 SetDeviceParameter ptr id=2 value=5",
                              "6 SetOptions ptr mask=0x1 values=0x1", "6 SetOptions ptr mask=0x200000 values=0x200000",
                              "4 GetImage ptr null", "141 GetDeviceParameter ptr id=6", "2 CloseDevice ptr"}));
    // Index 240 × 320 + 160 = 76960; the capture keeps the print there, while the corners, which
    // are 200 in the served frame, come back 0.
    const int centre = (kHeight / 2) * kWidth + kWidth / 2;
    EXPECT_EQ(image_[centre], print_[centre]);
    EXPECT_EQ(image_[0], 0);
    EXPECT_EQ(image_[kWidth * kHeight - 1], 0);
    // One count above the limit is a fake finger.
    sim("device_param.6=4");
    EXPECT_EQ(Capture(), fpsdk::kSdkScannerFakeFinger);
}

TEST_F(SdkScannerCapture, AnEmptyFrameFailsThroughTheLibrarysLastError) {
    sim("reset");
    sim("frame=" + Frame("sdk_scanner_grey.pgm"));
    EXPECT_EQ(Capture(), fpsdk::kSdkScannerEmpty);
    // 4306 is the same value that the log shows in hex as 0x10d2.
    EXPECT_EQ(Property(4), 4306u);
    const Log log = callLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "21 SetLastError 0x10d2"), log.end());
    EXPECT_EQ(log.back(), "2 CloseDevice ptr");
    // The whole buffer, filled with 0xEE before the capture, is zeroed after a failed capture.
    EXPECT_TRUE(std::all_of(image_.begin(), image_.end(), [](std::uint8_t p) { return p == 0; }));
}

struct FailureCase {
    const char* name;
    // The simulator command that injects the failure.
    const char* failure;
    fpsdk::SdkResult result;
    // Whether the call log ends with CloseDevice.
    bool closes;
};

class SdkScannerFailure : public SdkScannerCapture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SdkScannerFailure, EachFailureIsMappedAndTheScannerClosed) {
    const FailureCase& c = GetParam();
    sim(c.failure);
    EXPECT_EQ(Capture(), c.result);
    const Log log = callLog();
    EXPECT_EQ(log.back() == "2 CloseDevice ptr", c.closes);
}

// The same code 0x20000001 gives a different result depending on which call fails; an open failure
// has no device to close.
INSTANTIATE_TEST_SUITE_P(
    Injected, SdkScannerFailure,
    ::testing::Values(FailureCase{"no_open", "fail=1:0x20000001", fpsdk::kSdkScannerOpenFailed, false},
                      FailureCase{"no_finger", "fail=4:0x20000001", fpsdk::kSdkScannerEmpty, true},
                      FailureCase{"empty", "fail=4:4306", fpsdk::kSdkScannerEmpty, true},
                      FailureCase{"fake_finger", "fail=4:0x20000002", fpsdk::kSdkScannerFakeFinger, true},
                      FailureCase{"second_option_write", "fail=6@2:50", fpsdk::kSdkScannerNotSupported, true},
                      FailureCase{"code_5", "fail=6@1:0x20000005", fpsdk::kSdkScannerError5, true},
                      FailureCase{"code_12", "fail=4:0x20000012", fpsdk::kSdkScannerError12, true},
                      FailureCase{"other", "fail=4:31", fpsdk::kSdkScannerCallFailed, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fpsdk
