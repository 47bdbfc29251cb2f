/*
 * Tests the built-in scanner device against a fake scan library. The areas covered are reset
 * defaults, detection-level mapping, how ScannerOpen reads the frame size between an open and a
 * close and sizes the work buffer, property ranges, the mapping of capture errors, the order of
 * option writes, and installation through SDK parameter 4. The Scanner fixture installs the fake
 * and creates a device. On teardown it destroys the device and checks that live SDK allocations
 * and open fake handles are back where they started. scan_.log records each fake call as a string,
 * and Open clears it so that only the calls under test are compared.
 */
#include "engine_adapter/fingerprint_sdk/scanner/scanner_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/scanner/frame_postprocess.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/tests/fake_scanner_calls.h"

namespace fpsdk {
namespace {

using Log = std::vector<std::string>;

// Every field is expected to be cleared except five defaults: option values and mask 0x200000,
// parameter6Limit 3, property10 1 and postProcessingLevel 7.
TEST(ScannerDevice, ResetRestoresEveryDefault) {
    ScannerDevice d;
    d.initialised = 1;
    d.optionValues = d.optionMask = 0xFFFFFFFF;
    d.width = d.height = d.imageBytes = d.lastError = 9;
    d.detectionLevel = 5;
    d.parameter6Limit = d.property10 = 0;
    d.postProcessingOn = d.mqrvOn = 1;
    d.postProcessingLevel = 2;
    ResetScannerDevice(d);
    EXPECT_EQ(d.initialised, 0u);
    EXPECT_EQ(d.handle, nullptr);
    EXPECT_EQ(d.optionValues, 0x200000u);
    EXPECT_EQ(d.optionMask, 0x200000u);
    EXPECT_EQ(d.width | d.height | d.imageBytes | d.lastError | d.detectionLevel, 0u);
    EXPECT_EQ(d.parameter6Limit, 3u);
    EXPECT_EQ(d.property10, 1u);
    EXPECT_EQ(d.workBuffer, nullptr);
    EXPECT_EQ(d.postProcessingOn | d.mqrvOn, 0u);
    EXPECT_EQ(d.postProcessingLevel, 7u);
    EXPECT_EQ(d.openContext, nullptr);
}

// Only two pairs map, external 1 to internal 1 and external 3 to internal 5, in both directions;
// every other value listed maps to 0.
TEST(ScannerDevice, DetectionLevelsMapByTheirTwoRows) {
    for (auto [external, internal] : {std::pair{1u, 1u}, std::pair{3u, 5u}}) {
        EXPECT_EQ(InternalDetectionLevel(external), internal);
        EXPECT_EQ(ExternalDetectionLevel(internal), external);
    }
    for (std::uint32_t other : {0u, 2u, 4u, 5u, 8u}) EXPECT_EQ(InternalDetectionLevel(other), 0u) << other;
    for (std::uint32_t other : {0u, 2u, 3u, 13u}) EXPECT_EQ(ExternalDetectionLevel(other), 0u) << other;
}

class Scanner : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the device is created, so teardown's comparison also covers the device and
        // its work buffer.
        live_ = testing::LiveSdkAllocations();
        test::InstallFakeScanLibrary(&scan_);
        device_ = ScannerCreate();
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override {
        // ScannerDestroy takes the pointer's address and must leave it null.
        ScannerDestroy(&device_);
        EXPECT_EQ(device_, nullptr);
        test::InstallFakeScanLibrary(nullptr);
        EXPECT_EQ(testing::LiveSdkAllocations(), live_);
        EXPECT_EQ(scan_.openHandles, 0);
    }
    void Open() {
        // Mode 1 adopts whatever frame the fake reports; the log is cleared afterwards.
        ASSERT_EQ(ScannerOpen(device_, 1, 0), kSdkOk);
        scan_.log.clear();
    }
    void Set(std::uint32_t id, std::uint32_t v) { ASSERT_EQ(ScannerSetProperty(device_, id, v), kSdkOk) << id; }
    std::uint32_t Get(std::uint32_t id) {
        // Sentinel that shows when a get leaves its output unwritten.
        std::uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(ScannerGetProperty(device_, id, &v), kSdkOk) << id;
        return v;
    }
    SdkResult Capture() {
        // The buffer is sized by the fake's image-byte count, size[2], which is the length passed
        // to ScannerCapture.
        image_.assign(scan_.size[2], 0);
        return ScannerCapture(device_, image_.data(), static_cast<std::uint32_t>(image_.size()));
    }

    test::FakeScanLibrary scan_;
    ScannerDevice* device_ = nullptr;
    std::vector<std::uint8_t> image_;
    long live_ = 0;
};

TEST_F(Scanner, OpenReadsTheSizeBetweenOpenAndCloseAndMakesTheWorkBuffer) {
    // A mode 0 open must bracket the size query with open and close. The handle is null
    // afterwards, and image bytes read as 153600 = 320 x 480.
    EXPECT_EQ(ScannerOpen(device_, 0, 0), kSdkOk);
    EXPECT_EQ(scan_.log, Log({"open", "size", "close"}));
    EXPECT_EQ(Get(1), 320u);
    EXPECT_EQ(Get(2), 480u);
    EXPECT_EQ(Get(3), 153600u);
    EXPECT_EQ(device_->workSize, BufferSize(320, 480));
    EXPECT_NE(device_->workBuffer, nullptr);
    EXPECT_EQ(device_->handle, nullptr);
    // An open context goes to the other open and stays with the device until released.
    int context = 0;
    scan_.log.clear();
    // A non-zero context, passed as an integer, switches to the fake's open_ex call and is
    // remembered on the device.
    EXPECT_EQ(ScannerOpen(device_, 0, reinterpret_cast<std::uintptr_t>(&context)), kSdkOk);
    EXPECT_EQ(scan_.log.front(), "open_ex");
    EXPECT_EQ(device_->openContext, &context);
    // Release drops the remembered context; a null device is refused.
    EXPECT_EQ(ScannerRelease(device_), kSdkOk);
    EXPECT_EQ(device_->openContext, nullptr);
    EXPECT_EQ(ScannerRelease(nullptr), kSdkBadArgument);
}

TEST_F(Scanner, FrameSizeChangeIsRefusedInModeZeroAndAdoptedInModeOne) {
    Open();
    // Property 9 is moved off its default of 7 so the test can tell whether the properties were
    // reset.
    Set(9, 4);
    scan_.size[0] = 300;
    scan_.size[2] = 300 * 480;
    // Mode 0 refuses a changed frame and keeps both the old width and property 9. Mode 1 adopts
    // width 300, puts every property back to its default and resizes the work buffer.
    EXPECT_EQ(ScannerOpen(device_, 0, 0), kSdkScannerFrameSizeChanged);
    EXPECT_EQ(Get(1), 320u);
    EXPECT_EQ(Get(9), 4u);
    EXPECT_EQ(ScannerOpen(device_, 1, 0), kSdkOk);
    EXPECT_EQ(Get(1), 300u);
    EXPECT_EQ(Get(9), 7u);  // every property back to its default
    EXPECT_EQ(device_->workSize, BufferSize(300, 480));
}

TEST_F(Scanner, WithoutAWorkBufferTheDeviceIsNotReady) {
    // Fails the first SDK allocation, the work buffer; 0 stops the injection.
    testing::FailSdkAllocationAt(1);
    EXPECT_EQ(ScannerOpen(device_, 1, 0), kSdkOutOfMemory);
    testing::FailSdkAllocationAt(0);
    EXPECT_EQ(device_->initialised, 0u);
    scan_.log.clear();
    // An uninitialised device refuses a capture before calling the scanner at all.
    EXPECT_EQ(Capture(), kSdkBadArgument);
    EXPECT_TRUE(scan_.log.empty());
    EXPECT_EQ(ScannerOpen(device_, 0, 0), kSdkOk);  // the next open tries again
    EXPECT_EQ(device_->initialised, 1u);
}

TEST_F(Scanner, AFrameTooLargeForAWorkBufferIsRefused) {
    scan_.size[0] = scan_.size[1] = 40000;  // 2 w h alone is past 2^31
    const long before = testing::LiveSdkAllocations();
    // Must fail without leaving any allocation behind.
    EXPECT_EQ(ScannerOpen(device_, 1, 0), kSdkOutOfMemory);
    EXPECT_EQ(device_->initialised, 0u);
    EXPECT_EQ(device_->workBuffer, nullptr);
    EXPECT_EQ(testing::LiveSdkAllocations(), before);
}

TEST_F(Scanner, AFailedSizeQueryLeavesTheDeviceAsItWas) {
    Open();
    // Makes the size query fail with last error 50. The open then reports not supported, property
    // 4 reads back 50, and the old width and initialised flag stay.
    scan_.fails["size"] = 50;
    scan_.size[0] = 300;
    EXPECT_EQ(ScannerOpen(device_, 1, 0), kSdkScannerNotSupported);
    EXPECT_EQ(scan_.log, Log({"open", "size", "close"}));
    EXPECT_EQ(Get(1), 320u);
    EXPECT_EQ(Get(4), 50u);
    EXPECT_EQ(device_->initialised, 1u);
}

TEST_F(Scanner, AFailedOpenCallsNothingElse) {
    // After a failed open, neither ScannerOpen nor ScannerCheckFrame calls anything more, not even
    // close; the log holds just the two opens.
    scan_.openFails = true;
    EXPECT_EQ(ScannerOpen(device_, 1, 0), kSdkScannerOpenFailed);
    EXPECT_EQ(ScannerCheckFrame(device_), kSdkScannerOpenFailed);
    EXPECT_EQ(scan_.log, Log({"open", "open"}));
}

TEST_F(Scanner, PropertiesKeepTheirRanges) {
    struct Case {
        std::uint32_t id, value;
        SdkResult result;
    };
    // Each row is id, value and expected result, with 3 for a refusal and 0 for success. The last
    // two rows show the top values accepted: 9 for property 9 and 2 for property 10.
    for (const Case& c : {Case{1, 300, 3}, Case{4, 0, 3}, Case{5, 1, 3}, Case{7, 2, 3}, Case{7, 0, 3}, Case{9, 10, 3},
                          Case{10, 3, 3}, Case{13, 0, 3}, Case{0, 0, 3}, Case{9, 9, 0}, Case{10, 2, 0}}) {
        EXPECT_EQ(ScannerSetProperty(device_, c.id, c.value), c.result) << c.id << " = " << c.value;
    }
    std::uint32_t v;
    EXPECT_EQ(ScannerGetProperty(device_, 13, &v), kSdkBadArgument);
    EXPECT_EQ(ScannerGetProperty(device_, 1, nullptr), kSdkBadArgument);
    EXPECT_EQ(ScannerGetProperty(nullptr, 1, &v), kSdkBadArgument);
    EXPECT_EQ(Get(5), 1u);
    EXPECT_EQ(Get(12), 0u);
    Set(12, 1);
    EXPECT_EQ(Get(12), 1u);
    // Property 12 = 1 clears the 0x200000 bit from the values while the mask keeps it.
    EXPECT_EQ(device_->optionValues, 0u);
    EXPECT_EQ(device_->optionMask, 0x200000u);
    Set(8, 5);
    // The value 5 written to property 8 reads back as 1.
    EXPECT_EQ(Get(8), 1u);
}

// A scan call that fails ends the capture with its mapped last error; the scanner is closed.
TEST_F(Scanner, ScannerErrorsMapToSdkResults) {
    struct Case {
        std::uint32_t lastError;
        SdkResult result;
    };
    Open();
    for (const Case& c :
         {Case{4306, 204}, Case{0x20000001, 204}, Case{0x20000002, 205}, Case{50, 206}, Case{0x20000004, 206},
          Case{0x20000005, 207}, Case{0x20000012, 209}, Case{5, 203}, Case{0, 203}, Case{0x20000003, 203}}) {
        // Only the image call fails, with the given last error. The mapping tested: 4306 and
        // 0x20000001 give 204, 0x20000002 gives 205, 50 and 0x20000004 give 206, 0x20000005 gives
        // 207, 0x20000012 gives 209, and the rest give 203.
        scan_.fails = {{"image", c.lastError}};
        scan_.log.clear();
        EXPECT_EQ(Capture(), c.result) << std::hex << c.lastError;
        EXPECT_EQ(Get(4), c.lastError);
        EXPECT_EQ(scan_.log.back(), "close");
    }
}

TEST_F(Scanner, CaptureChecksItsBufferBeforeTheScanner) {
    // A null buffer, a device never opened, and a buffer one byte short of 153600 are each refused
    // before any scanner call.
    EXPECT_EQ(ScannerCapture(device_, nullptr, 0), kSdkBadArgument);
    std::vector<std::uint8_t> image(153600);
    EXPECT_EQ(ScannerCapture(device_, image.data(), 153600), kSdkBadArgument);  // never opened
    Open();
    EXPECT_EQ(ScannerCapture(device_, image.data(), 153599), kSdkBadArgument);
    EXPECT_TRUE(scan_.log.empty());
    // With only 1000 image bytes the length check would pass, but post-processing still needs
    // width x height = 153600 bytes, so 153599 is refused.
    scan_.size[2] = 1000;  // fewer image bytes than pixels: post-processing wants them all
    ASSERT_EQ(ScannerOpen(device_, 0, 0), kSdkOk);
    Set(8, 1);
    scan_.log.clear();
    EXPECT_EQ(ScannerCapture(device_, image.data(), 153599), kSdkBadArgument);
    EXPECT_TRUE(scan_.log.empty());
}

struct OptionCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> properties;
    Log calls;
};

class CaptureOptions : public Scanner, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(CaptureOptions, BitZeroIsAlwaysWrittenOnItsOwn) {
    Open();
    // Each expected log entry "options M V" gives the mask, then the values. Bit 0x1 always goes
    // in its own call, before the 0x200000 call.
    for (auto [id, value] : GetParam().properties) Set(id, value);
    EXPECT_EQ(Capture(), kSdkOk);
    EXPECT_EQ(scan_.log, GetParam().calls);
}

// Detection on writes property 2 = 1; mqrv alone writes 8 and still sets bit 0x1. Level 3 writes
// 5, its internal level, and with property 12 = 1 it clears the 0x200000 value. It also reads
// parameter 6 after the image.
INSTANTIATE_TEST_SUITE_P(
    Settings, CaptureOptions,
    ::testing::Values(
        OptionCase{"defaults", {}, {"open", "options 0x1 0x0", "options 0x200000 0x200000", "image", "close"}},
        OptionCase{"detection_switched_off",
                   {{6, 1}, {6, 0}},
                   {"open", "options 0x1 0x0", "options 0x200000 0x200000", "image", "close"}},
        OptionCase{"detection_on",
                   {{6, 1}},
                   {"open", "set 2=1", "options 0x1 0x1", "options 0x200000 0x200000", "image", "close"}},
        OptionCase{"mqrv_without_detection",
                   {{11, 1}},
                   {"open", "set 2=8", "options 0x1 0x1", "options 0x200000 0x200000", "image", "close"}},
        OptionCase{"level_3_reads_parameter_6",
                   {{7, 3}, {12, 1}},
                   {"open", "set 2=5", "options 0x1 0x1", "options 0x200000 0x0", "image", "get 6", "close"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Scanner, LevelThreeReadsBackAsThreeAndJudgesParameterSix) {
    Open();
    // Level 3 is stored internally as 5 but reads back as 3.
    Set(7, 3);
    EXPECT_EQ(Get(7), 3u);
    EXPECT_EQ(device_->detectionLevel, 5u);
    EXPECT_EQ(Get(6), 1u);
    // Fake counts of 3 and 4 fall on either side of the default parameter6Limit of 3; only 4 is
    // reported as a fake finger.
    scan_.fakeCount = 3;
    EXPECT_EQ(Capture(), kSdkOk);
    scan_.fakeCount = 4;
    EXPECT_EQ(Capture(), kSdkScannerFakeFinger);
    // Without the detection bit in the values the parameter is not looked at.
    Set(6, 0);
    Set(7, 3);
    // The live-finger bit is cleared by hand, because no property shown here removes it from the
    // values alone.
    device_->optionValues &= ~kOptionLiveFinger;
    scan_.log.clear();
    EXPECT_EQ(Capture(), kSdkOk);
    EXPECT_EQ(std::count(scan_.log.begin(), scan_.log.end(), "get 6"), 0);
}

TEST_F(Scanner, CheckFrameWritesAllOptionBitsInOneCall) {
    Open();
    // Unlike capture, the check writes mask 0x200001 in a single options call.
    EXPECT_EQ(ScannerCheckFrame(device_), kSdkOk);
    EXPECT_EQ(scan_.log, Log({"open", "options 0x200001 0x200000", "check", "close"}));
    Set(7, 1);
    Set(11, 1);
    scan_.log.clear();
    EXPECT_EQ(ScannerCheckFrame(device_), kSdkOk);
    // Level 1 plus mqrv writes property 2 = 9, that is 1 + 8, the two values seen separately in
    // the capture cases.
    EXPECT_EQ(scan_.log, Log({"open", "set 2=9", "options 0x200001 0x200001", "check", "close"}));
    scan_.fails = {{"check", 0x20000001}};
    // A check failing with 0x20000001 maps to empty.
    EXPECT_EQ(ScannerCheckFrame(device_), kSdkScannerEmpty);
    EXPECT_EQ(ScannerCheckFrame(nullptr), kSdkBadArgument);
}

// A uniform frame with post-processing on: the frame fails as empty and comes back all 0.
TEST_F(Scanner, PostProcessingOfAnEmptyFrame) {
    Open();
    // Property 8 turns post-processing on. The fake's frame is uniform at 128, so it is judged
    // empty, last error 4306, and the image comes back zeroed. With property 8 off, the 128s come
    // through.
    Set(8, 1);
    EXPECT_EQ(Capture(), kSdkScannerEmpty);
    EXPECT_EQ(Get(4), 4306u);
    EXPECT_TRUE(std::all_of(image_.begin(), image_.end(), [](std::uint8_t v) { return v == 0; }));
    Set(8, 0);
    EXPECT_EQ(Capture(), kSdkOk);
    EXPECT_TRUE(std::all_of(image_.begin(), image_.end(), [](std::uint8_t v) { return v == 128; }));
}

// Through the SDK's parameters: install by parameter 4, the routed properties, the capture.
TEST_F(Scanner, InstalledThroughParameterFour) {
    MatcherContext* ctx = nullptr;
    ASSERT_EQ(CreateMatcherContext(&ctx), kSdkOk);
    // Parameter 4 = 1 installs the built-in table on the context. SDK parameter 21 is routed to
    // the device and accepts 3 but refuses 2.
    ASSERT_EQ(SetSdkParameter(ctx, 4, 1), kSdkOk);
    EXPECT_EQ(ctx->scannerAccess, &kBuiltInScannerAccessTable);
    std::uint32_t v = 0;
    ASSERT_EQ(GetSdkParameter(ctx, 1, &v), kSdkOk);
    EXPECT_EQ(v, 320u);
    EXPECT_EQ(SetSdkParameter(ctx, 21, 3), kSdkOk);
    ASSERT_EQ(GetSdkParameter(ctx, 21, &v), kSdkOk);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(SetSdkParameter(ctx, 21, 2), kSdkBadArgument);
    scan_.size[1] = 500;
    scan_.size[2] = 320 * 500;
    // A device frame that differs from the one read at install makes a routed get report a
    // frame-size change.
    EXPECT_EQ(GetSdkParameter(ctx, 21, &v), kSdkScannerFrameSizeChanged);
    scan_.size[1] = 480;
    scan_.size[2] = 320 * 480;
    std::vector<std::uint8_t> image(153600);
    EXPECT_EQ(ctx->scannerAccess->capture(ctx->scannerDevice, image.data(), 153600), kSdkOk);
    // A device frame outside the parameter ranges is not installed.
    ASSERT_EQ(SetSdkParameter(ctx, 4, 0), kSdkOk);
    // A 200 x 400 frame is below the parameter range of width 288 and up, so the install is
    // refused, the table is cleared and no handle stays open.
    scan_.size[0] = 200;
    scan_.size[1] = 400;
    scan_.size[2] = 80000;
    EXPECT_EQ(SetSdkParameter(ctx, 4, 1), kSdkBadArgument);
    EXPECT_EQ(ctx->scannerAccess, nullptr);
    EXPECT_EQ(scan_.openHandles, 0);
    ctx->scannerAccess = &kBuiltInScannerAccessTable;  // so that freeing destroys the device
    FreeMatcherContext(ctx);
}

}  // namespace
}  // namespace fpsdk
