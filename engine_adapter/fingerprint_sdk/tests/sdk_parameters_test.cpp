/*
 * Tests the SDK's numbered parameters on a MatcherContext. Covered are frame size, template
 * capacity, the paired FAR and score-threshold levels, views and modes, and the parameters routed
 * through a scanner-access table. ParameterCase runs one optional set and one get per case on a
 * fresh context. ScannerAccessTest installs a recording fake table as the built-in scanner access,
 * together with a recorder for scan-library global parameters. The table's device is created once,
 * opened and released around each routed property, and destroyed when the context is freed. Tests
 * compare the recorded call strings and the live SDK allocation count.
 */
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"
#include "engine_adapter/fingerprint_sdk/far_tables.h"
#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"

namespace fpsdk {
namespace {

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMatcherContext(&ctx_), kSdkOk); }
    void TearDown() override { FreeMatcherContext(ctx_); }

    // Starts from a sentinel, so a get that fails without writing returns 0xDEADBEEF.
    std::uint32_t Get(std::uint32_t code, SdkResult expected = kSdkOk) {
        std::uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(GetSdkParameter(ctx_, code, &v), expected) << "get " << code;
        return v;
    }

    MatcherContext* ctx_ = nullptr;
};

// A set code no case uses, marking a case with no set step.
constexpr std::uint32_t kNoSet = 0xFFFF;
// Expected get value when the get must leave its output alone.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;

// One optional set on a fresh context, then one get.
struct ParamCase {
    const char* what;
    std::uint32_t setCode;
    std::uint64_t value;
    SdkResult setResult;
    std::uint32_t getCode;
    SdkResult getResult;
    std::uint32_t getValue;
};

// Lets gtest name a failing case by its description.
void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.what; }

class ParameterCase : public ContextTest, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(ParameterCase, SetThenGet) {
    const ParamCase& c = GetParam();
    if (c.setCode != kNoSet) {
        EXPECT_EQ(SetSdkParameter(ctx_, c.setCode, c.value), c.setResult);
    }
    std::uint32_t v = kUnwritten;
    EXPECT_EQ(GetSdkParameter(ctx_, c.getCode, &v), c.getResult);
    EXPECT_EQ(v, c.getValue);
}

// Result codes used: 0 success, 3 refused, 201 no scanner access installed. Capacity is max(2 in
// mode 2, views) x 666 + 3, so the default 5 views give 3333. The routed sets return 201, and the
// following get of 14 returns the default mode 2, which shows the set changed nothing. FAR 214748
// is about 2^31 x 1e-4.
INSTANTIATE_TEST_SUITE_P(
    Codes, ParameterCase,
    ::testing::Values(
        // Frame size: kept in range; readable, but 201 while no scanner access is installed.
        ParamCase{"width 288", 1, 288, 0, 1, 201, 288}, ParamCase{"width 605", 1, 605, 0, 1, 201, 605},
        ParamCase{"width 287", 1, 287, 3, 1, 201, 0}, ParamCase{"width 606", 1, 606, 3, 1, 201, 0},
        ParamCase{"width from the low 32 bits", 1, 0x100000000ull + 300, 0, 1, 201, 300},
        ParamCase{"height 400", 2, 400, 0, 2, 201, 400}, ParamCase{"height 399", 2, 399, 3, 2, 201, 0},
        ParamCase{"height 606", 2, 606, 3, 2, 201, 0}, ParamCase{"size not settable", 3, 100, 3, 3, 201, 0},
        // Scanner access while none is installed.
        ParamCase{"no table", kNoSet, 0, 0, 4, 0, 0}, ParamCase{"remove table", 4, 0, 0, 4, 0, 0},
        ParamCase{"install without the component", 4, 1, 2, 4, 0, 0}, ParamCase{"install value 2", 4, 2, 3, 4, 0, 0},
        ParamCase{"get 9", kNoSet, 0, 0, 9, 201, kUnwritten}, ParamCase{"set 9", 9, 1, 201, 14, 0, 2},
        ParamCase{"get 21", kNoSet, 0, 0, 21, 201, kUnwritten}, ParamCase{"set 22", 22, 1, 201, 14, 0, 2},
        ParamCase{"get 23", kNoSet, 0, 0, 23, 201, kUnwritten}, ParamCase{"set 27", 27, 1, 201, 14, 0, 2},
        ParamCase{"get 29", kNoSet, 0, 0, 29, 201, kUnwritten}, ParamCase{"set 30", 30, 0, 201, 14, 0, 2},
        // Template capacity: max(2 in mode 2, maximum views) x 666 + 3.
        ParamCase{"capacity by default", kNoSet, 0, 0, 6, 0, 3333},
        ParamCase{"capacity for one view in mode 2", 10, 1, 0, 6, 0, 1335},
        ParamCase{"capacity for ten views", 10, 10, 0, 6, 0, 6663},
        ParamCase{"capacity in mode 1", 14, 1, 0, 6, 0, 3333}, ParamCase{"capacity not settable", 6, 1, 3, 6, 0, 3333},
        // Security level: each side derives the other.
        ParamCase{"FAR 1e-4 gives 189", 7, 214748, 0, 13, 0, 189}, ParamCase{"FAR kept", 7, 214748, 0, 7, 0, 214748},
        ParamCase{"threshold 200 gives 92620", 13, 200, 0, 7, 0, 92620},
        ParamCase{"threshold 1000", 13, 1000, 0, 7, 0, 0}, ParamCase{"threshold 1001 refused", 13, 1001, 3, 13, 0, 0},
        ParamCase{"threshold refusal keeps the FAR", 13, 5000, 3, 7, 0, 471108348},
        // Views per enrollment.
        ParamCase{"views 0", 10, 0, 3, 10, 0, 5}, ParamCase{"views 11", 10, 11, 3, 10, 0, 5},
        ParamCase{"views 1", 10, 1, 0, 10, 0, 1}, ParamCase{"views 10", 10, 10, 0, 10, 0, 10},
        // Mode.
        ParamCase{"mode 0", 14, 0, 3, 14, 0, 2}, ParamCase{"mode 4", 14, 4, 3, 14, 0, 2},
        ParamCase{"mode 3", 14, 3, 0, 14, 0, 3},
        // Plain stored values.
        ParamCase{"reserved", kNoSet, 0, 0, 8, 0, 0}, ParamCase{"reserved not settable", 8, 1, 3, 8, 0, 0},
        ParamCase{"caller value 11", 11, 77, 0, 11, 0, 77}, ParamCase{"consistency check", 12, 1, 0, 12, 0, 1},
        ParamCase{"newest first", 16, 1, 0, 16, 0, 1}, ParamCase{"code 15", kNoSet, 0, 0, 15, 0, 0xFFFFFFFFu},
        ParamCase{"code 15 not settable", 15, 1, 3, 15, 0, 0xFFFFFFFFu},
        // Encoder and pairing minimums as 3v + 1.
        ParamCase{"minimum minutiae default", kNoSet, 0, 0, 17, 0, 1},
        ParamCase{"minimum minutiae 4", 17, 4, 0, 17, 0, 4}, ParamCase{"minimum minutiae 5", 17, 5, 3, 17, 0, 1},
        ParamCase{"minimum pairing 0", 18, 0, 0, 18, 0, 0}, ParamCase{"minimum pairing 5", 18, 5, 3, 18, 0, 1},
        ParamCase{"last short count", kNoSet, 0, 0, 19, 0, 0},
        ParamCase{"last short count not settable", 19, 1, 3, 19, 0, 0},
        ParamCase{"too-few flag not settable", 20, 1, 3, 20, 0, 0},
        // Caller flag 28 is set only.
        ParamCase{"flag 28 is 1", 28, 1, 0, 28, 3, kUnwritten}, ParamCase{"flag 28 is 2", 28, 2, 3, 28, 3, kUnwritten},
        // Codes without a meaning.
        ParamCase{"code 24", 24, 0, 3, 24, 3, kUnwritten}, ParamCase{"code 25", 25, 0, 3, 25, 3, kUnwritten},
        ParamCase{"code 26", 26, 0, 3, 26, 3, kUnwritten}, ParamCase{"code 0", 0, 0, 3, 0, 3, kUnwritten},
        ParamCase{"code 31", 31, 0, 3, 31, 3, kUnwritten}));

TEST_F(ContextTest, NullArgumentsAreRefused) {
    // Null output and null context are refused for both get and set.
    EXPECT_EQ(GetSdkParameter(ctx_, 7, nullptr), kSdkBadArgument);
    std::uint32_t v = 0;
    EXPECT_EQ(GetSdkParameter(nullptr, 7, &v), kSdkBadArgument);
    EXPECT_EQ(SetSdkParameter(nullptr, 7, 1), kSdkBadArgument);
}

TEST_F(ContextTest, FrameSizeFollowsWidthAndHeight) {
    // Parameter 3 is width x height: 320 x 480 = 153600, then 320 x 605 = 193600. The get still
    // writes the size while it reports no scanner access.
    ASSERT_EQ(SetSdkParameter(ctx_, 2, 480), kSdkOk);
    ASSERT_EQ(SetSdkParameter(ctx_, 1, 320), kSdkOk);
    EXPECT_EQ(Get(3, kSdkNoScannerAccess), 153600u);
    ASSERT_EQ(SetSdkParameter(ctx_, 2, 605), kSdkOk);
    EXPECT_EQ(Get(3, kSdkNoScannerAccess), 320u * 605u);
}

TEST_F(ContextTest, CallerValueFiveKeepsAllSixtyFourBits) {
    const std::uint64_t value = 0x123456789ABCDEF0ull;
    ASSERT_EQ(SetSdkParameter(ctx_, 5, value), kSdkOk);
    // Code 5 is read back through a 64-bit output, so the high half survives.
    std::uint64_t out = 0;
    ASSERT_EQ(GetSdkParameter(ctx_, 5, &out), kSdkOk);
    EXPECT_EQ(out, value);
}

TEST_F(ContextTest, CapacityByModeForOneView) {
    // For one view, mode 2 uses max(2, 1) = 2, giving 2 x 666 + 3 = 1335; modes 1 and 3 use 1,
    // giving 669.
    ASSERT_EQ(SetSdkParameter(ctx_, 10, 1), kSdkOk);
    EXPECT_EQ(Get(6), 1335u);
    ASSERT_EQ(SetSdkParameter(ctx_, 14, 1), kSdkOk);
    EXPECT_EQ(Get(6), 669u);
    ASSERT_EQ(SetSdkParameter(ctx_, 14, 3), kSdkOk);
    EXPECT_EQ(Get(6), 669u);  // modes 2 and 3 differ only here
}

// The mode switch re-derives the level that was not set last, on the new set's table.
TEST_F(ContextTest, ModeSwitchKeepsTheLevelSetLast) {
    // Here the FAR is set last. Mode 1 keeps it and re-derives the threshold as 148 on table set
    // 0, and mode 1 also brings profile 1 and smoothing kernel 5. Mode 2 re-derives 189 and
    // profile 3.
    ASSERT_EQ(SetSdkParameter(ctx_, 7, 214748), kSdkOk);
    EXPECT_EQ(Get(13), 189u);
    ASSERT_EQ(SetSdkParameter(ctx_, 14, 1), kSdkOk);
    EXPECT_EQ(Get(13), 148u);
    EXPECT_EQ(Get(7), 214748u);
    EXPECT_EQ(ctx_->profileNumber, 1u);
    EXPECT_EQ(gMatcherTuning.routineSet, 0u);
    EXPECT_EQ(gExtractionTuning.SmoothKernelSize, 5);
    ASSERT_EQ(SetSdkParameter(ctx_, 14, 2), kSdkOk);
    EXPECT_EQ(Get(13), 189u);
    EXPECT_EQ(ctx_->profileNumber, 3u);

    // Now the threshold is set last, so mode 1 keeps 200 and re-derives the FAR from set 0's table
    // instead.
    ASSERT_EQ(SetSdkParameter(ctx_, 13, 200), kSdkOk);
    EXPECT_EQ(Get(7), 92620u);
    ASSERT_EQ(SetSdkParameter(ctx_, 14, 1), kSdkOk);
    EXPECT_EQ(Get(13), 200u);
    EXPECT_EQ(Get(7), 9693u);  // set 0: the last row scoring at most 200 is {9693, 186}
}

TEST_F(ContextTest, ViewCountPutsBackTheModesTableAndRederives) {
    ASSERT_EQ(SetSdkParameter(ctx_, 14, 1), kSdkOk);
    ASSERT_EQ(SetSdkParameter(ctx_, 7, 214748), kSdkOk);
    // Switches the table behind the mode's back. Setting the view count puts back mode 1's set-0
    // table and re-derives the threshold, 148, from the kept FAR.
    SetActiveFarScoreTable(1);
    ASSERT_EQ(SetSdkParameter(ctx_, 10, 3), kSdkOk);
    EXPECT_EQ(gActiveFarScoreTable, &kFarScoreTableSet0);
    EXPECT_EQ(Get(13), 148u);
}

TEST_F(ContextTest, SwitchMatcherSetLeavesProfileAndModeAlone) {
    ASSERT_EQ(SetSdkParameter(ctx_, 7, 214748), kSdkOk);
    // Switching to set 0 changes the routine set, the table, the threshold (re-derived from the
    // FAR as 148) and the smoothing kernel, which becomes 3 rather than the 5 seen under mode 1.
    // Mode and profile stay.
    SwitchMatcherSet(ctx_, 0);
    EXPECT_EQ(gMatcherTuning.routineSet, 0u);
    EXPECT_EQ(gActiveFarScoreTable, &kFarScoreTableSet0);
    EXPECT_EQ(ctx_->scoreThreshold, 148u);
    EXPECT_EQ(ctx_->mode, 2u);
    EXPECT_EQ(ctx_->profileNumber, 3u);
    EXPECT_EQ(gExtractionTuning.SmoothKernelSize, 3);
    SwitchMatcherSet(ctx_, 1);
    EXPECT_EQ(ctx_->scoreThreshold, 189u);
}

// A scanner-access table that records what the SDK asks of it.
struct FakeScanner {
    std::vector<std::string> calls;
    // Returned by open; a non-zero value makes the SDK's open fail.
    SdkResult openResult = 0;
    SdkResult propertyResult = 0;
    // Get or set of this id returns propertyResult instead of touching properties[].
    std::uint32_t failingProperty = 0;
    bool createFails = false;
    std::uint32_t properties[16] = {0, 320, 480, 153600, 0, 1, 0, 0, 0, 7, 1, 0, 1};
    std::vector<std::string> globalCalls;
};
FakeScanner* g_fake = nullptr;
// Create returns a pointer into this static storage; no entry of the fake reads through it.
alignas(8) unsigned char g_deviceStorage[80];
ScannerDevice* const kFakeDevice = reinterpret_cast<ScannerDevice*>(g_deviceStorage);

// Entries in table order: create, open with mode and context, release, get, set, then two that do
// nothing and succeed, then destroy. Destroy nulls the caller's pointer.
const ScannerAccessTable kFakeTable = {
    [] {
        g_fake->calls.push_back("create");
        return g_fake->createFails ? nullptr : kFakeDevice;
    },
    [](ScannerDevice*, std::uint32_t mode, std::uint64_t) {
        g_fake->calls.push_back("open " + std::to_string(mode));
        return g_fake->openResult;
    },
    [](ScannerDevice*) {
        g_fake->calls.push_back("release");
        return SdkResult{0};
    },
    [](ScannerDevice*, std::uint32_t id, std::uint32_t* v) {
        g_fake->calls.push_back("get " + std::to_string(id));
        if (id == g_fake->failingProperty) return g_fake->propertyResult;
        *v = g_fake->properties[id];
        return SdkResult{0};
    },
    [](ScannerDevice*, std::uint32_t id, std::uint32_t v) {
        g_fake->calls.push_back("set " + std::to_string(id) + "=" + std::to_string(v));
        if (id == g_fake->failingProperty) return g_fake->propertyResult;
        g_fake->properties[id] = v;
        return SdkResult{0};
    },
    [](ScannerDevice*, std::uint8_t*, std::uint32_t) { return SdkResult{0}; },
    [](ScannerDevice*) { return SdkResult{0}; },
    [](ScannerDevice** d) {
        g_fake->calls.push_back(*d ? "destroy" : "destroy null");
        *d = nullptr;
    },
};
// Only destroy is filled in, so the SDK must recognise this table as not its own rather than call
// any other entry.
const ScannerAccessTable kForeignTable = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](ScannerDevice** d) {
        g_fake->calls.push_back("foreign destroy");
        *d = nullptr;
    },
};

// Logs id, name and value as one string and returns 1.
std::int32_t RecordGlobalParameter(std::uint32_t id, const char* name, std::uint64_t value) {
    g_fake->globalCalls.push_back(std::to_string(id) + " " + name + " " + std::to_string(value));
    return 1;
}

class ScannerAccessTest : public ContextTest {
protected:
    void SetUp() override {
        // The fake and the global-parameter hook are set, and the allocation count taken, before
        // the base creates the context. Teardown then checks that freeing the context gave back
        // everything installs made.
        g_fake = &fake_;
        SetBuiltInScannerAccess(&kFakeTable);
        SetScanLibraryGlobalParameter(RecordGlobalParameter);
        live_ = testing::LiveSdkAllocations();
        ContextTest::SetUp();
    }
    void TearDown() override {
        ContextTest::TearDown();
        // The base has already freed the context; nulling the pointer keeps anything later from
        // using it.
        ctx_ = nullptr;
        EXPECT_EQ(testing::LiveSdkAllocations(), live_);
        SetBuiltInScannerAccess(nullptr);
        SetScanLibraryGlobalParameter(nullptr);
        g_fake = nullptr;
    }
    void Install() {
        ASSERT_EQ(SetSdkParameter(ctx_, 4, 1), kSdkOk);
        fake_.calls.clear();
    }
    using Calls = std::vector<std::string>;
    FakeScanner fake_;
    long live_ = 0;
};

TEST_F(ScannerAccessTest, InstallReadsTheFrameSizeAndKeepsAnImageBuffer) {
    ASSERT_EQ(SetSdkParameter(ctx_, 4, 1), kSdkOk);
    // An install creates the device, opens it in mode 1, reads width, height and size, then
    // releases it. After that, get 4 reads 1 and the frame parameters hold the device's values.
    EXPECT_EQ(fake_.calls, Calls({"create", "open 1", "get 1", "get 2", "get 3", "release"}));
    EXPECT_EQ(Get(4), 1u);
    EXPECT_EQ(Get(1), 320u);
    EXPECT_EQ(Get(2), 480u);
    EXPECT_EQ(Get(3), 153600u);
    EXPECT_NE(ctx_->scannerImageBuffer, nullptr);
    // Install leaves two more live SDK allocations.
    EXPECT_EQ(testing::LiveSdkAllocations(), live_ + 2);
    // A second install reuses the device and replaces the buffer.
    fake_.calls.clear();
    ASSERT_EQ(SetSdkParameter(ctx_, 4, 1), kSdkOk);
    // The second install skips create, and the count stays at live_ + 2, so the old image buffer
    // was freed when the new one was made.
    EXPECT_EQ(fake_.calls, Calls({"open 1", "get 1", "get 2", "get 3", "release"}));
    EXPECT_EQ(testing::LiveSdkAllocations(), live_ + 2);
}

struct InstallFailure {
    const char* what;
    bool createFails;
    SdkResult openResult;
    std::uint32_t failingProperty;
    int failAllocation;
    SdkResult result;
};

class InstallFailureCase : public ScannerAccessTest, public ::testing::WithParamInterface<InstallFailure> {};

TEST_P(InstallFailureCase, ClearsTheTableAndReturnsTheFailure) {
    const InstallFailure& c = GetParam();
    fake_.createFails = c.createFails;
    fake_.openResult = c.openResult;
    fake_.failingProperty = c.failingProperty;
    fake_.propertyResult = 203;
    // In the buffer case, 1 fails the first SDK allocation during the install.
    testing::FailSdkAllocationAt(c.failAllocation);
    EXPECT_EQ(SetSdkParameter(ctx_, 4, 1), c.result) << c.what;
    testing::FailSdkAllocationAt(0);
    EXPECT_EQ(ctx_->scannerAccess, nullptr);
    EXPECT_EQ(Get(4), 0u);
    // A release is expected last only when create and open both succeeded; after a failed open
    // nothing more is called.
    if (c.openResult == 0 && !c.createFails) {
        EXPECT_EQ(fake_.calls.back(), "release");
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, InstallFailureCase,
                         ::testing::Values(InstallFailure{"create", true, 0, 0, 0, 2},
                                           InstallFailure{"open", false, 202, 0, 0, 202},
                                           InstallFailure{"width", false, 0, 1, 0, 203},
                                           InstallFailure{"size", false, 0, 3, 0, 203},
                                           InstallFailure{"buffer", false, 0, 0, 1, 2}));

// A device frame the SDK's own parameters could not set is refused; the table is taken away
// and the frame parameters keep their values.
struct FrameSizeCase {
    const char* name;
    std::uint32_t width, height;
    SdkResult result;
};

class InstallFrameSize : public ScannerAccessTest, public ::testing::WithParamInterface<FrameSizeCase> {};

// Width and height must each fit the parameter ranges, 288..605 and 400..605. The device is
// released last either way. On refusal the width and height stay 0 and no image buffer is kept.
TEST_P(InstallFrameSize, OnlyTheParameterRangesInstall) {
    const FrameSizeCase& c = GetParam();
    fake_.properties[1] = c.width;
    fake_.properties[2] = c.height;
    fake_.properties[3] = c.width * c.height;
    EXPECT_EQ(SetSdkParameter(ctx_, 4, 1), c.result);
    EXPECT_EQ(Get(4), c.result == kSdkOk ? 1u : 0u);
    EXPECT_EQ(fake_.calls.back(), "release");
    if (c.result == kSdkOk) {
        EXPECT_EQ(Get(1), c.width);
        EXPECT_EQ(Get(3), c.width * c.height);
    } else {
        EXPECT_EQ(Get(1, kSdkNoScannerAccess), 0u);
        EXPECT_EQ(Get(2, kSdkNoScannerAccess), 0u);
        EXPECT_EQ(ctx_->scannerImageBuffer, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, InstallFrameSize,
                         ::testing::Values(FrameSizeCase{"smallest", 288, 400, kSdkOk},
                                           FrameSizeCase{"largest", 605, 605, kSdkOk},
                                           FrameSizeCase{"narrow", 287, 480, kSdkBadArgument},
                                           FrameSizeCase{"wide", 606, 480, kSdkBadArgument},
                                           FrameSizeCase{"short", 320, 399, kSdkBadArgument},
                                           FrameSizeCase{"tall", 320, 606, kSdkBadArgument},
                                           FrameSizeCase{"vein_frame", 200, 400, kSdkBadArgument}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ScannerAccessTest, DevicePropertiesOpenAndCloseAroundEachAccess) {
    Install();
    // Each routed get opens in mode 0, reads one device property and releases. The routes are 9 to
    // property 6, 21 to 7, 23 to 9, 27 to 10 and 30 to 12, which give the fake's 0, 0, 7, 1 and 1.
    EXPECT_EQ(Get(9), 0u);
    EXPECT_EQ(Get(21), 0u);
    EXPECT_EQ(Get(23), 7u);
    EXPECT_EQ(Get(27), 1u);
    EXPECT_EQ(Get(30), 1u);
    EXPECT_EQ(fake_.calls, Calls({"open 0", "get 6", "release", "open 0", "get 7", "release", "open 0", "get 9",
                                  "release", "open 0", "get 10", "release", "open 0", "get 12", "release"}));
    fake_.calls.clear();
    // Only the low 32 bits of the 64-bit value reach property 8.
    EXPECT_EQ(SetSdkParameter(ctx_, 22, 0x100000001ull), kSdkOk);
    EXPECT_EQ(fake_.calls, Calls({"open 0", "set 8=1", "release"}));
}

TEST_F(ScannerAccessTest, ParameterTwentyNineTellsTheScanLibraryFirst) {
    Install();
    const std::uint64_t value = 0x100000001ull;
    // The scan library's global parameter 11 gets the full 64-bit value first; property 11 then
    // gets the low 32 bits, 1.
    EXPECT_EQ(SetSdkParameter(ctx_, 29, value), kSdkOk);
    EXPECT_EQ(fake_.globalCalls, Calls({"11 MQRV_SDK_AUX_FILES " + std::to_string(value)}));
    EXPECT_EQ(fake_.calls, Calls({"open 0", "set 11=1", "release"}));
}

TEST_F(ScannerAccessTest, WithoutTheTableNothingIsCalled) {
    // Without a table, both set and get report no scanner access, neither hook is called, and the
    // get leaves its output alone.
    EXPECT_EQ(SetSdkParameter(ctx_, 29, 1), kSdkNoScannerAccess);
    EXPECT_EQ(Get(9, kSdkNoScannerAccess), 0xDEADBEEFu);
    EXPECT_TRUE(fake_.globalCalls.empty());
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(ScannerAccessTest, OpenFailureIsReturnedWithoutPropertyOrClose) {
    Install();
    // The open's own result is returned, with no property call and no release after it.
    fake_.openResult = 202;
    EXPECT_EQ(Get(21, 202), 0xDEADBEEFu);
    EXPECT_EQ(fake_.calls, Calls({"open 0"}));
}

TEST_F(ScannerAccessTest, PropertyFailureStillCloses) {
    Install();
    // The property's result, 3, is returned, and the device is still released.
    fake_.failingProperty = 9;
    fake_.propertyResult = 3;
    EXPECT_EQ(SetSdkParameter(ctx_, 23, 10), kSdkBadArgument);
    EXPECT_EQ(fake_.calls, Calls({"open 0", "set 9=10", "release"}));
}

TEST_F(ScannerAccessTest, RemovalKeepsTheDeviceForTheNextInstall) {
    Install();
    // Removal calls nothing and keeps the device. Routed parameters report no access until the
    // next install, which starts at open 1 without a second create.
    EXPECT_EQ(SetSdkParameter(ctx_, 4, 0), kSdkOk);
    EXPECT_EQ(Get(4), 0u);
    EXPECT_EQ(Get(9, kSdkNoScannerAccess), 0xDEADBEEFu);
    EXPECT_TRUE(fake_.calls.empty());
    ASSERT_EQ(SetSdkParameter(ctx_, 4, 1), kSdkOk);
    EXPECT_EQ(fake_.calls.front(), "open 1");  // no second create
}

TEST_F(ScannerAccessTest, FreeDestroysTheDeviceEvenAfterRemoval) {
    Install();
    ASSERT_EQ(SetSdkParameter(ctx_, 4, 0), kSdkOk);
    // Freeing the context destroys the kept device even though no table is installed.
    FreeMatcherContext(ctx_);
    ctx_ = nullptr;
    EXPECT_EQ(fake_.calls, Calls({"destroy"}));
}

TEST_F(ScannerAccessTest, ForeignTableIsReportedAndReplacedOnInstall) {
    Install();
    // A table that is not the built-in one makes get 4 report it and leave its output alone.
    // Installing calls that table's destroy, then creates a fresh device from the built-in table.
    ctx_->scannerAccess = &kForeignTable;
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(GetSdkParameter(ctx_, 4, &v), kSdkForeignScannerAccess);
    EXPECT_EQ(v, 0xDEADBEEFu);
    ASSERT_EQ(SetSdkParameter(ctx_, 4, 1), kSdkOk);
    EXPECT_EQ(fake_.calls, Calls({"foreign destroy", "create", "open 1", "get 1", "get 2", "get 3", "release"}));
}

}  // namespace
}  // namespace fpsdk
