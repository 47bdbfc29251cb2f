/*
 * Checks the engine interface table that WbioQueryEngineInterface returns. A null out-pointer is
 * refused, and every query returns the same static table. The table's Type, Size and adapter id
 * are fixed, each member slot points at the adapter function of the same name, and the bytes after
 * the table are zero. The reported major version depends on the operating system version the
 * shared Fake() system answers with. Before each test the fixture resets that system, but a
 * version change written into the static table lasts for the process, so the version rule is
 * checked in one ordered test.
 */
#include "engine_adapter/engine_interface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_adapter/engine_members.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/tests/fake_adapter_system.h"

namespace haskeld {
namespace {

using test::Fake;

class EngineInterface : public ::testing::Test {
protected:
    // Reset only restores the shared system's answers; it does not undo what an earlier query
    // wrote into the static table.
    void SetUp() override { Fake().Reset(); }
};

TEST_F(EngineInterface, NullArgumentGivesEPointer) { EXPECT_EQ(WbioQueryEngineInterface(nullptr), E_POINTER); }

TEST_F(EngineInterface, TableHoldsTheIdentityAndTheMembersInOrder) {
    WINBIO_ENGINE_INTERFACE* table = nullptr;
    ASSERT_EQ(WbioQueryEngineInterface(&table), S_OK);
    // The table is the process-wide StaticEngineInterface itself, so a second query must yield the
    // identical pointer.
    ASSERT_EQ(table, &StaticEngineInterface());
    WINBIO_ENGINE_INTERFACE* again = nullptr;
    ASSERT_EQ(WbioQueryEngineInterface(&again), S_OK);
    EXPECT_EQ(again, table);

    EXPECT_EQ(table->Type, 2u);
    EXPECT_EQ(table->Size, 216u);
    // The id is checked against kAdapterId and also against literal bytes, so changing the
    // constant alone still fails the test.
    EXPECT_EQ(std::memcmp(&table->AdapterId, &kAdapterId, sizeof kAdapterId), 0);
    const WINBIO_UUID expectedId = {0xB876FDC8, 0x34E7, 0x471A, {0x82, 0xC8, 0x9C, 0xBA, 0x6A, 0x35, 0x38, 0xEC}};
    EXPECT_EQ(std::memcmp(&table->AdapterId, &expectedId, sizeof expectedId), 0);

    // Each member is compared by address with the adapter function of the same name, which pins
    // the function in each slot and proves none is null.
    EXPECT_EQ(table->Attach, &Attach);
    EXPECT_EQ(table->Detach, &Detach);
    EXPECT_EQ(table->ClearContext, &ClearContext);
    EXPECT_EQ(table->QueryPreferredFormat, &QueryPreferredFormat);
    EXPECT_EQ(table->QueryIndexVectorSize, &QueryIndexVectorSize);
    EXPECT_EQ(table->QueryHashAlgorithms, &QueryHashAlgorithms);
    EXPECT_EQ(table->SetHashAlgorithm, &SetHashAlgorithm);
    EXPECT_EQ(table->QuerySampleHint, &QuerySampleHint);
    EXPECT_EQ(table->AcceptSampleData, &AcceptSampleData);
    EXPECT_EQ(table->ExportEngineData, &ExportEngineData);
    EXPECT_EQ(table->VerifyFeatureSet, &VerifyFeatureSet);
    EXPECT_EQ(table->IdentifyFeatureSet, &IdentifyFeatureSet);
    EXPECT_EQ(table->CreateEnrollment, &CreateEnrollment);
    EXPECT_EQ(table->UpdateEnrollment, &UpdateEnrollment);
    EXPECT_EQ(table->GetEnrollmentStatus, &GetEnrollmentStatus);
    EXPECT_EQ(table->GetEnrollmentHash, &GetEnrollmentHash);
    EXPECT_EQ(table->CheckForDuplicate, &CheckForDuplicate);
    EXPECT_EQ(table->CommitEnrollment, &CommitEnrollment);
    EXPECT_EQ(table->DiscardEnrollment, &DiscardEnrollment);
    EXPECT_EQ(table->ControlUnit, &ControlUnit);
    EXPECT_EQ(table->ControlUnitPrivileged, &ControlUnitPrivileged);
    EXPECT_EQ(table->NotifyPowerChange, &NotifyPowerChange);
    EXPECT_EQ(table->Reserved_1, nullptr);
}

// A reader that trusts Version 2.0 reads later members behind the 216 bytes: they read null.
TEST_F(EngineInterface, MemoryBehindTheTableReadsZero) {
    // Points at the first byte past the declared structure, inside the tail whose length
    // EngineInterfaceTailBytes gives.
    const auto* behind =
        reinterpret_cast<const std::uint8_t*>(&StaticEngineInterface()) + sizeof(WINBIO_ENGINE_INTERFACE);
    // The zeroed tail must cover at least 32 pointer-sized members, so a reader expecting a longer
    // table finds null entries rather than other data.
    ASSERT_GE(EngineInterfaceTailBytes(), 32 * sizeof(void*));
    for (std::size_t i = 0; i < EngineInterfaceTailBytes(); ++i) {
        ASSERT_EQ(behind[i], 0) << "byte " << i << " behind the table";
    }
}

// One test for the whole rule: the change to 1.0 is made in the static table and lasts for
// the process, so its order matters.
TEST_F(EngineInterface, VersionRuleLowersOnlyWindows60And61AndStays) {
    // Each step sets the version answer, queries again and checks the major version the static
    // table holds afterwards. expectedMajor is the cumulative state after that step, not a result
    // for its input alone.
    struct Step {
        bool ok;
        std::uint32_t major, minor;
        std::uint16_t expectedMajor;
    } steps[] = {
        {false, 6, 1, 2},  // a failed query keeps 2.0
        {true, 10, 0, 2}, {true, 6, 2, 2}, {true, 6, 3, 2},
        {true, 5, 1, 2},  {true, 6, 1, 1}, {true, 10, 0, 1},  // stays for the life of the process
    };
    // The failed query runs first so it meets the untouched 2.0 table. After 6.1 lowers it to 1,
    // the final 10.0 step shows it never goes back up.
    for (const Step& s : steps) {
        Fake().versionOk = s.ok;
        Fake().major = s.major;
        Fake().minor = s.minor;
        WINBIO_ENGINE_INTERFACE* table = nullptr;
        ASSERT_EQ(WbioQueryEngineInterface(&table), S_OK);
        EXPECT_EQ(table->Version.MajorVersion, s.expectedMajor) << s.major << "." << s.minor;
        // Only the major version moves: the minor stays 0 and Size stays 216, whatever version is
        // reported.
        EXPECT_EQ(table->Version.MinorVersion, 0);
        EXPECT_EQ(table->Size, 216u);
    }
}

}  // namespace
}  // namespace haskeld
