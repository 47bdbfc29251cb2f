// The simulated scanner as its callers see it: loaded as a DLL, operations bound by ordinal.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/brivane/brivane_api.h"
#include "platform/brivane/brivane_control.h"
#include "support/module_binding.h"
#include "support/pgm_image.h"

namespace {

// Loads the DLL once for the suite and binds its command export by name; SetUp sends reset before
// each test, so frames, failures, settings and the log start empty.
class BrivaneSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadLibraryW(L"Brivane.dll");
        ASSERT_NE(module_, nullptr);
        command_ = support::bindName<BrivaneSimCommandFn>(module_, "BrivaneSimCommand");
        ASSERT_NE(command_, nullptr);
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }
    void SetUp() override { ASSERT_TRUE(run("reset")); }

    template <typename Fn>
    static Fn op(int ordinal) {
        Fn p = support::bindOrdinal<Fn>(module_, ordinal);
        EXPECT_NE(p, nullptr) << "ordinal " << ordinal;
        return p;
    }
    // The buffer caps answers at 8191 characters; the result is true only when the command was
    // understood.
    static bool run(const std::string& cmd, std::string* answer = nullptr) {
        char buf[8192];
        const int ok = command_(cmd.c_str(), buf, sizeof buf);
        if (answer) *answer = buf;
        return ok == 1;
    }
    static std::string log() {
        std::string s;
        run("log", &s);
        return s;
    }

    static HMODULE module_;
    static BrivaneSimCommandFn command_;
};
HMODULE BrivaneSim::module_ = nullptr;
BrivaneSimCommandFn BrivaneSim::command_ = nullptr;

using OpenFn = BrivaneDeviceHandle(WINAPI*)();
using CloseFn = BOOL(WINAPI*)(BrivaneDeviceHandle);
using SizeFn = BOOL(WINAPI*)(BrivaneDeviceHandle, std::uint32_t*);
using ImageFn = BOOL(WINAPI*)(BrivaneDeviceHandle, void*, void*);
using SetOptFn = BOOL(WINAPI*)(BrivaneDeviceHandle, std::uint32_t, std::uint32_t);
using GetOptFn = BOOL(WINAPI*)(BrivaneDeviceHandle, std::uint32_t*);
using InfoFn = BOOL(WINAPI*)(BrivaneDeviceHandle, std::uint8_t*);
using GetErrFn = std::uint32_t(WINAPI*)();
using SetErrFn = BOOL(WINAPI*)(std::uint32_t);
using GlobalGetFn = BOOL(WINAPI*)(std::uint32_t, double*);

// A thread entry has the system's calling convention, which a lambda does not in a 32-bit build.
DWORD WINAPI ReadLastErrorOnThisThread(LPVOID result) {
    *static_cast<std::uint32_t*>(result) = support::bindOrdinal<GetErrFn>(GetModuleHandleW(L"Brivane.dll"), 20)();
    return 0;
}

// Only BrivaneSimCommand is found by name; the operations are reached through these ordinals
// alone.
TEST_F(BrivaneSim, EveryImportedOrdinalResolvesAndNoneByName) {
    for (int ordinal : {1, 2, 3, 4, 5, 6, 7, 19, 20, 21, 141, 144, 145, 146, 500})
        EXPECT_NE(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
    EXPECT_EQ(GetProcAddress(module_, "BrivaneGetImage"), nullptr);
}

TEST_F(BrivaneSim, ServesFramesInTurnAtTheReportedSize) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string a = std::string(dir) + "brivane_a.pgm", b = std::string(dir) + "brivane_b.pgm";
    std::uint8_t pa[6] = {1, 2, 3, 4, 5, 6}, pb[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(support::writePgm(a, pa, 3, 2));
    ASSERT_TRUE(support::writePgm(b, pb, 3, 2));
    // Two 3 x 2 frames, so the size comes from the first: 3, 2 and 3 * 2 = 6 bytes.
    ASSERT_TRUE(run("frame=" + a));
    ASSERT_TRUE(run("frame=" + b));

    BrivaneDeviceHandle h = op<OpenFn>(1)();
    ASSERT_NE(h, nullptr);
    std::uint32_t size[3] = {};
    ASSERT_TRUE(op<SizeFn>(3)(h, size));
    EXPECT_EQ(size[0], 3u);
    EXPECT_EQ(size[1], 2u);
    EXPECT_EQ(size[2], 6u);
    std::uint8_t buf[6];
    ASSERT_TRUE(op<ImageFn>(4)(h, buf, nullptr));
    EXPECT_EQ(std::string(buf, buf + 6), std::string(pa, pa + 6));
    ASSERT_TRUE(op<ImageFn>(4)(h, buf, nullptr));
    EXPECT_EQ(buf[0], 9);
    // The third read wraps back to the first frame.
    ASSERT_TRUE(op<ImageFn>(4)(h, buf, nullptr));
    EXPECT_EQ(buf[0], 1);
    op<CloseFn>(2)(h);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST_F(BrivaneSim, OptionsDeviceCodeAndCallLog) {
    ASSERT_TRUE(run("device_code=26"));
    ASSERT_TRUE(run("options=0x1"));
    BrivaneDeviceHandle h = op<OpenFn>(1)();
    // Cleared after the open, so the log holds only the calls below.
    ASSERT_TRUE(run("clear_log"));
    ASSERT_TRUE(op<SetOptFn>(6)(h, 0x800000, 0x800000));
    std::uint32_t options = 0;
    ASSERT_TRUE(op<GetOptFn>(7)(h, &options));
    // Options start at 0x1. Setting bit 0x800000 keeps bit 0x1, giving 0x800001; then mask 0x1
    // with values 0 clears it, giving 0x800000.
    EXPECT_EQ(options, 0x800001u);
    ASSERT_TRUE(op<SetOptFn>(6)(h, 0x1, 0));
    ASSERT_TRUE(op<GetOptFn>(7)(h, &options));
    EXPECT_EQ(options, 0x800000u);
    std::uint8_t info[16];
    ASSERT_TRUE(op<InfoFn>(19)(h, info));
    EXPECT_EQ(info[4], 26);
    EXPECT_EQ(log(),
              "6 SetOptions ptr mask=0x800000 values=0x800000\n"
              "7 GetOptions ptr\n"
              "6 SetOptions ptr mask=0x1 values=0x0\n"
              "7 GetOptions ptr\n"
              "19 GetDeviceInfo ptr\n");
    op<CloseFn>(2)(h);
}

TEST_F(BrivaneSim, InjectedFailuresSetThePerThreadLastError) {
    BrivaneDeviceHandle h = op<OpenFn>(1)();
    // Lets one call of ordinal 3 through, fails the next with 0x20000004, and is then removed.
    ASSERT_TRUE(run("fail=3@2:0x20000004"));
    ASSERT_TRUE(run("fail=4:0"));
    std::uint32_t size[3];
    EXPECT_TRUE(op<SizeFn>(3)(h, size));
    EXPECT_FALSE(op<SizeFn>(3)(h, size));
    EXPECT_EQ(op<GetErrFn>(20)(), 0x20000004u);
    EXPECT_EQ(GetLastError(), 0x20000004u);
    EXPECT_TRUE(op<SizeFn>(3)(h, size)) << "an @N failure happens once";

    // No frames are loaded, so the reported size is the default 200 x 400 bytes.
    std::uint8_t buf[200 * 400];
    op<SetErrFn>(21)(77);
    // The injected error 0 replaces the 77 set just before.
    EXPECT_FALSE(op<ImageFn>(4)(h, buf, nullptr));
    EXPECT_EQ(op<GetErrFn>(20)(), 0u) << "error 0 can be injected";
    EXPECT_FALSE(op<ImageFn>(4)(h, buf, nullptr)) << "without @N every call fails";

    // Last errors are per thread.
    op<SetErrFn>(21)(5);
    // The thread's result lives on the heap: should the wait time out, the thread may still
    // write it, so it is then left allocated.
    auto* other = new std::uint32_t(1234);
    // A new thread starts with last error 0, while this thread keeps the 5 it set.
    HANDLE t = CreateThread(nullptr, 0, ReadLastErrorOnThisThread, other, 0, nullptr);
    ASSERT_NE(t, nullptr) << GetLastError();
    const DWORD waited = WaitForSingleObject(t, 10000);
    CloseHandle(t);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the other thread did not finish";
    const std::uint32_t otherError = *other;
    delete other;
    EXPECT_EQ(otherError, 0u);
    EXPECT_EQ(op<GetErrFn>(20)(), 5u);
    op<CloseFn>(2)(h);
}

TEST_F(BrivaneSim, GlobalParameterFourteenIsTheDefaultThreshold) {
    // strtod gives the same double as the literal, so an exact comparison holds.
    ASSERT_TRUE(run("mqrv=0.0007"));
    double v = 0;
    ASSERT_TRUE(op<GlobalGetFn>(145)(14, &v));
    EXPECT_EQ(v, 0.0007);
    EXPECT_FALSE(op<GlobalGetFn>(145)(13, &v));
    EXPECT_FALSE(run("no such command"));
    // x is not a number, so the failure is refused.
    EXPECT_FALSE(run("fail=x:1"));
}

}  // namespace
