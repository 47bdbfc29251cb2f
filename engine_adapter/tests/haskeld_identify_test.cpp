// Identification through the shipped DLL: argument and state checks, the query it makes, the
// walk in storage order, and records the engine cannot read counted as no match.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "engine_adapter/tests/haskeld_test_records.h"

namespace haskeld {
namespace {

using namespace test;
using wbfhost::StorageMember;

class HaskeldIdentify : public MemberTest {};

// Each of the first eight calls nulls exactly one argument and leaves the rest valid, so every
// pointer check is seen on its own; then two valid calls fail with E_FAIL on unit state.
TEST_F(HaskeldIdentify, NeedsEveryPointerAndAKeptSample) {
    WINBIO_PIPELINE* unit = Attached(kVein);
    WINBIO_IDENTITY id{};
    std::uint8_t subFactor = 0;
    std::uint8_t* payload = nullptr;
    std::uint8_t* hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    auto* const identify = table_->IdentifyFeatureSet;
    EXPECT_EQ(identify(nullptr, &id, &subFactor, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, nullptr, &subFactor, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, &id, nullptr, &payload, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, &id, &subFactor, nullptr, &payloadSize, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, &id, &subFactor, &payload, nullptr, &hash, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, &id, &subFactor, &payload, &payloadSize, nullptr, &hashSize, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, &id, &subFactor, &payload, &payloadSize, &hash, nullptr, &reject), E_POINTER);
    EXPECT_EQ(identify(unit, &id, &subFactor, &payload, &payloadSize, &hash, &hashSize, nullptr), E_POINTER);
    // A unit taken from NewUnit rather than Attached also gives E_FAIL.
    EXPECT_EQ(Identify(NewUnit().get()).hr, E_FAIL);
    EXPECT_EQ(Identify(unit).hr, E_FAIL) << "no sample kept";
    // The argument and state checks come before any storage query or light request.
    EXPECT_TRUE(storage_.Calls().empty());
    EXPECT_TRUE(Lights().empty());
}

// The first matching record in storage order wins; records of other subjects before it are
// passed over, and the query is the unit's own vector under any sub-factor.
TEST_F(HaskeldIdentify, ReturnsTheFirstMatchingRecord) {
    // The probe below is VeinImage(1), so only records built from `mine` can match; the
    // GuidIdentity(7) record holds image 2 and is passed over.
    const std::vector<std::uint8_t> mine = StoredBlob(kVein, VeinTemplateOf(VeinImage(1)));
    storage_.Seed(RecordOf(GuidIdentity(7), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(2)))));
    // This record and the next both hold `mine`; the SID record comes first in storage order and
    // wins, with sub-factor 4 and payload {1, 2, 3}.
    storage_.Seed(RecordOf(SidIdentity(3), 4, kVein, mine, {1, 2, 3}));
    storage_.Seed(RecordOf(GuidIdentity(8), 5, kVein, mine, {9}));
    WINBIO_PIPELINE* unit = Attached(kVein);
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
    // Accepting the sample may already have set lights; clearing them leaves only what Identify
    // asks for.
    ClearLights();

    const IdentifyOut o = Identify(unit);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_TRUE(SameIdentity(o.identity, SidIdentity(3)));
    // A byte compare against the second seeded record, the SID one, so no field of the identity is
    // left out.
    EXPECT_EQ(std::memcmp(&o.identity, &storage_.Records()[1].identity, sizeof o.identity), 0)
        << "the whole identity is copied";
    EXPECT_EQ(o.subFactor, 4);
    ASSERT_EQ(o.payloadSize, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(o.payload, o.payload + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    // A match hands back the record's payload, but the hash output stays null with size zero.
    EXPECT_EQ(o.hash, nullptr);
    EXPECT_EQ(o.hashSize, 0u);
    EXPECT_EQ(o.reject, 0u);
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kSuccessLights});

    bool queried = false;
    // Only the QueryByContent calls are checked: their sub-factor must be any and their index
    // vector the unit's {kVein, 0}.
    for (const wbfhost::StorageCall& call : storage_.Calls()) {
        if (call.member != StorageMember::QueryByContent) continue;
        queried = true;
        EXPECT_EQ(call.subFactor, WINBIO_SUBTYPE_ANY);
        EXPECT_EQ(call.indexVector, (std::vector<std::uint32_t>{kVein, 0}));
    }
    EXPECT_TRUE(queried);
    // Two reads: the non-matching GuidIdentity(7) record, then the SID record; the GuidIdentity(8)
    // record is never fetched.
    EXPECT_EQ(storage_.CallCount(StorageMember::GetCurrentRecord), 2u) << "the walk stops at the match";
}

// A stored template the vein SDK refuses (match error) counts as no match, and the walk goes on.
TEST_F(HaskeldIdentify, ARecordTheEngineRefusesIsPassedOver) {
    std::vector<std::uint8_t> broken = VeinTemplateOf(VeinImage(1));
    broken[0] = 'X';  // no vein template magic
    storage_.Seed(RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, broken)));
    // The refused record is first in storage order, so a match here proves the walk went on past
    // it.
    storage_.Seed(RecordOf(GuidIdentity(2), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(1)))));
    WINBIO_PIPELINE* unit = Attached(kVein);
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
    const IdentifyOut o = Identify(unit);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_TRUE(SameIdentity(o.identity, GuidIdentity(2)));
}

TEST_F(HaskeldIdentify, NoOneMatchingSetsTheFailureLights) {
    storage_.Seed(RecordOf(GuidIdentity(1), 1, kVein, StoredBlob(kVein, VeinTemplateOf(VeinImage(2)))));
    // Neither record matches VeinImage(1), one from image 2 and one from a saturated image, so the
    // walk reads both and ends with no match.
    storage_.Seed(RecordOf(GuidIdentity(2), 1, kVein, StoredBlob(kVein, VeinTemplateOf(SaturatedVeinImage()))));
    WINBIO_PIPELINE* unit = Attached(kVein);
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
    ClearLights();
    const IdentifyOut o = Identify(unit);
    EXPECT_EQ(o.hr, WINBIO_E_UNKNOWN_ID);
    EXPECT_EQ(o.identity.Type, 0x77u) << "nothing is written without a match";
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kFailureLights});
    // Two reads, one for each seeded record: a failed walk visits every record and stops at none.
    EXPECT_EQ(storage_.CallCount(StorageMember::GetCurrentRecord), 2u);
}

// An empty database gives no result set at all: unknown, with the failure lights.
TEST_F(HaskeldIdentify, AnEmptyDatabase) {
    WINBIO_PIPELINE* unit = Attached(kVein);
    ASSERT_EQ(Accept(unit, VeinSample(VeinImage(1))), S_OK);
    ClearLights();
    // No records at all gives the same code and lights as records that all fail to match.
    EXPECT_EQ(Identify(unit).hr, WINBIO_E_UNKNOWN_ID);
    EXPECT_EQ(Lights(), std::vector<LightPattern>{kFailureLights});
}

}  // namespace
}  // namespace haskeld
