// The capture sequence against a recording fake of the scanner library. The template step is a
// stand-in too, so that these tests see exactly what the capture hands it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vein_sdk/capture.h"
#include "vein_sdk/fixtures/allocation_sweep.h"
#include "vein_sdk/kst_exception.h"
#include "vein_sdk/secure_clear.h"
#include "vein_sdk/vein_alloc.h"
#include "vein_sdk/vein_template.h"

namespace solmirra {
namespace {

using ::testing::ElementsAre;

// Records each scanner call by name in calls and answers from its fields. failing names the one
// operation that returns 0 after setting lastError to failureError.
struct FakeScanner {
    std::vector<std::string> calls;
    // The size record the capture reads: width, height and the byte count of the scanner's image
    // buffer.
    std::uint32_t size[3] = {200, 400, 80000};
    // Option word. The capture turns bit 0x800000 on and back, as the recorded SetOptions calls
    // show.
    std::uint32_t options = 0x1;
    std::uint8_t deviceCode = 7;
    std::uint32_t lastError = 0;
    std::uint8_t pixel = 90;
    // Operation name -> last error it sets when it fails.
    std::string failing;
    std::uint32_t failureError = 0x20000004;
    // When set, the first setOptions call that restores the option also fails with this error,
    // to show that the clean-up keeps the capture's error.
    std::uint32_t cleanupError = 0;

    bool fails(const char* op) {
        if (failing != op) return false;
        lastError = failureError;
        return true;
    }
};

// Plain function pointers carry no state, so the fakes reach the current scanner through this
// pointer, which each test sets first.
FakeScanner* g_scanner = nullptr;

int fakeGetImageSize(BrivaneDeviceHandle, std::uint32_t out[3]) {
    g_scanner->calls.push_back("GetImageSize");
    if (g_scanner->fails("GetImageSize")) return 0;
    std::memcpy(out, g_scanner->size, sizeof g_scanner->size);
    return 1;
}
int fakeGetImage(BrivaneDeviceHandle, std::uint8_t* buffer, void* reserved) {
    // A non-null reserved argument is recorded under its own name, so the call-order expectations
    // would show it.
    g_scanner->calls.push_back(reserved ? "GetImage(non-null)" : "GetImage");
    if (g_scanner->fails("GetImage")) return 0;
    std::memset(buffer, g_scanner->pixel, g_scanner->size[2]);
    return 1;
}
int fakeSetOptions(BrivaneDeviceHandle, std::uint32_t mask, std::uint32_t values) {
    char line[64];
    std::snprintf(line, sizeof line, "SetOptions(%#x,%#x)", mask, values);
    g_scanner->calls.push_back(line);
    // The capture's own call has values equal to mask. A restoring call with other values is the
    // clean-up, which fails only through cleanupError.
    if (values == mask && g_scanner->fails("SetOptions")) return 0;
    if (values != mask && g_scanner->cleanupError) {
        g_scanner->lastError = g_scanner->cleanupError;
        return 0;
    }
    // Only the bits in mask change: restoring with (0x800000, 0x1) on 0x800001 clears the vein bit
    // and gives 0x1.
    g_scanner->options = (g_scanner->options & ~mask) | (values & mask);
    return 1;
}
int fakeGetOptions(BrivaneDeviceHandle, std::uint32_t* options) {
    g_scanner->calls.push_back("GetOptions");
    if (g_scanner->fails("GetOptions")) return 0;
    *options = g_scanner->options;
    return 1;
}
int fakeGetDeviceInfo(BrivaneDeviceHandle, std::uint8_t record[16]) {
    g_scanner->calls.push_back("GetDeviceInfo");
    if (g_scanner->fails("GetDeviceInfo")) return 0;
    // Byte 4 carries the device code; the rest is 0xEE filler.
    std::memset(record, 0xEE, 16);
    record[4] = g_scanner->deviceCode;
    return 1;
}
std::uint32_t fakeGetLastError() {
    g_scanner->calls.push_back("GetLastError");
    return g_scanner->lastError;
}
void fakeSetLastError(std::uint32_t code) {
    g_scanner->calls.push_back("SetLastError(" + std::to_string(code) + ")");
    g_scanner->lastError = code;
}

// Aggregate initialisation binds by position, so the fakes must follow the member order of
// ScannerCalls.
constexpr ScannerCalls kFakeCalls = {fakeGetImageSize,  fakeGetImage,     fakeSetOptions,  fakeGetOptions,
                                     fakeGetDeviceInfo, fakeGetLastError, fakeSetLastError};

// What the template step saw.
struct BuildSeen {
    int calls = 0;
    std::int32_t height = 0, width = 0;
    std::uint8_t firstPixel = 0;
    std::uint32_t optionsDuringBuild = 0;
    TemplateHeader header;
    std::int32_t result = 0;
};
BuildSeen g_build;

// Records what the capture hands the template step, including the option word at that moment, then
// returns the preset result.
std::int32_t fakeBuild(const std::uint8_t* image, std::int32_t height, std::int32_t width, void* tmpl) {
    ++g_build.calls;
    g_build.height = height;
    g_build.width = width;
    g_build.firstPixel = image[0];
    g_build.optionsDuringBuild = g_scanner->options;
    // The header as it stands when the builder runs, that is, what the capture itself wrote.
    g_build.header = readTemplateHeader(tmpl);
    g_scanner->calls.push_back("build");
    return g_build.result;
}

BrivaneDeviceHandle const kHandle = reinterpret_cast<BrivaneDeviceHandle>(0x1234);

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_scanner = &scanner;
        g_build = BuildSeen{};
        // Allocation failure is switched off before each test and again in TearDown, so one test's
        // injected failure cannot reach the next.
        solmirra::testing::failAllocationAt(0);
        // The 0xCD fill lets tests see which template bytes the capture wrote.
        tmpl.fill(0xCD);
        // Baseline for the leak checks.
        liveBefore = solmirra::testing::liveAllocations();
    }
    void TearDown() override { solmirra::testing::failAllocationAt(0); }
    std::int32_t capture(CaptureDescriptor d = CaptureDescriptor::none) {
        return captureVeinTemplate(cache, kFakeCalls, kHandle, tmpl.data(), fakeBuild, d);
    }

    FakeScanner scanner;
    CaptureBufferCache cache;
    // Sized for a template with a descriptor, enough for both CaptureDescriptor modes.
    std::array<std::uint8_t, kTemplateWithDescriptorBytes> tmpl{};
    long liveBefore = 0;
};

TEST_F(CaptureTest, RunsTheScannerCallsInOrderAndRestoresTheOption) {
    ASSERT_EQ(capture(), 0);
    EXPECT_THAT(scanner.calls,
                ElementsAre("GetImageSize", "GetOptions", "GetDeviceInfo", "SetOptions(0x800000,0x800000)", "GetImage",
                            "build", "GetLastError", "SetOptions(0x800000,0x1)", "SetLastError(0)"));
    // The restore sent the original word 0x1, so the option ends where it began.
    EXPECT_EQ(scanner.options, 0x1u);
    EXPECT_EQ(g_build.height, 400);
    EXPECT_EQ(g_build.width, 200);
    EXPECT_EQ(g_build.firstPixel, 90);
    // The template is built while the vein option is on.
    EXPECT_EQ(g_build.optionsDuringBuild, 0x800001u);
}

TEST_F(CaptureTest, HeaderCarriesTheDeviceCodeAndKeepsTheCallersReservedBytes) {
    struct Case {
        const char* name;
        CaptureDescriptor descriptor;
        const char* failing;
        std::uint8_t expectedCode;
        std::uint16_t expectedDescriptorSize;
    };
    // 0xCDCD is what the caller's buffer held in bytes 10 and 11.
    const Case cases[] = {
        {"ordinal 101 clears the descriptor size", CaptureDescriptor::none, "", 7, 0},
        {"ordinal 107 leaves it to the builder", CaptureDescriptor::fromRuntime, "", 7, 0xCDCD},
        {"device information unavailable", CaptureDescriptor::none, "GetDeviceInfo", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScanner fresh;
        scanner = fresh;
        scanner.failing = c.failing;
        tmpl.fill(0xCD);
        ASSERT_EQ(capture(c.descriptor), 0);
        EXPECT_EQ(g_build.header.magic, kTemplateMagic);
        EXPECT_EQ(g_build.header.headerSize, 32);
        EXPECT_EQ(g_build.header.payloadSize, 6250);
        EXPECT_EQ(g_build.header.deviceCode, c.expectedCode);
        EXPECT_EQ(g_build.header.descriptorSize, c.expectedDescriptorSize);
        // The bytes from kReservedOffset up to the payload are never written by the capture.
        for (std::size_t i = kReservedOffset; i < kPayloadOffset; ++i) ASSERT_EQ(tmpl[i], 0xCD) << i;
    }
}

TEST_F(CaptureTest, SizeCallFailureReturnsItsErrorBeforeAnyOptionIsTouched) {
    scanner.failing = "GetImageSize";
    EXPECT_EQ(capture(), 0x20000004);
    // The error comes from GetLastError, and no option or header byte is touched.
    EXPECT_THAT(scanner.calls, ElementsAre("GetImageSize", "GetLastError"));
    EXPECT_EQ(tmpl[0], 0xCD);
}

TEST_F(CaptureTest, RefusesAnyImageShapeTheTemplateStepCannotRead) {
    // The size record comes from outside: byte counts that would go negative as an int32, or
    // wrap once doubled or multiplied, are refused before they size anything.
    const std::array<std::uint32_t, 3> shapes[] = {
        {200, 400, 79999},
        {199, 400, 80000},
        {200, 401, 80200},
        {400, 200, 80000},
        {0, 0, 0},
        {200, 400, 0},
        {200, 400, 160001},
        {200, 400, 0x7fffffff},
        {200, 400, 0x80000000},
        {200, 400, 0xffffffff},
        {0x80000000, 400, 80000},
        {200, 0xffffffff, 80000},
        {0x10000, 0x10000, 80000},  // width x height wraps to 0
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(::testing::PrintToString(shape));
        scanner.calls.clear();
        std::memcpy(scanner.size, shape.data(), sizeof scanner.size);
        EXPECT_EQ(capture(), 87);
        EXPECT_THAT(scanner.calls, ElementsAre("GetImageSize"));
        EXPECT_EQ(g_build.calls, 0);
        EXPECT_EQ(tmpl[0], 0xCD);
        // Refusal comes before any allocation, so the live count and the cache, whose buffer stays
        // null, are unchanged.
        EXPECT_EQ(solmirra::testing::liveAllocations(), liveBefore);
    }
    EXPECT_EQ(cache.buffer, nullptr);
}

TEST_F(CaptureTest, LargerScannerBufferIsAcceptedForTheSameShape) {
    // Larger byte counts are accepted, and the shared buffer is sized to the scanner's count, not
    // to the image.
    for (std::uint32_t bytes : {81000u, kMaxScannerImageBytes}) {
        scanner.size[2] = bytes;
        EXPECT_EQ(capture(), 0) << bytes;
        EXPECT_EQ(cache.size, static_cast<std::int32_t>(bytes));
    }
}

TEST_F(CaptureTest, NullHandleOrTemplateIsRefusedWithoutAScannerCall) {
    EXPECT_EQ(captureVeinTemplate(cache, kFakeCalls, nullptr, tmpl.data(), fakeBuild, CaptureDescriptor::none), 87);
    EXPECT_EQ(captureVeinTemplate(cache, kFakeCalls, kHandle, nullptr, fakeBuild, CaptureDescriptor::none), 87);
    EXPECT_TRUE(scanner.calls.empty());
}

TEST_F(CaptureTest, FailuresFromTheOptionOnRestoreTheOptionAndKeepTheError) {
    struct Case {
        const char* failing;
        std::uint32_t error;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"SetOptions", 0x20000005, 0x20000005},
        {"GetImage", 4306, 4306},
        // A failure without a reason must not read as success.
        {"GetImage", 0, 31},
        {"SetOptions", 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + " " + std::to_string(c.error));
        FakeScanner fresh;
        scanner = fresh;
        scanner.options = 0x800001;  // the bit was already on: it must stay on
        scanner.failing = c.failing;
        scanner.failureError = c.error;
        // The restore then fails too and overwrites lastError with 0x20000012. The lastError check
        // shows the capture sets the failing call's error back.
        scanner.cleanupError = 0x20000012;
        EXPECT_EQ(capture(), c.expected);
        EXPECT_EQ(scanner.options & kVeinCaptureOption, kVeinCaptureOption);
        EXPECT_EQ(scanner.lastError, c.error);
        EXPECT_EQ(g_build.calls, 0);
        EXPECT_EQ(cache.inUse, 0);
    }
}

TEST_F(CaptureTest, UnreadableOptionsAreRestoredAsCleared) {
    scanner.options = 0x800000;
    scanner.failing = "GetOptions";
    // With the options unreadable the capture restores as if the word were 0, so a bit that was on
    // ends cleared. The capture itself still succeeds.
    EXPECT_EQ(capture(), 0);
    EXPECT_EQ(scanner.options & kVeinCaptureOption, 0u);
}

TEST_F(CaptureTest, TemplateStepResultIsReturnedAfterTheCleanUp) {
    g_build.result = 50;
    EXPECT_EQ(capture(CaptureDescriptor::fromRuntime), 50);
    // The builder's result is returned only after the restore and SetLastError(0) have run and the
    // buffer is released.
    EXPECT_EQ(scanner.calls.back(), "SetLastError(0)");
    EXPECT_EQ(cache.inUse, 0);
}

TEST_F(CaptureTest, SharedBufferIsReusedReplacedWhenLargerAndClearedAfterRelease) {
    ASSERT_EQ(capture(), 0);
    std::uint8_t* first = cache.buffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.size, 80000);
    // The fake wrote 90 into this buffer, so zeros show it is cleared on release.
    for (int i = 0; i < 80000; ++i) ASSERT_EQ(first[i], 0) << i;

    ASSERT_EQ(capture(), 0);
    EXPECT_EQ(cache.buffer, first);

    scanner.size[2] = 96000;
    ASSERT_EQ(capture(), 0);
    EXPECT_EQ(cache.size, 96000);
    std::uint8_t* larger = cache.buffer;

    scanner.size[2] = 80000;
    ASSERT_EQ(capture(), 0);
    EXPECT_EQ(cache.buffer, larger);
    // A smaller request keeps the larger buffer rather than shrinking it.
    EXPECT_EQ(cache.size, 96000);
    for (int i = 0; i < 96000; ++i) ASSERT_EQ(larger[i], 0) << i;
    EXPECT_EQ(cache.inUse, 0);
}

TEST_F(CaptureTest, BusySharedBufferMakesTheCaptureUseAPrivateOne) {
    // The test holds the shared buffer, so the capture must take a private one and leave these
    // 0x55 bytes alone.
    ASSERT_NE(acquireCaptureBuffer(cache, kFakeCalls, 80000), nullptr);
    std::uint8_t* held = cache.buffer;
    std::memset(held, 0x55, 80000);
    EXPECT_EQ(capture(), 0);
    EXPECT_EQ(g_build.firstPixel, 90);
    EXPECT_EQ(held[0], 0x55) << "the owner's buffer was written";
    // The private buffer is freed after the capture, leaving only the held shared one.
    EXPECT_EQ(cache.inUse, 1);
    // Only the shared buffer remains allocated.
    EXPECT_EQ(solmirra::testing::liveAllocations(), liveBefore + 1);
}

TEST_F(CaptureTest, EachAllocationFailureGivesNotEnoughMemoryAndRestoresNothingItDidNotTouch) {
    // Shared buffer: the first allocation of the capture.
    solmirra::testing::failAllocationAt(1);
    // The allocation fails before the option is set, so the option word stays 0x1.
    EXPECT_EQ(capture(), 8);
    EXPECT_EQ(cache.inUse, 0);
    EXPECT_EQ(scanner.options, 0x1u);

    // Private buffer while the shared one is busy: the capture's only allocation.
    ASSERT_NE(acquireCaptureBuffer(cache, kFakeCalls, 80000), nullptr);
    const int allocations = solmirra::fixtures::expectEveryAllocationFailureGives(
        8,
        [&] {
            scanner.calls.clear();
            g_build.calls = 0;
            return capture();
        },
        [&] {
            // The private allocation comes after GetDeviceInfo and before the option is set, so a
            // failed one leaves only the three reading calls.
            EXPECT_THAT(scanner.calls, ElementsAre("GetImageSize", "GetOptions", "GetDeviceInfo"));
            EXPECT_EQ(g_build.calls, 0);
        });
    EXPECT_EQ(allocations, 1);
}

TEST(CaptureBufferCache, AcquireRaisesOnAllocationFailureAndStaysFree) {
    FakeScanner scanner;
    g_scanner = &scanner;
    CaptureBufferCache cache;
    solmirra::testing::failAllocationAt(1);
    // Allocation failure throws kstException. A null return is reserved for a buffer already in
    // use.
    EXPECT_THROW(acquireCaptureBuffer(cache, kFakeCalls, 100), kstException);
    solmirra::testing::failAllocationAt(0);
    EXPECT_EQ(cache.inUse, 0);
    EXPECT_NE(acquireCaptureBuffer(cache, kFakeCalls, 100), nullptr);
    EXPECT_EQ(acquireCaptureBuffer(cache, kFakeCalls, 100), nullptr) << "one owner at a time";
}

TEST(CaptureBufferCache, SizeBeyondWhatTheCacheCanRecordIsRefusedUntouched) {
    FakeScanner scanner;
    g_scanner = &scanner;
    CaptureBufferCache cache;
    ASSERT_NE(acquireCaptureBuffer(cache, kFakeCalls, 100), nullptr);
    releaseCaptureBuffer(cache, kFakeCalls, kHandle, true, 0);
    std::uint8_t* const kept = cache.buffer;
    const long live = solmirra::testing::liveAllocations();
    // Sizes of 0x80000000 and above do not fit the cache's int32 size. They are refused with code
    // 87, leaving buffer, size and owner as they were.
    for (std::size_t bytes : {std::size_t{0x80000000u}, std::size_t{0xffffffffu}, SIZE_MAX}) {
        SCOPED_TRACE(bytes);
        try {
            acquireCaptureBuffer(cache, kFakeCalls, bytes);
            ADD_FAILURE() << "accepted";
        } catch (const kstException& e) {
            EXPECT_EQ(e.code, 87);
        }
        EXPECT_EQ(cache.buffer, kept);
        EXPECT_EQ(cache.size, 100);
        EXPECT_EQ(cache.inUse, 0);
        EXPECT_EQ(solmirra::testing::liveAllocations(), live);
    }
    // The largest size it can record still goes through to the allocation.
    solmirra::testing::failAllocationAt(1);
    // 0x7fffffff passes the size check and reaches the allocation, which is made to fail here so
    // nothing that large is allocated.
    EXPECT_THROW(acquireCaptureBuffer(cache, kFakeCalls, 0x7fffffff), kstException);
    solmirra::testing::failAllocationAt(0);
}

TEST(SecureClear, ZeroesTheRangeAndNothingAroundIt) {
    std::array<std::uint8_t, 64> bytes;
    bytes.fill(0xA5);
    // 57 bytes from index 3 cover 3 .. 59. The three bytes before and the four after must keep
    // 0xA5.
    secureClear(bytes.data() + 3, 57);
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i >= 3 && i < 60 ? 0 : 0xA5) << i;
}

TEST(CaptureBufferCache, FreeingKeepsTheScannersLastError) {
    FakeScanner scanner;
    scanner.lastError = 0x20000001;
    g_scanner = &scanner;
    // The free must leave the scanner's last error as it was, so an error set before it is still
    // there after it.
    freePreservingScanError(kFakeCalls, veinAlloc(16));
    EXPECT_EQ(scanner.lastError, 0x20000001u);
}

}  // namespace
}  // namespace solmirra
