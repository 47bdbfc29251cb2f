// End to end on real captures through the shipped DLL: a finger enrolled from its first FVC
// impressions and a finger vein from one capture, then verified and identified with a later
// capture of the same finger and refused with another finger's; the slot ring seen through
// what the enrolled template matches; the duplicate check on enrolled prints; the FAR
// settings' thresholds seen through pairs that score between two of them; short stored fingerprint templates; both kinds of unit
// on one storage. Few extractions: each fingerprint one takes tens of milliseconds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/tests/haskeld_test_records.h"
#include "support/pgm_image.h"
#include "support/sample_data.h"

namespace haskeld {
namespace {

using namespace test;

constexpr const char* kFvcFolder = "fingerprint/fvc2002_db1_b";

class HaskeldRealCapture : public MemberTest {
protected:
    void SetUp() override {
        MemberTest::SetUp();
        if (support::sampleDataPath(kFvcFolder).empty() || support::sampleDataPath("vein").empty())
            GTEST_SKIP() << "sample data folders " << kFvcFolder << " and vein are absent";
    }

    // Impression `impression` of FVC finger `finger` as the scanner's frame in a sample.
    static std::vector<std::uint8_t> Finger(int finger, int impression) {
        char name[80];
        std::snprintf(name, sizeof name, "%s/%d_%d.pgm", kFvcFolder, finger, impression);
        std::vector<std::uint8_t> frame;
        EXPECT_TRUE(fpsdk::tools::LoadFvcFrame(support::sampleDataPath(name), frame)) << name;
        return BuildImageBir(frame, kFingerWidth, kFingerHeight);
    }

    static std::vector<std::uint8_t> Vein(int finger, int capture) {
        char name[40];
        std::snprintf(name, sizeof name, "vein/%d_%02d.pgm", finger, capture);
        support::GreyFrame image;
        EXPECT_TRUE(support::readPgm(support::sampleDataPath(name), image)) << name;
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(kVeinWidth) * kVeinHeight) << name;
        return BuildImageBir(image.pixels, kVeinWidth, kVeinHeight);
    }

    // Verify and identify with `sample`: both succeed (for `identity`) or both fail, with the
    // lights each sets.
    void ExpectRecognised(WINBIO_PIPELINE* unit, const std::vector<std::uint8_t>& sample,
                          const WINBIO_IDENTITY& identity, std::uint8_t subFactor, bool recognised) {
        ASSERT_EQ(Accept(unit, sample), S_OK);
        ClearLights();
        const VerifyOut v = Verify(unit, identity, subFactor);
        EXPECT_EQ(v.hr, recognised ? S_OK : WINBIO_E_NO_MATCH);
        EXPECT_EQ(v.match, recognised ? 1 : 0);
        EXPECT_EQ(Lights(), std::vector<LightPattern>{recognised ? kSuccessLights : kFailureLights}) << "verify";
        ClearLights();
        const IdentifyOut i = Identify(unit);
        EXPECT_EQ(i.hr, recognised ? S_OK : WINBIO_E_UNKNOWN_ID);
        if (recognised) {
            EXPECT_TRUE(SameIdentity(i.identity, identity));
            EXPECT_EQ(i.subFactor, subFactor);
        }
        EXPECT_EQ(Lights(), std::vector<LightPattern>{recognised ? kSuccessLights : kFailureLights}) << "identify";
    }
};

// The default five samples: more data for the first four, done at the fifth, and a sixth
// taken into the ring. The stored template holds three to five views of the finger.
TEST_F(HaskeldRealCapture, AFingerEnrolledFromItsFirstImpressions) {
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    std::vector<std::vector<std::uint8_t>> samples;
    for (int i = 1; i <= 6; ++i) samples.push_back(Finger(101, i));
    const std::vector<KstHResult> expected = {
        WINBIO_I_MORE_DATA, WINBIO_I_MORE_DATA, WINBIO_I_MORE_DATA, WINBIO_I_MORE_DATA, S_OK, S_OK};
    ASSERT_EQ(EnrollSamples(unit, samples), expected);
    EXPECT_EQ(Status(unit), WINBIO_I_MORE_DATA);
    const std::vector<std::uint8_t> payload = {'f', 'p'};
    ASSERT_EQ(Commit(unit, GuidIdentity(1), 1, payload), S_OK);

    ASSERT_EQ(storage_.Records().size(), 1u);
    const wbfhost::StoredRecord& r = storage_.Records()[0];
    EXPECT_EQ(r.indexVector, (std::vector<std::uint32_t>{kFingerprint, 0}));
    ASSERT_GT(r.templateBlob.size(), 15u);
    const std::uint8_t head[12] = {'O', 'I', 'B', 'K', 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(r.templateBlob.data(), head, 12), 0);
    const std::size_t engineBytes = r.templateBlob.size() - 12;
    EXPECT_EQ((engineBytes - 3) % 666, 0u) << engineBytes;
    EXPECT_GE((engineBytes - 3) / 666, 3u);
    EXPECT_LE((engineBytes - 3) / 666, 5u);
    EXPECT_EQ(r.payload, payload);

    ExpectRecognised(unit, Finger(101, 8), GuidIdentity(1), 1, true);
    ExpectRecognised(unit, Finger(102, 1), GuidIdentity(1), 1, false);
}

// With two samples per enrollment, the third replaces the first: a finger taken first and
// then pushed out of the ring is not in the enrolled template. A poor sample between them is
// refused and not counted.
TEST_F(HaskeldRealCapture, TheRingReplacesTheOldestSample) {
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 2), ERROR_SUCCESS);
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    ASSERT_EQ(table_->CreateEnrollment(unit), S_OK);
    ASSERT_EQ(Accept(unit, Finger(102, 1), kPurposeEnroll), S_OK);
    EXPECT_EQ(Update(unit), WINBIO_I_MORE_DATA);
    ASSERT_EQ(
        Accept(unit,
               BuildImageBir(std::vector<std::uint8_t>(kFingerWidth * kFingerHeight, 0), kFingerWidth, kFingerHeight),
               kPurposeEnroll),
        S_OK);
    std::uint32_t reject = 0;
    EXPECT_EQ(Update(unit, &reject), WINBIO_E_BAD_CAPTURE);
    EXPECT_EQ(reject, WINBIO_FP_POOR_QUALITY);
    ASSERT_EQ(Accept(unit, Finger(101, 1), kPurposeEnroll), S_OK);
    EXPECT_EQ(Update(unit), S_OK);
    ASSERT_EQ(Accept(unit, Finger(101, 2), kPurposeEnroll), S_OK);
    EXPECT_EQ(Update(unit), S_OK);
    ASSERT_EQ(Commit(unit, GuidIdentity(1), 1), S_OK);

    ASSERT_EQ(Accept(unit, Finger(101, 3)), S_OK);
    EXPECT_EQ(Verify(unit, GuidIdentity(1), 1).hr, S_OK);
    ASSERT_EQ(Accept(unit, Finger(102, 2)), S_OK);
    EXPECT_EQ(Verify(unit, GuidIdentity(1), 1).hr, WINBIO_E_NO_MATCH);
}

// Stored fingerprint templates cut short, each ending right before a no-access page: the
// engine is given their real length, so they are no match and never read past.
TEST_F(HaskeldRealCapture, ShortStoredFingerprintTemplates) {
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 1), ERROR_SUCCESS);
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    ASSERT_EQ(EnrollSamples(unit, {Finger(101, 1)}), std::vector<KstHResult>{S_OK});
    ASSERT_EQ(Commit(unit, GuidIdentity(1), 1), S_OK);
    ASSERT_EQ(storage_.Records().size(), 1u);
    const std::vector<std::uint8_t> full = storage_.Records()[0].templateBlob;
    ASSERT_EQ(full.size(), 12u + 669u) << "one view";

    struct Cut {
        std::size_t keep;  // bytes of the blob
        bool matches;
    };
    const Cut cuts[] = {{full.size(), true}, {full.size() - 1, false}, {12 + 100, false}, {12 + 3, false}, {12, false}};
    std::vector<std::unique_ptr<GuardedBytes>> blobs;
    RecordOverrides overrides(storage_);
    for (std::uint32_t i = 0; i < std::size(cuts); ++i) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + cuts[i].keep);
        blobs.push_back(std::make_unique<GuardedBytes>(cut));
        overrides.Seed(GuidIdentity(10 + i), 1, kFingerprint, {blobs.back()->data(), blobs.back()->size()});
    }
    ASSERT_EQ(Accept(unit, Finger(101, 2)), S_OK);
    for (std::uint32_t i = 0; i < std::size(cuts); ++i) {
        SCOPED_TRACE("blob of " + std::to_string(cuts[i].keep) + " bytes");
        ClearLights();
        const VerifyOut v = Verify(unit, GuidIdentity(10 + i), 1);
        EXPECT_EQ(v.hr, cuts[i].matches ? S_OK : WINBIO_E_NO_MATCH);
        EXPECT_EQ(Lights(), std::vector<LightPattern>{cuts[i].matches ? kSuccessLights : kFailureLights});
    }
}

// The duplicate check of a fingerprint enrollment against prints enrolled before it: a later
// pair of impressions of an enrolled finger finds that finger's record (not the first one in
// storage), another finger finds none, and neither check closes the enrollment or sets lights.
TEST_F(HaskeldRealCapture, TheDuplicateCheckFindsAnEnrolledFinger) {
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 2), ERROR_SUCCESS);
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    ASSERT_EQ(EnrollSamples(unit, {Finger(101, 1), Finger(101, 2)}),
              (std::vector<KstHResult>{WINBIO_I_MORE_DATA, S_OK}));
    ASSERT_EQ(Commit(unit, GuidIdentity(1), 1), S_OK);
    ASSERT_EQ(EnrollSamples(unit, {Finger(102, 1), Finger(102, 2)}),
              (std::vector<KstHResult>{WINBIO_I_MORE_DATA, S_OK}));
    ASSERT_EQ(Commit(unit, SidIdentity(2), 3), S_OK);
    ASSERT_EQ(storage_.Records().size(), 2u);

    ASSERT_EQ(EnrollSamples(unit, {Finger(102, 5), Finger(102, 6)}),
              (std::vector<KstHResult>{WINBIO_I_MORE_DATA, S_OK}));
    ClearLights();
    DuplicateOut d = CheckDuplicate(unit);
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.duplicate, 1);
    EXPECT_TRUE(SameIdentity(d.identity, SidIdentity(2)));
    EXPECT_EQ(d.subFactor, 3);
    EXPECT_EQ(Status(unit), WINBIO_I_MORE_DATA) << "the check leaves the enrollment open";
    // Checked again, the template is built anew from the same slots.
    d = CheckDuplicate(unit);
    EXPECT_EQ(d.duplicate, 1);
    EXPECT_TRUE(SameIdentity(d.identity, SidIdentity(2)));
    ASSERT_EQ(table_->DiscardEnrollment(unit), S_OK);

    ASSERT_EQ(EnrollSamples(unit, {Finger(103, 1), Finger(103, 2)}),
              (std::vector<KstHResult>{WINBIO_I_MORE_DATA, S_OK}));
    ClearLights();
    d = CheckDuplicate(unit);
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.duplicate, 0);
    EXPECT_EQ(d.identity.Type, 0x77u) << "no identity is written without a duplicate";
    EXPECT_EQ(d.subFactor, 0x77);
    EXPECT_TRUE(Lights().empty());
    // The finger that is no duplicate is stored, and found by the next check of it.
    ASSERT_EQ(Commit(unit, GuidIdentity(3), 1), S_OK);
    ASSERT_EQ(EnrollSamples(unit, {Finger(103, 7), Finger(103, 8)}),
              (std::vector<KstHResult>{WINBIO_I_MORE_DATA, S_OK}));
    d = CheckDuplicate(unit);
    EXPECT_EQ(d.duplicate, 1);
    EXPECT_TRUE(SameIdentity(d.identity, GuidIdentity(3)));
    EXPECT_EQ(d.subFactor, 1);
}

TEST_F(HaskeldRealCapture, AVeinEnrolledFromOneCapture) {
    WINBIO_PIPELINE* unit = Attached(kVein);
    ASSERT_EQ(EnrollSamples(unit, {Vein(1, 1)}), std::vector<KstHResult>{S_OK});
    ASSERT_EQ(Commit(unit, SidIdentity(1), 2), S_OK);
    ASSERT_EQ(storage_.Records().size(), 1u);
    EXPECT_EQ(storage_.Records()[0].templateBlob.size(), 12 + kVeinTemplateBytes);
    ExpectRecognised(unit, Vein(1, 2), SidIdentity(1), 2, true);
    ExpectRecognised(unit, Vein(2, 1), SidIdentity(1), 2, false);
}

// A fingerprint unit and a vein unit on one storage: each finds its own records, and neither
// matches the other's, not even a vein record filed under the fingerprint vector.
TEST_F(HaskeldRealCapture, BothKindsShareOneStorage) {
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 1), ERROR_SUCCESS);
    WINBIO_PIPELINE* finger = Attached(kFingerprint);
    WINBIO_PIPELINE* vein = Attached(kVein);
    const WINBIO_IDENTITY veinId = GuidIdentity(2), fingerId = GuidIdentity(1), misfiledId = GuidIdentity(3);
    ASSERT_EQ(EnrollSamples(vein, {Vein(1, 1)}), std::vector<KstHResult>{S_OK});
    ASSERT_EQ(Commit(vein, veinId, 1), S_OK);
    wbfhost::StoredRecord misfiled = storage_.Records()[0];
    misfiled.identity = misfiledId;
    misfiled.indexVector = {kFingerprint, 0};
    storage_.Seed(misfiled);
    ASSERT_EQ(EnrollSamples(finger, {Finger(101, 1)}), std::vector<KstHResult>{S_OK});
    ASSERT_EQ(Commit(finger, fingerId, 1), S_OK);
    ASSERT_EQ(storage_.Records().size(), 3u);
    EXPECT_EQ(storage_.Records()[0].indexVector, (std::vector<std::uint32_t>{kVein, 0}));
    EXPECT_EQ(storage_.Records()[2].indexVector, (std::vector<std::uint32_t>{kFingerprint, 0}));

    ASSERT_EQ(Accept(finger, Finger(101, 2)), S_OK);
    for (const WINBIO_IDENTITY& id : {veinId, misfiledId}) {
        ClearLights();
        EXPECT_EQ(Verify(finger, id, 1).hr, WINBIO_E_NO_MATCH);
        EXPECT_TRUE(Lights().empty()) << "a vein record never reaches the fingerprint engine";
    }
    IdentifyOut i = Identify(finger);
    ASSERT_EQ(i.hr, S_OK);
    EXPECT_TRUE(SameIdentity(i.identity, fingerId));

    ASSERT_EQ(Accept(vein, Vein(1, 2)), S_OK);
    ClearLights();
    EXPECT_EQ(Verify(vein, fingerId, 1).hr, WINBIO_E_NO_MATCH);
    EXPECT_TRUE(Lights().empty());
    i = Identify(vein);
    ASSERT_EQ(i.hr, S_OK);
    EXPECT_TRUE(SameIdentity(i.identity, veinId));
}

// ---- FARIndex and VeinFARIndex from the prefix's registry, read at Attach. Each pair scores
// between two adjacent thresholds of its kind, so it matches below one index and not from it
// on: a pair of `flip` k matches under index 0..k-1 only. Fingerprint thresholds (score at
// least) 164, 177, 189, 209, 233; vein thresholds (score above) 476, 500, 550, 575, 585.
struct FarSetting {
    const char* name;
    enum { absent, dword, string } kind;
    std::uint32_t value;
    int index;  // the index the engines use
};

constexpr FarSetting kFarSettings[] = {
    {"absent", FarSetting::absent, 0, 2},    {"zero", FarSetting::dword, 0, 0},
    {"one", FarSetting::dword, 1, 1},        {"two", FarSetting::dword, 2, 2},
    {"three", FarSetting::dword, 3, 3},      {"four", FarSetting::dword, 4, 4},
    {"five", FarSetting::dword, 5, 2},       {"all_ones", FarSetting::dword, 0xFFFFFFFF, 2},
    {"text_four", FarSetting::string, 4, 2},
};

class HaskeldFarSetting : public HaskeldRealCapture, public ::testing::WithParamInterface<FarSetting> {
protected:
    void Set(const wchar_t* name) {
        const FarSetting& c = GetParam();
        if (c.kind == FarSetting::dword) {
            ASSERT_EQ(settings_.SetDword(name, c.value), ERROR_SUCCESS);
        } else if (c.kind == FarSetting::string) {
            ASSERT_EQ(settings_.SetString(name, std::to_wstring(c.value)), ERROR_SUCCESS);
        }
    }

    struct Pair {
        std::string name;
        int flip;
        std::vector<std::uint8_t> probe;
    };
    // Verifies each probe against its own record: a match exactly under the indices below its flip.
    void ExpectFlips(WINBIO_PIPELINE* unit, const std::vector<Pair>& pairs) {
        for (std::uint32_t i = 0; i < pairs.size(); ++i) {
            SCOPED_TRACE(pairs[i].name);
            ASSERT_EQ(Accept(unit, pairs[i].probe), S_OK);
            const VerifyOut v = Verify(unit, GuidIdentity(i + 1), 1);
            const bool match = GetParam().index < pairs[i].flip;
            EXPECT_EQ(v.hr, match ? S_OK : WINBIO_E_NO_MATCH);
            EXPECT_EQ(v.match, match ? 1 : 0);
        }
    }
};

// Pairs of FVC2002 DB1 B impressions: an impostor pair scoring in [164, 177) and genuine
// pairs in [177, 189), [189, 209) and [209, 233). VeinFARIndex leaves them alone.
TEST_P(HaskeldFarSetting, FARIndexSetsTheFingerprintThreshold) {
    ASSERT_NO_FATAL_FAILURE(Set(L"FARIndex"));
    ASSERT_EQ(settings_.SetDword(L"VeinFARIndex", 0), ERROR_SUCCESS);
    ASSERT_EQ(settings_.SetDword(L"MaxModels", 1), ERROR_SUCCESS);
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    const struct {
        int storedFinger, storedImpression, probeFinger, probeImpression, flip;
    } kPairs[] = {{103, 3, 104, 5, 1}, {103, 4, 103, 5, 2}, {103, 2, 103, 3, 3}, {110, 1, 110, 4, 4}};
    std::vector<Pair> pairs;
    for (std::uint32_t i = 0; i < std::size(kPairs); ++i) {
        const auto& p = kPairs[i];
        ASSERT_EQ(EnrollSamples(unit, {Finger(p.storedFinger, p.storedImpression)}), std::vector<KstHResult>{S_OK});
        ASSERT_EQ(Commit(unit, GuidIdentity(i + 1), 1), S_OK);
        pairs.push_back({std::to_string(p.storedFinger) + "_" + std::to_string(p.storedImpression) + " stored, " +
                             std::to_string(p.probeFinger) + "_" + std::to_string(p.probeImpression) + " probe",
                         p.flip, Finger(p.probeFinger, p.probeImpression)});
    }
    ExpectFlips(unit, pairs);
}

// Vein captures: genuine pairs scoring 495, 541 and exactly 585 (no match at index 4: the
// comparison is strict), and a capture half mixed with another finger's scoring in
// (550, 575]. FARIndex leaves them alone.
TEST_P(HaskeldFarSetting, VeinFARIndexSetsTheVeinThreshold) {
    ASSERT_NO_FATAL_FAILURE(Set(L"VeinFARIndex"));
    ASSERT_EQ(settings_.SetDword(L"FARIndex", 4), ERROR_SUCCESS);
    WINBIO_PIPELINE* unit = Attached(kVein);
    auto pixels = [](int finger, int capture) {
        char name[40];
        std::snprintf(name, sizeof name, "vein/%d_%02d.pgm", finger, capture);
        support::GreyFrame image;
        EXPECT_TRUE(support::readPgm(support::sampleDataPath(name), image)) << name;
        return image.pixels;
    };
    // Ten sixteenths of capture 1_03 and six of 2_01.
    std::vector<std::uint8_t> mixed = pixels(1, 3);
    const std::vector<std::uint8_t> other = pixels(2, 1);
    ASSERT_EQ(mixed.size(), other.size());
    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<std::uint8_t>((10 * mixed[i] + 6 * other[i]) / 16);

    const struct {
        int storedFinger, storedCapture, flip;
        std::vector<std::uint8_t> probe;
    } kPairs[] = {{4, 1, 1, pixels(4, 6)}, {4, 2, 2, pixels(4, 3)}, {1, 1, 3, mixed}, {4, 1, 4, pixels(4, 3)}};
    std::vector<Pair> pairs;
    for (std::uint32_t i = 0; i < std::size(kPairs); ++i) {
        const auto& p = kPairs[i];
        storage_.Seed(RecordOf(GuidIdentity(i + 1), 1, kVein,
                               StoredBlob(kVein, VeinTemplateOf(pixels(p.storedFinger, p.storedCapture)))));
        pairs.push_back({"flip at " + std::to_string(p.flip), p.flip, VeinSample(p.probe)});
    }
    ExpectFlips(unit, pairs);
}

INSTANTIATE_TEST_SUITE_P(Values, HaskeldFarSetting, ::testing::ValuesIn(kFarSettings),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace haskeld
