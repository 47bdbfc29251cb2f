// Ordinals 101 and 107 of the real Solmirra.dll against the simulated scanner: the exact
// sequence of scanner calls from its call log, the restored option and last error, and the
// templates they build. Also the DLL's import table.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/brivane/brivane_control.h"
#include "support/module_binding.h"
#include "support/pgm_image.h"
#include "vein_sdk/fixtures/scanner_images.h"
#include "vein_sdk/tests/library_copy.h"

namespace solmirra {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using DeviceFn = std::int32_t(WINAPI*)(void*, void*);
using TemplateFromImageFn = std::int32_t(WINAPI*)(const std::uint8_t*, std::int32_t, std::int32_t, void*);
using OpenFn = void*(WINAPI*)();
using CloseFn = BOOL(WINAPI*)(void*);
using LastErrorFn = std::uint32_t(WINAPI*)();
using Template = std::array<std::uint8_t, 6538>;

// Little-endian 16-bit field: bytes 0x00 and 0x01 at offsets 10 and 11 read as 256.
std::uint16_t field16(const Template& t, std::size_t offset) {
    return static_cast<std::uint16_t>(t[offset] | (t[offset + 1] << 8));
}

// Each test starts from a reset simulator holding the frame file, option word 0x1 and device code
// 7, with a device handle open and an empty call log.
class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        solmirra_ = LoadLibraryW(L"Solmirra.dll");
        ASSERT_NE(solmirra_, nullptr) << GetLastError();
        // Looked up, not loaded: the scanner library must already be in the process as an import
        // of the library under test.
        brivane_ = GetModuleHandleW(L"Brivane.dll");
        ASSERT_NE(brivane_, nullptr);
        command_ = support::bindName<BrivaneSimCommandFn>(brivane_, "BrivaneSimCommand");
        ASSERT_NE(command_, nullptr);
        framePath_ = solmirra::test::utf8(solmirra::test::programDirectory()) + "capture_frame.pgm";
        ASSERT_TRUE(support::writePgm(framePath_, image_.data(), 200, 400));
        sim("reset");
        sim("frame=" + framePath_);
        sim("options=0x1");
        sim("device_code=7");
        handle_ = support::bindOrdinal<OpenFn>(brivane_, 1)();
        ASSERT_NE(handle_, nullptr);
        // Cleared after the open, so the log holds only the calls the library itself makes.
        sim("clear_log");
    }
    void TearDown() override {
        // The handle is closed through the scanner's ordinal 2 before the reset, and the library
        // is freed last.
        if (handle_) support::bindOrdinal<CloseFn>(brivane_, 2)(handle_);
        sim("reset");
        if (solmirra_) FreeLibrary(solmirra_);
    }

    std::string sim(const std::string& line) {
        char out[65536] = {};
        // Every command must report 1; the reply text is handed back whatever it holds.
        EXPECT_EQ(command_(line.c_str(), out, sizeof out), 1) << line;
        return out;
    }
    std::vector<std::string> callLog() {
        std::istringstream in(sim("log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::uint32_t options() { return static_cast<std::uint32_t>(std::stoul(sim("get_options"))); }
    std::uint32_t scannerLastError() { return support::bindOrdinal<LastErrorFn>(brivane_, 20)(); }

    std::int32_t capture(int ordinal, Template& t) {
        return support::bindOrdinal<DeviceFn>(solmirra_, ordinal)(handle_, t.data());
    }
    // What ordinal 100 or 104 makes of the scanner's image in a buffer whose header already
    // names `deviceCode`.
    Template fromImage(int ordinal, std::uint8_t deviceCode) {
        Template t{};
        // Only byte 9, the device code, varies between calls. The frame's dimensions are passed as
        // 400 then 200, over the same pixels the frame file carries.
        const std::uint8_t header[] = {'K', 'V', 'S', '1', 32, 0, 0x6A, 0x18, 0, deviceCode};
        std::memcpy(t.data(), header, sizeof header);
        EXPECT_EQ(support::bindOrdinal<TemplateFromImageFn>(solmirra_, ordinal)(image_.data(), 400, 200, t.data()), 0);
        return t;
    }

    // The frame file and fromImage share this image, so a captured template and a directly built
    // one come from the same pixels.
    const std::vector<std::uint8_t> image_ = solmirra::test_images::scannerFingerImage(11);
    HMODULE solmirra_ = nullptr;
    HMODULE brivane_ = nullptr;
    BrivaneSimCommandFn command_ = nullptr;
    std::string framePath_;
    void* handle_ = nullptr;
};

// Each entry is the scanner ordinal, the call and its arguments. The vein bit 0x800000 is switched
// on before the image is taken and written back to its former state afterwards, and then the last
// error is reset to 0.
const std::vector<std::string> kSequence = {
    "3 GetImageSize ptr",
    "7 GetOptions ptr",
    "19 GetDeviceInfo ptr",
    "6 SetOptions ptr mask=0x800000 values=0x800000",
    "4 GetImage ptr null",
    "20 GetLastError",
    "6 SetOptions ptr mask=0x800000 values=0x1",
    "21 SetLastError 0x0",
};

TEST_F(Capture, WithoutDescriptorRunsTheScannerSequenceAndBuildsAsOrdinal100) {
    Template t;
    t.fill(0xCD);  // an uninitialised buffer
    ASSERT_EQ(capture(101, t), 0);
    EXPECT_THAT(callLog(), ElementsAreArray(kSequence));
    EXPECT_EQ(options(), 0x1u);
    EXPECT_EQ(t[9], 7) << "device code";
    EXPECT_EQ(field16(t, 10), 0) << "descriptor size must not be left to the buffer's garbage";
    const Template expected = fromImage(100, 7);
    // The descriptor would start at 6282, and ordinal 101 writes none there, so only the payload
    // is compared.
    EXPECT_TRUE(std::equal(t.begin() + 32, t.begin() + 6282, expected.begin() + 32)) << "payload";
    EXPECT_EQ(t[8], expected[8]) << "quality grade";
    // Bytes 12 to 31 must keep the 0xCD fill: only the header fields and the payload are written.
    for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(t[i], 0xCD) << "reserved byte " << i << " is the caller's";
}

TEST_F(Capture, WithDescriptorAddsTheRuntimesDescriptor) {
    Template t{};
    ASSERT_EQ(capture(107, t), 0);
    EXPECT_THAT(callLog(), ElementsAreArray(kSequence));
    EXPECT_EQ(field16(t, 10), 256);
    const Template expected = fromImage(104, 7);
    // Compared to the end of the buffer, because ordinal 107 writes the 256-byte descriptor after
    // the payload, as ordinal 104 does.
    EXPECT_TRUE(std::equal(t.begin() + 32, t.end(), expected.begin() + 32)) << "payload and descriptor";
    // Equality alone would also pass if both descriptors were all zero.
    EXPECT_FALSE(std::all_of(t.begin() + 6282, t.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Capture, DeviceCode26TakesTheEdgeGuidedPipeline) {
    sim("device_code=26");
    Template t{};
    ASSERT_EQ(capture(101, t), 0);
    EXPECT_EQ(t[9], 26);
    // The header's device code steers the image pipeline: the capture with code 26 must equal
    // ordinal 100 run with code 26 and differ from code 0.
    const Template edgeGuided = fromImage(100, 26);
    const Template plain = fromImage(100, 0);
    EXPECT_TRUE(std::equal(t.begin() + 32, t.begin() + 6282, edgeGuided.begin() + 32));
    EXPECT_FALSE(std::equal(t.begin() + 32, t.begin() + 6282, plain.begin() + 32));
}

TEST_F(Capture, FailingDeviceInformationGivesDeviceCodeZero) {
    // A failing device-information call is not fatal; byte 9 becomes 0 instead of keeping the 0xCD
    // fill.
    sim("fail=19:0x20000001");
    Template t;
    t.fill(0xCD);
    ASSERT_EQ(capture(101, t), 0);
    EXPECT_EQ(t[9], 0);
}

TEST_F(Capture, SizeCallFailureReturnsItsErrorBeforeAnyOptionIsTouched) {
    // Ordinal 3 fails with this code. The capture must return what GetLastError then reports,
    // touch no option and leave the template all zero.
    sim("fail=3:0x20000002");
    Template t{};
    EXPECT_EQ(capture(101, t), 0x20000002);
    EXPECT_THAT(callLog(), ElementsAre("3 GetImageSize ptr", "20 GetLastError"));
    EXPECT_EQ(t, Template{});
}

TEST_F(Capture, ImageOfAnotherShapeIsRefusedBeforeAnyOptionIsTouched) {
    // Each setting changes the reported width, height or byte count. Every one must give 87, with
    // the size call the only one logged.
    for (const char* shape : {"width=199", "bytes=79999", "height=401", "bytes=160001", "bytes=0x7fffffff",
                              "bytes=0x80000000", "bytes=0xffffffff"}) {
        SCOPED_TRACE(shape);
        // The simulator is reset on each round so that one shape setting does not carry into the
        // next.
        sim("reset");
        sim("frame=" + framePath_);
        sim(shape);
        Template t{};
        EXPECT_EQ(capture(107, t), 87);
        EXPECT_THAT(callLog(), ElementsAre("3 GetImageSize ptr"));
        EXPECT_EQ(t, Template{});
    }
}

TEST_F(Capture, FailuresFromTheOptionOnRestoreTheOptionAndKeepTheError) {
    struct Case {
        const char* failure;
        std::uint32_t lastError;
        std::int32_t result;
    };
    const Case cases[] = {
        {"fail=6@1:0x20000005", 0x20000005, 0x20000005},
        {"fail=4:4306", 4306, 4306},
        {"fail=4:0", 0, 31},  // a failure without a reason is still a failure
    };
    for (int ordinal : {101, 107}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(ordinal) + " " + c.failure);
            sim(c.failure);
            sim("clear_log");
            Template t{};
            EXPECT_EQ(capture(ordinal, t), c.result);
            const auto log = callLog();
            // The result's error, then the clean-up: error saved, option restored, error put back.
            char restored[32];
            // Matched against the log as lower-case hex without padding, so 4306 appears as
            // 0x10d2.
            std::snprintf(restored, sizeof restored, "21 SetLastError 0x%x", c.lastError);
            ASSERT_GE(log.size(), 4u);
            EXPECT_THAT(std::vector<std::string>(log.end() - 4, log.end()),
                        ElementsAre("20 GetLastError", "20 GetLastError", "6 SetOptions ptr mask=0x800000 values=0x1",
                                    restored));
            // After any failure the option word is back to 0x1, and the scanner's last error is
            // the one the result came from: 0 in the case that returns 31.
            EXPECT_EQ(options(), 0x1u) << "vein option back off";
            EXPECT_EQ(scannerLastError(), c.lastError);
            // The frame and option word are restored so that the next case starts as SetUp left
            // things.
            sim("reset");
            sim("frame=" + framePath_);
            sim("options=0x1");
        }
    }
}

// The vein bit is already on when the device is opened. The restore must write back that prior
// state, so the word stays 0x800001.
TEST_F(Capture, OptionBitAlreadyOnStaysOn) {
    support::bindOrdinal<CloseFn>(brivane_, 2)(handle_);
    sim("options=0x800001");
    handle_ = support::bindOrdinal<OpenFn>(brivane_, 1)();
    Template t{};
    ASSERT_EQ(capture(101, t), 0);
    EXPECT_EQ(options(), 0x800001u);
}

TEST_F(Capture, NullHandleOrTemplateIsRefused) {
    Template t{};
    auto fn = support::bindOrdinal<DeviceFn>(solmirra_, 101);
    // A null handle or a null template gives 87 before any scanner call is logged.
    EXPECT_EQ(fn(nullptr, t.data()), 87);
    EXPECT_EQ(support::bindOrdinal<DeviceFn>(solmirra_, 107)(handle_, nullptr), 87);
    EXPECT_TRUE(callLog().empty());
}

// The library imports from the scanner library exactly the operations it uses, by ordinal.
TEST(SolmirraImports, ScannerLibraryOrdinalsOnly) {
    // Walks the PE import directory of the loaded image, reading its headers as 64-bit.
    HMODULE module = LoadLibraryW(L"Solmirra.dll");
    ASSERT_NE(module, nullptr);
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    std::vector<std::uint64_t> ordinals;
    int scannerDescriptors = 0;
    // The descriptor array ends with an entry whose Name is 0.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "Brivane.dll") != 0) continue;
        ++scannerDescriptors;
        auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA64*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        for (; thunk->u1.Ordinal; ++thunk) {
            // The high bit marks an ordinal, so any import by name fails here.
            ASSERT_TRUE(IMAGE_SNAP_BY_ORDINAL64(thunk->u1.Ordinal)) << "an import by name";
            ordinals.push_back(IMAGE_ORDINAL64(thunk->u1.Ordinal));
        }
    }
    FreeLibrary(module);
    // There must be exactly one descriptor for the scanner library. After sorting, the ordinals
    // must be exactly these seven, so a duplicate fails too.
    EXPECT_EQ(scannerDescriptors, 1);
    std::sort(ordinals.begin(), ordinals.end());
    EXPECT_THAT(ordinals, ElementsAre(3, 4, 6, 7, 19, 20, 21));
}

}  // namespace
}  // namespace solmirra
