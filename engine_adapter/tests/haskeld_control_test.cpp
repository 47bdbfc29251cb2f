// ControlUnit and ControlUnitPrivileged through the shipped DLL against the simulated driver:
// which codes reach the driver, with which buffers, and what the caller gets back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_adapter/tests/haskeld_test_host.h"

namespace haskeld {
namespace {

using test::HaskeldTest;
using test::kFingerprint;
using test::kVein;

// Sentinels written into the received count and the status before a call; if both are still there
// afterwards, the member wrote neither out-parameter, which is how the tests tell that a call was
// refused before it reached the driver.
constexpr std::size_t kUntouched = 0x5A5A;
// Checked alongside kUntouched: a status still holding this value means the member never set it.
constexpr std::uint32_t kStatusUntouched = 0xA5A5;

// One control code with the bytes sent and the size of the caller's buffer; reply is the leading
// part of that buffer that the member reports through the received count, and reachesDriver false
// means the code must be refused with no IOCTL issued at all.
struct ControlCase {
    const char* name;
    std::uint32_t code;
    std::vector<std::uint8_t> send;
    std::size_t receiveSize;
    KstHResult expect;
    std::vector<std::uint8_t> reply;  // what the caller's buffer holds, ReceiveDataSize its length
    bool reachesDriver;
};

// A copy of the simulated driver's fixed reply to 0x442008, so cases can compare against all of it
// or, for a two-byte buffer, against only its first two bytes.
const std::vector<std::uint8_t> k802(std::begin(wbfhost::kPassthrough802Reply),
                                     std::end(wbfhost::kPassthrough802Reply));

// 0x442004, 0x442008 and 0x44200C are forwarded; 0x442010, 0x442014, zero and a code of another
// device type are refused with E_INVALIDARG. On a vein unit the algorithm query fills 8 bytes with
// status 0 and kind 2. Passthrough801 expects the sent bytes back reversed ({1,2,3} gives
// {3,2,1}), and a 2-byte buffer for 0x442008 still succeeds with the reply cut to 2 bytes.
const ControlCase kControls[] = {
    {"QueryAlgorithm", 0x44200C, {}, 8, S_OK, {0, 0, 0, 0, 2, 0, 0, 0}, true},
    {"Passthrough801", 0x442004, {1, 2, 3}, 8, S_OK, {3, 2, 1}, true},
    {"Passthrough801NoInput", 0x442004, {}, 8, S_OK, {}, true},
    {"Passthrough802", 0x442008, {9}, 16, S_OK, k802, true},
    {"Passthrough802ShortBuffer", 0x442008, {}, 2, S_OK, {k802[0], k802[1]}, true},
    {"Lights", 0x442010, {0, 100}, 4, E_INVALIDARG, {}, false},
    {"NextCode", 0x442014, {}, 8, E_INVALIDARG, {}, false},
    {"Zero", 0, {}, 8, E_INVALIDARG, {}, false},
    {"OtherDevice", 0x2D200C, {}, 8, E_INVALIDARG, {}, false},
};

// Pairs a case with the member to call, so each code runs through both ControlUnit and
// ControlUnitPrivileged.
struct ControlParam {
    ControlCase c;
    bool privileged;
};

// All plain cases first, then all privileged ones: 2 × 9 = 18 parameters.
std::vector<ControlParam> BothMembers() {
    std::vector<ControlParam> out;
    for (bool privileged : {false, true})
        for (const ControlCase& c : kControls) out.push_back({c, privileged});
    return out;
}

class HaskeldControl : public HaskeldTest {
protected:
    // Both members share one function type, so each test body exercises whichever one the
    // parameter picks.
    PIBIO_ENGINE_CONTROL_UNIT_FN Member(bool privileged) {
        return privileged ? table_->ControlUnitPrivileged : table_->ControlUnit;
    }
};

class HaskeldControlCode : public HaskeldControl, public ::testing::WithParamInterface<ControlParam> {};

TEST_P(HaskeldControlCode, ForwardsOnlyThePrivateCodes) {
    const ControlCase& c = GetParam().c;
    WINBIO_PIPELINE* unit = Attached(kVein);
    // Attach's own algorithm query is cleared from the log, so only the control call is counted.
    Os().ClearDriverCalls();
    std::vector<std::uint8_t> send = c.send;
    // Filled with 0xEE so the comparison below sees what the member actually wrote; only the first
    // `received` bytes are compared.
    std::vector<std::uint8_t> receive(c.receiveSize, 0xEE);
    std::size_t received = kUntouched;
    std::uint32_t status = kStatusUntouched;
    // An empty send goes as a null pointer with size 0, the form the no-input cases need.
    EXPECT_EQ(Member(GetParam().privileged)(unit, c.code, send.empty() ? nullptr : send.data(), send.size(),
                                            receive.data(), receive.size(), &received, &status),
              c.expect);
    const auto calls = Os().DriverCalls();
    // A refused code leaves no driver call and both out-parameters as set.
    if (!c.reachesDriver) {
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(received, kUntouched);
        EXPECT_EQ(status, kStatusUntouched);
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, c.code);
    EXPECT_EQ(calls[0].handle, wbfhost::SimulatedSensorHandle());
    // The driver gets exactly the caller's bytes and sizes, on the unit's sensor handle, as a
    // synchronous call.
    EXPECT_EQ(calls[0].input, c.send);
    EXPECT_EQ(calls[0].inputSize, c.send.size());
    EXPECT_EQ(calls[0].outputSize, c.receiveSize);
    EXPECT_FALSE(calls[0].overlapped);
    EXPECT_EQ(status, 0u);
    // The received count must match the reply length before the bytes themselves are compared.
    ASSERT_EQ(received, c.reply.size());
    EXPECT_EQ(std::vector<std::uint8_t>(receive.begin(), receive.begin() + received), c.reply);
}

// Names read as Plain or Privileged followed by the case name, for example PrivilegedLights.
INSTANTIATE_TEST_SUITE_P(Codes, HaskeldControlCode, ::testing::ValuesIn(BothMembers()), [](const auto& info) {
    return std::string(info.param.privileged ? "Privileged" : "Plain") + info.param.c.name;
});

class HaskeldControlMember : public HaskeldControl, public ::testing::WithParamInterface<bool> {};

TEST_P(HaskeldControlMember, PointerAndSizeChecksSendNothing) {
    auto member = Member(GetParam());
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    Os().ClearDriverCalls();
    std::uint8_t send[4] = {1, 2, 3, 4};
    std::uint8_t receive[8] = {};
    std::size_t received = kUntouched;
    std::uint32_t status = kStatusUntouched;
    // 2^32, so that 2^32 + 4 and 2^32 + 8 are sizes that do not fit the DWORD lengths
    // DeviceIoControl takes; the member must refuse them rather than pass them on.
    const std::size_t above32 = std::size_t{1} << 32;

    // A null unit, a null received pointer and a null status pointer each give E_POINTER.
    EXPECT_EQ(member(nullptr, 0x44200C, nullptr, 0, receive, 8, &received, &status), E_POINTER);
    EXPECT_EQ(member(unit, 0x44200C, nullptr, 0, receive, 8, nullptr, &status), E_POINTER);
    EXPECT_EQ(member(unit, 0x44200C, nullptr, 0, receive, 8, &received, nullptr), E_POINTER);
    // Pointer checks come before the code check.
    EXPECT_EQ(member(unit, 0x442010, send, 2, receive, 4, &received, nullptr), E_POINTER);
    // Sizes over 32 bits, and a nonzero size with a null buffer, are refused as E_INVALIDARG.
    EXPECT_EQ(member(unit, 0x442004, send, above32 + 4, receive, 8, &received, &status), E_INVALIDARG);
    EXPECT_EQ(member(unit, 0x442004, send, 4, receive, above32 + 8, &received, &status), E_INVALIDARG);
    EXPECT_EQ(member(unit, 0x442004, nullptr, 4, receive, 8, &received, &status), E_INVALIDARG);
    EXPECT_EQ(member(unit, 0x442004, send, 4, nullptr, 8, &received, &status), E_INVALIDARG);
    // None of the calls above reached the driver or wrote either out-parameter.
    EXPECT_TRUE(Os().DriverCalls().empty());
    EXPECT_EQ(received, kUntouched);
    EXPECT_EQ(status, kStatusUntouched);
}

TEST_P(HaskeldControlMember, ADriverFailureReachesTheCallerAsItsError) {
    auto member = Member(GetParam());
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    std::uint8_t receive[8] = {};
    std::size_t received = kUntouched;
    std::uint32_t status = kStatusUntouched;

    // The simulated algorithm query now fails: the member answers E_FAIL, passes the Win32 error
    // through the status, and leaves the received count unset.
    Os().Driver().algorithmError = ERROR_DEVICE_NOT_CONNECTED;
    EXPECT_EQ(member(unit, 0x44200C, nullptr, 0, receive, 8, &received, &status), E_FAIL);
    EXPECT_EQ(status, static_cast<std::uint32_t>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(received, kUntouched);

    // passthroughError makes 0x442008 fail the same way, this time with ERROR_BUSY.
    Os().Driver().passthroughError = ERROR_BUSY;
    std::uint8_t send[2] = {5, 6};
    EXPECT_EQ(member(unit, 0x442008, send, 2, receive, 8, &received, &status), E_FAIL);
    EXPECT_EQ(status, static_cast<std::uint32_t>(ERROR_BUSY));
    EXPECT_EQ(received, kUntouched);

    // A buffer the driver finds too small is the driver's failure too.
    Os().Driver() = {};
    // Resetting the simulated driver to its defaults clears both errors; a 4-byte buffer for the
    // 8-byte algorithm answer then fails in the driver with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(member(unit, 0x44200C, nullptr, 0, receive, 4, &received, &status), E_FAIL);
    EXPECT_EQ(status, static_cast<std::uint32_t>(ERROR_INSUFFICIENT_BUFFER));

    // A short reply is passed on as it is.
    Os().Driver().passthroughReplyLimit = 1;
    // With the reply capped at one byte, 0x442004 reverses {5, 6} and returns only its first byte,
    // 6, and this still counts as success.
    EXPECT_EQ(member(unit, 0x442004, send, 2, receive, 8, &received, &status), S_OK);
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(receive[0], 6);
    EXPECT_EQ(status, 0u);
}

// ::testing::Bool() yields false (Plain) and then true (Privileged).
INSTANTIATE_TEST_SUITE_P(Members, HaskeldControlMember, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Privileged" : "Plain"); });

}  // namespace
}  // namespace haskeld
