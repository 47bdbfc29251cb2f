// A sensor driver that refuses the lights, through the shipped DLL: every member that sets
// them gives the results and codes it gives with lights that work, and still asks for the
// pattern it would show.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "engine_adapter/tests/haskeld_test_records.h"

namespace haskeld {
namespace {

using namespace test;

struct LightsDriver {
    const char* name;
    DWORD error;           // the call fails with this last error
    std::uint32_t status;  // or answers this status
    bool shortReply;       // or answers two bytes of it
};

constexpr LightsDriver kDrivers[] = {
    {"working", 0, 0, false},
    {"unknown_code", ERROR_INVALID_FUNCTION, 0, false},
    {"device_failure", ERROR_GEN_FAILURE, 0, false},
    {"failure_status", 0, 5, false},
    {"short_reply", 0, 0, true},
};

class HaskeldLights : public MemberTest, public ::testing::WithParamInterface<LightsDriver> {
protected:
    void Refuse() {
        const LightsDriver& d = GetParam();
        Os().Driver().indicatorError = d.error;
        Os().Driver().indicatorStatus = d.status;
        Os().Driver().indicatorShortReply = d.shortReply;
    }

    // The patterns asked for since the last ClearLights; the driver refused each as scripted.
    std::vector<LightPattern> LightsAsked() {
        std::vector<LightPattern> out = Lights();
        ClearLights();
        return out;
    }
};

TEST_P(HaskeldLights, VerifyAndIdentifyAnswerAsWithWorkingLights) {
    const std::vector<std::uint8_t> payload = {'p', 1};
    storage_.Seed(RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(1))), payload));
    WINBIO_PIPELINE* unit = Attached(kVein);
    Refuse();
    ClearLights();

    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
    VerifyOut v = Verify(unit, GuidIdentity(1), 1);
    EXPECT_EQ(v.hr, S_OK);
    EXPECT_EQ(v.match, 1);
    ASSERT_EQ(v.payloadSize, payload.size());
    EXPECT_EQ(std::vector<std::uint8_t>(v.payload, v.payload + v.payloadSize), payload);
    EXPECT_EQ(v.reject, 0u);
    EXPECT_EQ(LightsAsked(), std::vector<LightPattern>{kSuccessLights});

    IdentifyOut i = Identify(unit);
    EXPECT_EQ(i.hr, S_OK);
    EXPECT_TRUE(SameIdentity(i.identity, GuidIdentity(1)));
    EXPECT_EQ(i.subFactor, 1);
    EXPECT_EQ(i.payloadSize, payload.size());
    EXPECT_EQ(LightsAsked(), std::vector<LightPattern>{kSuccessLights});

    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(2))), S_OK);
    v = Verify(unit, GuidIdentity(1), 1);
    EXPECT_EQ(v.hr, WINBIO_E_NO_MATCH);
    EXPECT_EQ(v.match, 0);
    EXPECT_EQ(LightsAsked(), std::vector<LightPattern>{kFailureLights});

    i = Identify(unit);
    EXPECT_EQ(i.hr, WINBIO_E_UNKNOWN_ID);
    EXPECT_EQ(i.identity.Type, 0x77u);
    EXPECT_EQ(LightsAsked(), std::vector<LightPattern>{kFailureLights});
}

// A commit stores the record and closes the enrollment; a discard closes it too; a unit whose
// lights failed enrolls again afterwards.
TEST_P(HaskeldLights, CommitAndDiscardAnswerAsWithWorkingLights) {
    WINBIO_PIPELINE* unit = Attached(kVein);
    Refuse();
    ASSERT_EQ(EnrollSamples(unit, {VeinSample(VeinImage(3))}), std::vector<KstHResult>{S_OK});
    ClearLights();
    const std::vector<std::uint8_t> payload = {7, 8, 9};
    EXPECT_EQ(Commit(unit, SidIdentity(4), 2, payload), S_OK);
    EXPECT_EQ(LightsAsked(), std::vector<LightPattern>{kSuccessLights});
    EXPECT_EQ(Status(unit), WINBIO_E_INVALID_DEVICE_STATE) << "the commit closed the enrollment";
    ASSERT_EQ(storage_.Records().size(), 1u);
    EXPECT_EQ(storage_.Records()[0].templateBlob, StoredBlob(kVein, VeinTemplateOf(VeinImage(3))));
    EXPECT_EQ(storage_.Records()[0].payload, payload);

    ASSERT_EQ(EnrollSamples(unit, {VeinSample(VeinImage(4))}), std::vector<KstHResult>{S_OK});
    ClearLights();
    EXPECT_EQ(table_->DiscardEnrollment(unit), S_OK);
    EXPECT_EQ(LightsAsked(), std::vector<LightPattern>{kFailureLights});
    EXPECT_EQ(Status(unit), WINBIO_E_INVALID_DEVICE_STATE) << "the discard closed the enrollment";
    EXPECT_EQ(Update(unit), WINBIO_E_INVALID_DEVICE_STATE);

    ASSERT_EQ(EnrollSamples(unit, {VeinSample(VeinImage(4))}), std::vector<KstHResult>{S_OK});
    EXPECT_EQ(Commit(unit, SidIdentity(5), 2), S_OK);
    EXPECT_EQ(storage_.Records().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HaskeldLights, ::testing::ValuesIn(kDrivers),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace haskeld
