// Stored blobs against the reading rules, for the three members that read them: each blob
// ends right before a no-access page, so a read past its end faults instead of passing.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/tests/haskeld_test_records.h"

namespace haskeld {
namespace {

using namespace test;

struct BlobCase {
    const char* name;
    enum {
        header,
        version2,
        reserved1,
        fingerprintKind,
        rawKind2,
        rawKind1,
        shortTemplate,
        oneByteShort,
        headerOnly,
        elevenBytes,
        empty,
        nullBlob,
        beyond32Bits,
        nullIdentity,
    } shape;
    bool matches;
    // Records of the unit's kind reach the engine; verify lights up only for those.
    bool unitKind;
};

const BlobCase kBlobs[] = {
    {"Header", BlobCase::header, true, true},
    {"HeaderOfVersion2", BlobCase::version2, false, false},
    {"HeaderWithReservedSet", BlobCase::reserved1, false, false},
    {"HeaderOfAFingerprintRecord", BlobCase::fingerprintKind, false, false},
    {"NoHeaderKind2AtOffset8", BlobCase::rawKind2, true, true},
    {"NoHeaderKind1AtOffset8", BlobCase::rawKind1, false, false},
    {"ShortVeinTemplate", BlobCase::shortTemplate, false, true},
    {"VeinTemplateOneByteShort", BlobCase::oneByteShort, false, true},
    {"HeaderWithoutTemplate", BlobCase::headerOnly, false, true},
    {"ElevenBytes", BlobCase::elevenBytes, false, false},
    {"Empty", BlobCase::empty, false, false},
    {"NullBlob", BlobCase::nullBlob, false, false},
    {"SizeBeyond32Bits", BlobCase::beyond32Bits, false, false},
    {"NullIdentity", BlobCase::nullIdentity, false, false},
};

class HaskeldStoredBlob : public MemberTest, public ::testing::WithParamInterface<BlobCase> {
protected:
    void SetUp() override {
        MemberTest::SetUp();
        const BlobCase& c = GetParam();
        const std::vector<std::uint8_t> vein = VeinTemplateOf(VeinImage(1));
        ASSERT_EQ(vein.size(), kVeinTemplateBytes);
        std::vector<std::uint8_t> bytes;
        RecordOverrides::Override o{nullptr, 0};
        switch (c.shape) {
        case BlobCase::header:
        case BlobCase::nullIdentity:
        case BlobCase::beyond32Bits: bytes = StoredBlob(kVein, vein); break;
        case BlobCase::version2: bytes = StoredBlob(kVein, vein, 2); break;
        case BlobCase::reserved1: bytes = StoredBlob(kVein, vein, 1, 1); break;
        case BlobCase::fingerprintKind: bytes = StoredBlob(kFingerprint, vein); break;
        case BlobCase::rawKind2:
        case BlobCase::rawKind1:
            // The vein template's quality grade, device code and descriptor size make the u32 at 8.
            bytes = vein;
            bytes[8] = c.shape == BlobCase::rawKind2 ? 2 : 1;
            bytes[9] = bytes[10] = bytes[11] = 0;
            break;
        case BlobCase::shortTemplate: bytes = StoredBlob(kVein, {vein.begin(), vein.begin() + 100}); break;
        case BlobCase::oneByteShort: bytes = StoredBlob(kVein, {vein.begin(), vein.end() - 1}); break;
        case BlobCase::headerOnly: bytes = StoredBlob(kVein, {}); break;
        case BlobCase::elevenBytes: bytes = StoredBlob(kVein, {}); bytes.pop_back(); break;
        case BlobCase::empty:
        case BlobCase::nullBlob: break;
        }
        guarded_ = std::make_unique<GuardedBytes>(bytes);
        o.blob = c.shape == BlobCase::nullBlob ? nullptr : guarded_->data();
        o.blobSize = c.shape == BlobCase::nullBlob ? 12 + kVeinTemplateBytes : bytes.size();
        if (c.shape == BlobCase::beyond32Bits) o.blobSize += std::size_t{1} << 32;
        o.nullIdentity = c.shape == BlobCase::nullIdentity;
        overrides_ = std::make_unique<RecordOverrides>(storage_);
        overrides_->Seed(GuidIdentity(1), 1, kVein, o);
        unit_ = Attached(kVein);
        ASSERT_EQ(Accept(unit_, VeinSample(VeinImage(1)), kPurposeEnroll), S_OK);
        ClearLights();
    }

    void TearDown() override {
        MemberTest::TearDown();
        overrides_.reset();
        guarded_.reset();
    }

    std::unique_ptr<GuardedBytes> guarded_;
    std::unique_ptr<RecordOverrides> overrides_;
    WINBIO_PIPELINE* unit_ = nullptr;
};

TEST_P(HaskeldStoredBlob, Verify) {
    const BlobCase& c = GetParam();
    const VerifyOut o = Verify(unit_, GuidIdentity(1), 1);
    EXPECT_EQ(o.hr, c.matches ? S_OK : WINBIO_E_NO_MATCH);
    EXPECT_EQ(o.match, c.matches ? 1 : 0);
    const std::vector<LightPattern> lights = c.matches    ? std::vector<LightPattern>{kSuccessLights}
                                             : c.unitKind ? std::vector<LightPattern>{kFailureLights}
                                                          : std::vector<LightPattern>{};
    EXPECT_EQ(Lights(), lights);
}

TEST_P(HaskeldStoredBlob, Identify) {
    const BlobCase& c = GetParam();
    const IdentifyOut o = Identify(unit_);
    EXPECT_EQ(o.hr, c.matches ? S_OK : WINBIO_E_UNKNOWN_ID);
    if (c.matches) {
        EXPECT_TRUE(SameIdentity(o.identity, GuidIdentity(1)));
    }
    EXPECT_EQ(Lights(), std::vector<LightPattern>{c.matches ? kSuccessLights : kFailureLights});
}

TEST_P(HaskeldStoredBlob, CheckForDuplicate) {
    const BlobCase& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Blobs, HaskeldStoredBlob, ::testing::ValuesIn(kBlobs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace haskeld
