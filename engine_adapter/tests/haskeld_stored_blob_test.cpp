// Stored blobs against the reading rules, for the three members that read them: each blob
// ends right before a no-access page, so a read past its end faults instead of passing.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/tests/haskeld_test_records.h"
#include "engine_adapter/tests/stored_blob_cases.h"

namespace haskeld {
namespace {

using namespace test;

// Each case seeds one stored vein record, shaped from a real vein template, in bytes that end at a
// no-access page. The same image is then accepted as the enrollment sample, so a blob that reads
// back well-formed can match it.
class HaskeldStoredBlob : public MemberTest, public ::testing::WithParamInterface<stored_blobs::StoredBlobCase> {
protected:
    void SetUp() override {
        MemberTest::SetUp();
        const stored_blobs::StoredBlobCase& c = GetParam();
        const std::vector<std::uint8_t> vein = VeinTemplateOf(VeinImage(1));
        // The template must have its exact expected size before StoredBlobOf reshapes it.
        ASSERT_EQ(vein.size(), kVeinTemplateBytes);
        const stored_blobs::StoredBlobRecord blob = stored_blobs::StoredBlobOf(c.shape, vein);
        guarded_ = std::make_unique<GuardedBytes>(blob.bytes);
        // When nullBlob is set, the record points to no bytes but keeps the case's size.
        RecordOverrides::Override o{blob.nullBlob ? nullptr : guarded_->data(), blob.size};
        o.nullIdentity = blob.nullIdentity;
        overrides_ = std::make_unique<RecordOverrides>(storage_);
        overrides_->Seed(GuidIdentity(1), 1, kVein, o);
        unit_ = Attached(kVein);
        ASSERT_EQ(Accept(unit_, VeinSample(VeinImage(1)), kPurposeEnroll), S_OK);
        // Clears any lights left over from setup, so each test sees only those its own member
        // produces.
        ClearLights();
    }

    void TearDown() override {
        // The overrides and the guarded bytes are released only after the base teardown, so the
        // seeded record stays valid while the base tears down.
        MemberTest::TearDown();
        overrides_.reset();
        guarded_.reset();
    }

    std::unique_ptr<GuardedBytes> guarded_;
    std::unique_ptr<RecordOverrides> overrides_;
    WINBIO_PIPELINE* unit_ = nullptr;
};

TEST_P(HaskeldStoredBlob, Verify) {
    const stored_blobs::StoredBlobCase& c = GetParam();
    const VerifyOut o = Verify(unit_, GuidIdentity(1), 1);
    EXPECT_EQ(o.hr, c.matches ? S_OK : WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, c.matches ? 1 : 0);
    // Records of the unit's kind reach the engine; verify lights up only for those.
    const std::vector<LightPattern> lights = c.matches         ? std::vector<LightPattern>{kSuccessLights}
                                             : c.kind == kVein ? std::vector<LightPattern>{kFailureLights}
                                                               : std::vector<LightPattern>{};
    EXPECT_EQ(Lights(), lights);
}

TEST_P(HaskeldStoredBlob, Identify) {
    const stored_blobs::StoredBlobCase& c = GetParam();
    const IdentifyOut o = Identify(unit_);
    EXPECT_EQ(o.hr, c.matches ? S_OK : WINBIO_E_UNKNOWN_ID);
    if (c.matches) {
        EXPECT_TRUE(SameIdentity(o.identity, GuidIdentity(1)));
    }
    // Identify lights up for both outcomes, unlike Verify.
    EXPECT_EQ(Lights(), std::vector<LightPattern>{c.matches ? kSuccessLights : kFailureLights});
}

TEST_P(HaskeldStoredBlob, CheckForDuplicate) {
    const stored_blobs::StoredBlobCase& c = GetParam();
    // An enrollment is built from the accepted sample, then checked against the stored blob; the
    // duplicate check never touches the lights.
    ASSERT_EQ(table_->CreateEnrollment(unit_), S_OK);
    ASSERT_EQ(Update(unit_), S_OK);
    const auto o = CheckDuplicate(unit_);
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.duplicate, c.matches ? 1 : 0);
    if (c.matches) {
        EXPECT_TRUE(SameIdentity(o.identity, GuidIdentity(1)));
    }
    EXPECT_TRUE(Lights().empty());
}

INSTANTIATE_TEST_SUITE_P(Blobs, HaskeldStoredBlob, ::testing::ValuesIn(stored_blobs::kStoredBlobCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace haskeld
