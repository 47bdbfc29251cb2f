// The members that describe the engine and take and give back the sample, through the
// shipped DLL: formats, sizes, the BIR format test, malformed samples, the export flags,
// power events, and real captures of both kinds kept and given back byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/tests/haskeld_test_bir.h"
#include "engine_adapter/tests/haskeld_test_host.h"
#include "support/pgm_image.h"
#include "support/sample_data.h"

namespace haskeld {
namespace {

using test::BirFormat;
using test::BirOf;
using test::BuildImageBir;
using test::HaskeldTest;
using test::kFingerprint;
using test::kVein;

// Builds an 8x8 BIR of uniform pixels (64 bytes of 0x80) so the tests have a small, well-formed
// sample; a default BirFormat is passed through to BuildImageBir unchanged.
std::vector<std::uint8_t> SmallSample(BirFormat format = {}) {
    const std::vector<std::uint8_t> pixels(64, 0x80);
    return BuildImageBir(pixels, 8, 8, format);
}

// Fixture with two wrappers over the adapter's table: Accept hands a caller-owned buffer to
// AcceptSampleData, and Export copies the exported BIR out and frees it.
class HaskeldSample : public HaskeldTest {
protected:
    KstHResult Accept(WINBIO_PIPELINE* unit, std::vector<std::uint8_t>& sample,
                      std::uint8_t purpose = test::kPurposeVerify) {
        // RejectDetail is seeded with 0xABCD so that any write to it shows up as a changed value;
        // the check runs on every call, refused ones included.
        std::uint32_t reject = 0xABCD;
        const KstHResult hr = table_->AcceptSampleData(unit, reinterpret_cast<WINBIO_BIR*>(sample.data()),
                                                       sample.size(), purpose, &reject);
        EXPECT_EQ(reject, 0xABCDu) << "RejectDetail is never written";
        return hr;
    }

    // The exported copy, freed as the service frees it; empty when the export fails.
    std::vector<std::uint8_t> Export(WINBIO_PIPELINE* unit, std::uint8_t flags, KstHResult* hr) {
        // Starts as a non-null marker (address 1) so an export that reports success without
        // setting the pointer is caught by the check that follows.
        WINBIO_BIR* out = reinterpret_cast<WINBIO_BIR*>(static_cast<std::uintptr_t>(0x1));
        std::size_t size = 0;
        *hr = table_->ExportEngineData(unit, flags, &out, &size);
        // On failure nothing is copied or freed, so the caller sees an empty vector.
        if (*hr != S_OK) return {};
        EXPECT_NE(out, nullptr);
        std::vector<std::uint8_t> copy(reinterpret_cast<std::uint8_t*>(out),
                                       reinterpret_cast<std::uint8_t*>(out) + size);
        // Freed through the host's ServiceLocalFree, so LocalBlocksHeld afterwards counts only the
        // blocks the adapter itself still holds.
        Os().ServiceLocalFree(out);
        return copy;
    }
};

// Every query member checks each pointer argument for null first, and then reports the engine's
// fixed description.
TEST_F(HaskeldSample, DescribesTheEngine) {
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    WINBIO_REGISTERED_FORMAT standard{};
    WINBIO_UUID vendor{};
    EXPECT_EQ(table_->QueryPreferredFormat(nullptr, &standard, &vendor), E_POINTER);
    EXPECT_EQ(table_->QueryPreferredFormat(unit, nullptr, &vendor), E_POINTER);
    EXPECT_EQ(table_->QueryPreferredFormat(unit, &standard, nullptr), E_POINTER);
    // The preferred format is owner 0x001B with type 0x0401, the same pair as the "Ansi381" row in
    // kFormats.
    ASSERT_EQ(table_->QueryPreferredFormat(unit, &standard, &vendor), S_OK);
    EXPECT_EQ(standard.Owner, 0x001B);
    EXPECT_EQ(standard.Type, 0x0401);
    const WINBIO_UUID expected = {0x780634D9, 0x69C5, 0x4796, {0xA7, 0x65, 0x80, 0xEC, 0x6C, 0x53, 0x48, 0x07}};
    EXPECT_EQ(std::memcmp(&vendor, &expected, sizeof vendor), 0);

    std::size_t count = 0;
    EXPECT_EQ(table_->QueryIndexVectorSize(nullptr, &count), E_POINTER);
    EXPECT_EQ(table_->QueryIndexVectorSize(unit, nullptr), E_POINTER);
    ASSERT_EQ(table_->QueryIndexVectorSize(unit, &count), S_OK);
    EXPECT_EQ(count, 2u);

    // Seeded with 77 to show that the E_NOTIMPL path leaves both counts untouched.
    std::size_t algorithms = 77, bufferSize = 77;
    std::uint8_t* buffer = nullptr;
    EXPECT_EQ(table_->QueryHashAlgorithms(unit, &algorithms, &bufferSize, &buffer), E_NOTIMPL);
    EXPECT_EQ(algorithms, 77u);
    EXPECT_EQ(bufferSize, 77u);
    // The null checks run before the E_NOTIMPL answer, so a null pointer still gives E_POINTER.
    EXPECT_EQ(table_->QueryHashAlgorithms(unit, &algorithms, &bufferSize, nullptr), E_POINTER);
    EXPECT_EQ(table_->QueryHashAlgorithms(nullptr, &algorithms, &bufferSize, &buffer), E_POINTER);
    std::uint8_t oid[4] = {};
    EXPECT_EQ(table_->SetHashAlgorithm(unit, sizeof oid, oid), E_NOTIMPL);
    EXPECT_EQ(table_->SetHashAlgorithm(unit, sizeof oid, nullptr), E_POINTER);
    EXPECT_EQ(table_->SetHashAlgorithm(nullptr, sizeof oid, oid), E_POINTER);

    std::size_t hint = 0;
    EXPECT_EQ(table_->QuerySampleHint(unit, nullptr), E_POINTER);
    // NewUnit gives a unit with no engine context, and QuerySampleHint reports that case as
    // E_POINTER, the same code as a null output pointer.
    EXPECT_EQ(table_->QuerySampleHint(NewUnit().get(), &hint), E_POINTER);  // no context
}

// One row of the acceptance table: the owner and type written into the BIR header, and the result
// AcceptSampleData must give.
struct FormatCase {
    const char* name;
    std::uint16_t owner, type;
    bool noStandardData;  // StandardDataBlock.Offset 0: no format test
    KstHResult expect;
};

// Matching either owner 0x001B or type 0x0401 is enough for acceptance. With neither, the sample
// is refused, unless the standard data block has offset 0, which skips the format test altogether.
const FormatCase kFormats[] = {
    {"Ansi381", 0x001B, 0x0401, false, S_OK},
    {"OwnerAlone", 0x001B, 0x0402, false, S_OK},
    {"TypeAlone", 0x0031, 0x0401, false, S_OK},
    {"Neither", 0x0031, 0x0402, false, E_INVALIDARG},
    {"NeitherWithoutStandardData", 0x0031, 0x0402, true, S_OK},
};

class HaskeldSampleFormat : public HaskeldSample, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(HaskeldSampleFormat, DecidesAcceptance) {
    const FormatCase& c = GetParam();
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    auto sample = SmallSample({c.owner, c.type, test::kPurposeVerify});
    // Zeroes both the offset and the length of the standard data block, which turns off the format
    // test.
    if (c.noStandardData) BirOf(sample).StandardDataBlock = {0, 0};
    EXPECT_EQ(Accept(unit, sample), c.expect);
    KstHResult hr = S_OK;
    // Raw export tells whether the sample was kept: a sample that was accepted comes back byte for
    // byte, and a refused one leaves no sample.
    const auto back = Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    if (c.expect == S_OK) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(back, sample);
    } else {
        EXPECT_EQ(hr, WINBIO_E_INVALID_DEVICE_STATE) << "a refused sample is not kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HaskeldSampleFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// Samples whose own offsets point past their end: refused, never read outside the buffer.
struct MalformedCase {
    // A zero in any numeric field means the sample keeps that part as built.
    const char* name;
    std::size_t keep;              // bytes of the sample handed over (0: all)
    std::uint32_t headerOffset;    // 0: as built
    std::uint32_t standardOffset;  // 0: as built
};

// The cases are: the buffer cut to 31 bytes, the header offset placed exactly at the end, the
// header offset far past the end, the header offset set to 170 (the case name says the header is
// cut by the end there), and the standard data offset far past the end.
const MalformedCase kMalformed[] = {
    {"ShorterThanTheBirRoot", 31, 0, 0},          {"HeaderOffsetAtTheEnd", 0, 0xFFFFFFFF, 0},
    {"HeaderPastTheEnd", 0, 0x7FFFFFF0, 0},       {"HeaderCutByTheEnd", 0, 170, 0},
    {"StandardDataPastTheEnd", 0, 0, 0x7FFFFFF0},
};

class HaskeldMalformedSample : public HaskeldSample, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(HaskeldMalformedSample, IsRefused) {
    const MalformedCase& c = GetParam();
    WINBIO_PIPELINE* unit = Attached(kVein);
    auto sample = SmallSample();
    // 0xFFFFFFFF is only a marker here and is never written as an offset: it is replaced by the
    // sample's size, so the header starts exactly at the end of the buffer.
    if (c.headerOffset)
        BirOf(sample).HeaderBlock.Offset =
            c.headerOffset == 0xFFFFFFFF ? static_cast<std::uint32_t>(sample.size()) : c.headerOffset;
    if (c.standardOffset) BirOf(sample).StandardDataBlock.Offset = c.standardOffset;
    // The resize comes after the offset edits, because those edits write into the start of the
    // BIR, which a cut would otherwise leave out.
    if (c.keep) sample.resize(c.keep);
    // Handed over in a buffer of exactly its size, so that a read past it is a read outside.
    std::vector<std::uint8_t> exact(sample);
    EXPECT_EQ(Accept(unit, exact), E_INVALIDARG);
    KstHResult hr = S_OK;
    // A refused sample must leave nothing kept, so a raw export afterwards reports no sample.
    Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    EXPECT_EQ(hr, WINBIO_E_INVALID_DEVICE_STATE);
}

INSTANTIATE_TEST_SUITE_P(Samples, HaskeldMalformedSample, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// All the argument checks use a unit with no context, so they must fail before any context is
// looked up. Null pointers give E_POINTER, and a zero size or zero purpose gives E_INVALIDARG.
TEST_F(HaskeldSample, ArgumentChecksComeFirst) {
    auto sample = SmallSample();
    std::uint32_t reject = 0;
    auto* bir = reinterpret_cast<WINBIO_BIR*>(sample.data());
    WINBIO_PIPELINE* detached = NewUnit().get();
    EXPECT_EQ(table_->AcceptSampleData(nullptr, bir, sample.size(), 1, &reject), E_POINTER);
    EXPECT_EQ(table_->AcceptSampleData(detached, nullptr, sample.size(), 1, &reject), E_POINTER);
    EXPECT_EQ(table_->AcceptSampleData(detached, bir, sample.size(), 1, nullptr), E_POINTER);
    EXPECT_EQ(table_->AcceptSampleData(detached, bir, 0, 1, &reject), E_INVALIDARG);
    EXPECT_EQ(table_->AcceptSampleData(detached, bir, sample.size(), 0, &reject), E_INVALIDARG);
    // Without a context: a well-formed sample fails, a refused format is refused first.
    EXPECT_EQ(table_->AcceptSampleData(detached, bir, sample.size(), 1, &reject), E_FAIL);
    // The format test also runs before the context lookup: the same unit that gives E_FAIL for a
    // well-formed sample gives E_INVALIDARG for an owner/type pair that is not accepted.
    auto foreign = SmallSample({0x0031, 0x0402, 1});
    EXPECT_EQ(
        table_->AcceptSampleData(detached, reinterpret_cast<WINBIO_BIR*>(foreign.data()), foreign.size(), 1, &reject),
        E_INVALIDARG);

    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    // Purpose 0 is refused on an attached unit too, and the refusal allocates nothing.
    EXPECT_EQ(table_->AcceptSampleData(unit, bir, sample.size(), 0, &reject), E_INVALIDARG);
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
}

TEST_F(HaskeldSample, ANewSampleReplacesTheKeptOne) {
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    auto first = SmallSample();
    // A 10x10 image of value 7, given different bytes and a different size from the first sample,
    // so the export shows which of the two is kept.
    auto second = BuildImageBir(std::vector<std::uint8_t>(100, 7), 10, 10);
    ASSERT_EQ(Accept(unit, first), S_OK);
    ASSERT_EQ(Accept(unit, second, test::kPurposeEnroll), S_OK);
    // Exactly one block is held, so the first copy was freed when the second replaced it.
    EXPECT_EQ(Os().LocalBlocksHeld(), 1u);
    // Byte 200 is flipped before the export and restored after it. If the adapter aliased the
    // caller's buffer, the exported bytes would differ from the restored original.
    second[200] ^= 0xFF;  // the adapter keeps a copy, not the caller's buffer
    KstHResult hr = S_OK;
    const auto back = Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    ASSERT_EQ(hr, S_OK);
    second[200] ^= 0xFF;
    EXPECT_EQ(back, second);
    // ClearContext drops the kept sample and frees its block, so the export that follows finds no
    // sample.
    EXPECT_EQ(table_->ClearContext(unit), S_OK);
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
    Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    EXPECT_EQ(hr, WINBIO_E_INVALID_DEVICE_STATE);
}

// withSample is the export result once a sample is kept; withoutContext is the result on a unit
// with no context.
struct ExportCase {
    const char* name;
    std::uint8_t flags;
    KstHResult withSample;
    KstHResult withoutContext;
};

// Raw (0x20) alone, or with 0x08 or 0x10, succeeds; adding 0x80, 0x40 or 0x04 is refused. With no
// context, only 0x01 and 0x00 (no data level) give E_INVALIDARG, so that check comes before the
// context check.
const ExportCase kExports[] = {
    {"Raw", 0x20, S_OK, WINBIO_E_INVALID_DEVICE_STATE},
    {"RawWith08", 0x28, S_OK, WINBIO_E_INVALID_DEVICE_STATE},
    {"RawWith10", 0x30, S_OK, WINBIO_E_INVALID_DEVICE_STATE},
    {"RawAndProcessed", 0xA0, E_INVALIDARG, WINBIO_E_INVALID_DEVICE_STATE},
    {"Intermediate", 0x40, E_INVALIDARG, WINBIO_E_INVALID_DEVICE_STATE},
    {"RawSigned", 0x24, E_INVALIDARG, WINBIO_E_INVALID_DEVICE_STATE},
    {"IntegrityOnly", 0x01, E_INVALIDARG, E_INVALIDARG},
    {"NoLevel", 0x00, E_INVALIDARG, E_INVALIDARG},
};

class HaskeldExport : public HaskeldSample, public ::testing::WithParamInterface<ExportCase> {};

// Each flag set is tried in three states in turn: no context, attached with no sample, and
// attached with a kept sample.
TEST_P(HaskeldExport, Flags) {
    const ExportCase& c = GetParam();
    KstHResult hr = S_OK;
    Export(NewUnit().get(), c.flags, &hr);
    EXPECT_EQ(hr, c.withoutContext) << "no context";

    WINBIO_PIPELINE* unit = Attached(kVein);
    Export(unit, c.flags, &hr);
    // Flags that are valid with a sample report the missing sample as
    // WINBIO_E_INVALID_DEVICE_STATE. Flags that are refused are refused the same way whether or
    // not a sample is kept.
    EXPECT_EQ(hr, c.withSample == S_OK ? WINBIO_E_INVALID_DEVICE_STATE : c.withSample) << "no sample";

    auto sample = SmallSample();
    ASSERT_EQ(Accept(unit, sample), S_OK);
    const auto back = Export(unit, c.flags, &hr);
    EXPECT_EQ(hr, c.withSample);
    if (c.withSample == S_OK) {
        EXPECT_EQ(back, sample);
    }
    // Each export is freed inside Export, so the one block left must be the kept copy.
    EXPECT_EQ(Os().LocalBlocksHeld(), 1u) << "only the kept sample";
}

INSTANTIATE_TEST_SUITE_P(Flags, HaskeldExport, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HaskeldSample, ExportNeedsEveryPointer) {
    WINBIO_PIPELINE* unit = Attached(kVein);
    WINBIO_BIR* out = nullptr;
    std::size_t size = 0;
    // Each of the three pointers is checked on its own with valid raw flags, and each null gives
    // E_POINTER.
    EXPECT_EQ(table_->ExportEngineData(nullptr, 0x20, &out, &size), E_POINTER);
    EXPECT_EQ(table_->ExportEngineData(unit, 0x20, nullptr, &size), E_POINTER);
    EXPECT_EQ(table_->ExportEngineData(unit, 0x20, &out, nullptr), E_POINTER);
}

// LocalAlloc fails in turn for the kept copy and for the exported one.
TEST_F(HaskeldSample, AllocationFailuresLeaveAConsistentState) {
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    auto sample = SmallSample();
    ASSERT_EQ(Accept(unit, sample), S_OK);
    // Arms the host to fail LocalAlloc for the copy this re-accept makes.
    Os().FailLocalAlloc(1);
    EXPECT_EQ(Accept(unit, sample), E_OUTOFMEMORY);
    // The old copy is freed before the new one is allocated, so a failed replacement leaves no
    // sample at all and export reports an invalid state.
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u) << "the old copy is freed, the new one never made";
    KstHResult hr = S_OK;
    Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    EXPECT_EQ(hr, WINBIO_E_INVALID_DEVICE_STATE);

    ASSERT_EQ(Accept(unit, sample), S_OK);
    Os().FailLocalAlloc(1);
    // The non-null marker must be reset to null when the export's own allocation fails.
    WINBIO_BIR* out = reinterpret_cast<WINBIO_BIR*>(static_cast<std::uintptr_t>(0x1));
    std::size_t size = 0;
    EXPECT_EQ(table_->ExportEngineData(unit, WINBIO_DATA_FLAG_RAW, &out, &size), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    // A failed export keeps the stored copy, and the next export returns it unchanged.
    EXPECT_EQ(Os().LocalBlocksHeld(), 1u);
    const auto back = Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(back, sample);
    // The C runtime is not used for either copy, or fails cleanly when it is.
    for (unsigned k = 1; k < 1000; ++k) {
        const unsigned before = Os().CrtAllocCalls();
        Os().FailCrtAlloc(k);
        const KstHResult accepted = Accept(unit, sample);
        const bool failed = Os().CrtAllocCalls() - before >= k;
        // Disarmed before the result is checked, so a failed expectation cannot leave later
        // allocations failing.
        Os().FailCrtAlloc(0);
        if (!failed) {
            EXPECT_EQ(accepted, S_OK);
            break;
        }
        EXPECT_EQ(accepted, E_OUTOFMEMORY) << "allocation " << k;
    }
}

struct PowerCase {
    std::uint32_t event;
    KstHResult expect;
};

TEST_F(HaskeldSample, PowerEvents) {
    // Events 4, 10 and 18 are accepted and the others refused, with the same result whether or not
    // the unit has a context.
    const PowerCase cases[] = {{4, S_OK},         {10, S_OK},        {18, S_OK},
                               {7, E_INVALIDARG}, {0, E_INVALIDARG}, {0xFFFFFFFF, E_INVALIDARG}};
    WINBIO_PIPELINE* attached = Attached(kFingerprint);
    WINBIO_PIPELINE* detached = NewUnit().get();
    for (const PowerCase& c : cases) {
        EXPECT_EQ(table_->NotifyPowerChange(attached, c.event), c.expect) << c.event;
        EXPECT_EQ(table_->NotifyPowerChange(detached, c.event), c.expect) << c.event << " without a context";
    }
    EXPECT_EQ(table_->NotifyPowerChange(nullptr, 4), E_POINTER);
    // No power event drives the indicator lights through the driver.
    EXPECT_TRUE(Os().DriverCallsOf(wbfhost::kIoctlSetIndicators).empty());
}

// A real capture of each kind, as its scanner delivers it, wrapped in an ANSI 381 BIR: kept
// and given back byte for byte. Matching them is the next members' work.
TEST_F(HaskeldSample, RealVeinCaptureRoundTrip) {
    SKIP_WITHOUT_SAMPLE_DATA(path, "vein/1_01.pgm");
    support::GreyFrame capture;
    ASSERT_TRUE(support::readPgm(path, capture));
    // 200x400 gives 80000 pixels, the length compared below.
    ASSERT_EQ(capture.width, 200);
    ASSERT_EQ(capture.height, 400);
    auto sample = BuildImageBir(capture.pixels, capture.width, capture.height);
    WINBIO_PIPELINE* unit = Attached(kVein);
    ASSERT_EQ(Accept(unit, sample, test::kPurposeEnroll), S_OK);
    KstHResult hr = S_OK;
    const auto back = Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(back.size(), sample.size());
    EXPECT_EQ(back, sample);
    // The pixels sit after the standard data offset and the ANSI 381 headers; comparing all 80000
    // bytes shows the image is carried through unaltered.
    EXPECT_EQ(
        std::memcmp(back.data() + test::kStandardDataOffset + test::kAnsi381HeadersSize, capture.pixels.data(), 80000),
        0);
    // Detach frees the kept copy, leaving no block held.
    EXPECT_EQ(table_->Detach(unit), S_OK);
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
}

TEST_F(HaskeldSample, RealFingerprintFrameRoundTrip) {
    SKIP_WITHOUT_SAMPLE_DATA(path, "fingerprint/fvc2002_db1_b/101_1.pgm");
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(fpsdk::tools::LoadFvcFrame(path, frame));
    // 320x480 = 153600 bytes; the BIR takes its dimensions from the fixture's frame constants.
    ASSERT_EQ(frame.size(), 320u * 480u);
    auto sample = BuildImageBir(frame, fpsdk::tools::kFvcFrameWidth, fpsdk::tools::kFvcFrameHeight);
    WINBIO_PIPELINE* unit = Attached(kFingerprint);
    ASSERT_EQ(Accept(unit, sample), S_OK);
    KstHResult hr = S_OK;
    const auto back = Export(unit, WINBIO_DATA_FLAG_RAW, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(back, sample);
    EXPECT_EQ(table_->Detach(unit), S_OK);
    EXPECT_EQ(Os().LocalBlocksHeld(), 0u);
}

}  // namespace
}  // namespace haskeld
