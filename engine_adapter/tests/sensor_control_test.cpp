/*
 * Checks the sensor control layer against the fake system, which records each driver call and
 * answers with a scripted reply or failure. Each test sets the fake's reply, failure flag or last
 * error, calls one member on a pipeline that holds only a sensor handle, and then checks the
 * result together with the recorded calls. QueryAlgorithmKind and SetIndicatorLights are tested
 * directly. ControlUnit and ControlUnitPrivileged run through one parameterized suite, because
 * both are expected to forward, refuse and fail in the same ways.
 */
#include "engine_adapter/sensor_control.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_adapter/tests/fake_adapter_system.h"

namespace haskeld {
namespace {

using test::Fake;

// An arbitrary handle value, checked against the handle each recorded call carries.
void* const kSensor = reinterpret_cast<void*>(0x5E50);

class SensorControl : public ::testing::Test {
protected:
    void SetUp() override {
        Fake().Reset();
        pipeline.SensorHandle = kSensor;
        // As the service hands over a pipeline before attach: a sensor handle and no engine
        // handle.
        pipeline.EngineHandle = KstWinBioInvalidHandle();
    }
    WINBIO_PIPELINE pipeline{};
};

TEST_F(SensorControl, AlgorithmQuerySendsNothingAndReadsTheSecondWord) {
    // The reply holds a status word and then the kind word, as the bytes in the control member
    // test below show.
    Fake().AnswerAlgorithm(0, 2);
    std::uint32_t kind = 0;
    EXPECT_EQ(QueryAlgorithmKind(&pipeline, &kind), S_OK);
    EXPECT_EQ(kind, 2u);
    ASSERT_EQ(Fake().ioCalls.size(), 1u);
    const test::IoCall& call = Fake().ioCalls[0];
    EXPECT_EQ(call.handle, kSensor);
    EXPECT_EQ(call.code, IOCTL_SENSOR_QUERY_ALGORITHM);
    EXPECT_TRUE(call.inNull);
    EXPECT_EQ(call.inSize, 0u);
    EXPECT_EQ(call.outSize, 8u);
}

struct DriverFault {
    const char* what;
    bool fails;
    std::vector<std::uint8_t> reply;
};

class AlgorithmQueryFault : public SensorControl, public ::testing::WithParamInterface<DriverFault> {};

TEST_P(AlgorithmQueryFault, GivesEFailAndLeavesTheKind) {
    Fake().ioFails = GetParam().fails;
    Fake().ioLastError = 31;
    Fake().reply = GetParam().reply;
    // Preset to 77 so the test can tell whether the kind was written on failure.
    std::uint32_t kind = 77;
    EXPECT_EQ(QueryAlgorithmKind(&pipeline, &kind), E_FAIL) << GetParam().what;
    EXPECT_EQ(kind, 77u);
}

INSTANTIATE_TEST_SUITE_P(Faults, AlgorithmQueryFault,
                         ::testing::Values(DriverFault{"driver call fails", true, {}},
                                           DriverFault{"4 bytes returned", false, {0, 0, 0, 0}},
                                           DriverFault{"status 1", false, {1, 0, 0, 0, 1, 0, 0, 0}}));

TEST_F(SensorControl, LightsSendFailureLevelThenSuccessLevel) {
    Fake().reply = {0, 0, 0, 0};
    // The arguments come in the opposite order to the bytes sent: (kLightFull, kLightOff) goes out
    // as {kLightOff, kLightFull}.
    EXPECT_EQ(SetIndicatorLights(&pipeline, kLightFull, kLightOff), S_OK);
    ASSERT_EQ(Fake().ioCalls.size(), 1u);
    const test::IoCall& call = Fake().ioCalls[0];
    EXPECT_EQ(call.code, IOCTL_SENSOR_SET_INDICATORS);
    EXPECT_EQ(call.in, (std::vector<std::uint8_t>{kLightOff, kLightFull}));
    EXPECT_EQ(call.outSize, 4u);
}

TEST_F(SensorControl, LightsFailOnShortReplyStatusOrDriverFailure) {
    // A 2-byte reply is too short, status 5 is nonzero, and the last case fails the driver call
    // itself.
    Fake().reply = {0, 0};
    EXPECT_EQ(SetIndicatorLights(&pipeline, kLightOff, kLightFull), E_FAIL);
    Fake().reply = {5, 0, 0, 0};
    EXPECT_EQ(SetIndicatorLights(&pipeline, kLightOff, kLightFull), E_FAIL);
    Fake().ioFails = true;
    EXPECT_EQ(SetIndicatorLights(&pipeline, kLightOff, kLightFull), E_FAIL);
}

// Both control members behave alike.
using ControlFn = decltype(&ControlUnit);
// One suite for both control members, each passed as a function pointer.
class ControlMember : public SensorControl, public ::testing::WithParamInterface<ControlFn> {};

TEST_P(ControlMember, ForwardsTheAlgorithmQueryWithTheReplyInTheCallersBuffer) {
    Fake().AnswerAlgorithm(0, 1);
    std::uint8_t receive[16] = {};
    // All bits are set, so a write of only the low 32 bits would not leave 8.
    std::size_t received = ~std::size_t{0};
    std::uint32_t status = 99;
    EXPECT_EQ(
        GetParam()(&pipeline, IOCTL_SENSOR_QUERY_ALGORITHM, nullptr, 0, receive, sizeof receive, &received, &status),
        S_OK);
    // The whole SIZE_T is written, not only its low half.
    EXPECT_EQ(received, 8u);
    EXPECT_EQ(status, 0u);
    const std::uint8_t expected[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(receive, expected, 8), 0);
    ASSERT_EQ(Fake().ioCalls.size(), 1u);
    // The driver is given the caller's full 16-byte buffer, not the 8 bytes the reply needs.
    EXPECT_EQ(Fake().ioCalls[0].outSize, sizeof receive);
}

TEST_P(ControlMember, PassesThroughBothPrivateCodesAsSent) {
    for (std::uint32_t code : {IOCTL_SENSOR_PASSTHROUGH_801, IOCTL_SENSOR_PASSTHROUGH_802}) {
        // Reset on each pass so the call log holds only that code's call.
        Fake().Reset();
        Fake().reply = {0xAB};
        std::uint8_t send[3] = {1, 2, 3};
        std::uint8_t receive[4] = {};
        std::size_t received = 0;
        std::uint32_t status = 99;
        EXPECT_EQ(GetParam()(&pipeline, code, send, sizeof send, receive, sizeof receive, &received, &status), S_OK);
        ASSERT_EQ(Fake().ioCalls.size(), 1u);
        EXPECT_EQ(Fake().ioCalls[0].code, code);
        EXPECT_EQ(Fake().ioCalls[0].in, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(received, 1u);
        EXPECT_EQ(receive[0], 0xAB);
    }
}

TEST_P(ControlMember, DriverFailureGivesEFailWithTheErrorAndKeepsTheSize) {
    Fake().ioFails = true;
    Fake().ioLastError = 1784;
    std::uint8_t receive[8] = {};
    std::size_t received = 12345;
    std::uint32_t status = 0;
    EXPECT_EQ(
        GetParam()(&pipeline, IOCTL_SENSOR_PASSTHROUGH_801, nullptr, 0, receive, sizeof receive, &received, &status),
        E_FAIL);
    // The driver's last error is returned in status, while received keeps its old value.
    EXPECT_EQ(status, 1784u);
    EXPECT_EQ(received, 12345u);
}

TEST_P(ControlMember, LightsAndUnknownCodesAreRefusedUnsent) {
    std::size_t received = 0;
    std::uint32_t status = 0;
    // The lights code can only be sent through SetIndicatorLights; the other three codes are not
    // in the allowed list.
    for (std::uint32_t code : {IOCTL_SENSOR_SET_INDICATORS, 0u, 0x442000u, 0x442014u}) {
        EXPECT_EQ(GetParam()(&pipeline, code, nullptr, 0, nullptr, 0, &received, &status), E_INVALIDARG)
            << std::hex << code;
    }
    EXPECT_TRUE(Fake().ioCalls.empty());
}

TEST_P(ControlMember, NullPointersGiveEPointerUnsent) {
    std::size_t received = 0;
    std::uint32_t status = 0;
    const std::uint32_t code = IOCTL_SENSOR_QUERY_ALGORITHM;
    EXPECT_EQ(GetParam()(nullptr, code, nullptr, 0, nullptr, 0, &received, &status), E_POINTER);
    EXPECT_EQ(GetParam()(&pipeline, code, nullptr, 0, nullptr, 0, nullptr, &status), E_POINTER);
    EXPECT_EQ(GetParam()(&pipeline, code, nullptr, 0, nullptr, 0, &received, nullptr), E_POINTER);
    EXPECT_TRUE(Fake().ioCalls.empty());
}

// The driver takes 32-bit lengths: a larger size or a size without a buffer would describe
// memory the caller does not have.
TEST_P(ControlMember, BuffersTheDriverCannotBeToldAreRefusedUnsent) {
    std::uint8_t buffer[4] = {};
    std::size_t received = 0;
    std::uint32_t status = 0;
    const std::uint32_t code = IOCTL_SENSOR_PASSTHROUGH_801;
    // Only where size_t is wider than 32 bits can a size of 2^32 be built; both send and receive
    // sizes are tried.
    if constexpr (sizeof(std::size_t) > 4) {
        const std::size_t huge = std::size_t{1} << 32;
        EXPECT_EQ(GetParam()(&pipeline, code, buffer, huge, buffer, 4, &received, &status), E_INVALIDARG);
        EXPECT_EQ(GetParam()(&pipeline, code, buffer, 4, buffer, huge + 4, &received, &status), E_INVALIDARG);
    }
    // A nonzero size with a null buffer is refused for both the send and the receive side.
    EXPECT_EQ(GetParam()(&pipeline, code, nullptr, 4, buffer, 4, &received, &status), E_INVALIDARG);
    EXPECT_EQ(GetParam()(&pipeline, code, buffer, 4, nullptr, 1, &received, &status), E_INVALIDARG);
    EXPECT_TRUE(Fake().ioCalls.empty());
}

// Names each instance by its index in the value list.
INSTANTIATE_TEST_SUITE_P(Members, ControlMember, ::testing::Values(&ControlUnit, &ControlUnitPrivileged),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("ControlUnit") : std::string("ControlUnitPrivileged");
                         });

}  // namespace
}  // namespace haskeld
