// Seeds of the engine members' fuzz targets, from the probe frames of both kinds: well-formed
// samples and their near misses (other formats, no standard data, a frame one byte short, a
// header past the end); and stored records around a real enrollment of the probe made through
// the members (the blob as committed, without its header, of another version or kind, cut
// short, null, under another vector).
//
//   haskeld_fuzz_seeds DATA_DIR OUT_DIR    writes OUT_DIR/haskeld_{sample,records}_fuzz/ (DATA_DIR unused)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine_adapter/fuzz/adapter_fuzz_support.h"
#include "engine_adapter/tests/stored_records.h"
#include "platform/wbf/storage_standin.h"
#include "support/fuzz_seeds.h"

using namespace haskeld;

namespace {

// Collects the seeds and any failure; main's exit status is read from it.
support::fuzz::SeedFiles g_seeds;

// Host byte order through memcpy, so at need not be aligned; at + 4 must not pass the end of b.
void SetU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The blob a real enrollment of the probe commits.
std::vector<std::uint8_t> EnrolledBlob(std::uint32_t kind) {
    fuzz::Unit unit(kind);
    wbfhost::StorageStandIn storage;
    storage.Bind(unit.pipeline);
    std::vector<std::uint8_t> sample = fuzz::FrameSample(fuzz::ProbeFrame(kind));
    std::uint32_t reject = 0;
    WINBIO_IDENTITY identity = test::GuidIdentity(1);
    // The service's path: intake with purpose 1, then one update, which answers S_OK because the
    // registry asks for one-sample enrollments, then a commit under GUID identity 1, sub-factor 1
    // and no payload; any other result, or other than one added record, fails the run.
    if (AcceptSampleData(&unit.pipeline, reinterpret_cast<WINBIO_BIR*>(sample.data()), sample.size(), 1, &reject) !=
            S_OK ||
        CreateEnrollment(&unit.pipeline) != S_OK || UpdateEnrollment(&unit.pipeline, &reject) != S_OK ||
        CommitEnrollment(&unit.pipeline, &identity, 1, nullptr, 0) != S_OK || storage.Added().size() != 1) {
        std::fprintf(stderr, "haskeld_fuzz_seeds: the probe of kind %u did not enroll\n", kind);
        g_seeds.Fail();
        // An empty blob makes main skip this kind's record seeds.
        return {};
    }
    return storage.Added()[0].copy.templateBlob;
}

struct SeedRecord {
    std::uint8_t flags;
    std::uint32_t identity;
    std::vector<std::uint8_t> blob;
};

// records must hold 1 to 8 entries, as the count byte is read back as 1 + its low three bits: four
// records go out as 3.
std::vector<std::uint8_t> RecordsInput(std::uint8_t options, const std::vector<SeedRecord>& records) {
    fuzz::Writer w;
    w.Byte(options);
    w.Byte(static_cast<std::uint8_t>(records.size() - 1));
    for (const SeedRecord& r : records) {
        w.Byte(r.flags);
        const WINBIO_IDENTITY id = test::GuidIdentity(r.identity);
        std::vector<std::uint8_t> bytes(sizeof id);
        std::memcpy(bytes.data(), &id, sizeof id);
        w.Next(bytes);
        w.Next(r.blob);
    }
    return w.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: haskeld_fuzz_seeds DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path samples = std::filesystem::path(argv[2]) / "haskeld_sample_fuzz";
    const std::filesystem::path records = std::filesystem::path(argv[2]) / "haskeld_records_fuzz";
    std::filesystem::create_directories(samples);
    std::filesystem::create_directories(records);

    for (std::uint8_t unitBit : {0, 1}) {
        const std::uint32_t kind = unitBit ? kAlgorithmVein : kAlgorithmFingerprint;
        const std::vector<std::uint8_t> frame = fuzz::ProbeFrame(kind);
        std::vector<std::vector<std::uint8_t>> variants;
        variants.push_back(fuzz::FrameSample(frame));
        variants.push_back(fuzz::FrameSample(frame, 0x0031, 0x0401));
        variants.push_back(fuzz::FrameSample(frame, 0x0031, 0x0402));
        std::vector<std::uint8_t> noStandard = fuzz::FrameSample(frame);
        // Zeroes the field four bytes into StandardDataBlock, giving a sample without standard
        // data.
        SetU32(noStandard, offsetof(WINBIO_BIR, StandardDataBlock) + 4, 0);
        variants.push_back(noStandard);
        std::vector<std::uint8_t> shortFrame = fuzz::FrameSample(frame);
        shortFrame.pop_back();
        variants.push_back(shortFrame);
        std::vector<std::uint8_t> farHeader = fuzz::FrameSample(frame);
        // The header begins eight bytes before the end, so any header longer than that runs past
        // it.
        SetU32(farHeader, offsetof(WINBIO_BIR, HeaderBlock) + 4, static_cast<std::uint32_t>(farHeader.size() - 8));
        variants.push_back(farHeader);
        // Only the first 32 bytes, ending where the header would begin.
        variants.push_back(std::vector<std::uint8_t>(variants[0].begin(), variants[0].begin() + 32));
        for (const std::vector<std::uint8_t>& v : variants) {
            for (std::uint8_t step : {0, 1, 2}) {
                // Options with the step in bits 1..2 (identify, enroll and commit, verify; 3 is
                // not seeded), then purpose 1, then the sample: 21 sample seeds per kind.
                std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(unitBit | step << 1), 1};
                input.insert(input.end(), v.begin(), v.end());
                g_seeds.Write(samples, input);
            }
        }

        const std::vector<std::uint8_t> blob = EnrolledBlob(kind);
        if (blob.empty()) continue;
        // The blob's first 12 bytes are the stored-template header: raw drops them, header keeps
        // only them, version2 rewrites byte 4 and otherKind byte 8.
        const std::vector<std::uint8_t> raw(blob.begin() + 12, blob.end());
        std::vector<std::uint8_t> version2 = blob;
        version2[4] = 2;
        std::vector<std::uint8_t> otherKind = blob;
        otherKind[8] = static_cast<std::uint8_t>(kind == kAlgorithmVein ? 1 : 2);
        const std::vector<std::uint8_t> cut(blob.begin(), blob.begin() + blob.size() / 2);
        const std::vector<std::uint8_t> header(blob.begin(), blob.begin() + 12);
        // Sub-factor 1 in bits 4..7, so verification, which claims the first record's sub-factor,
        // is never refused for sub-factor 0.
        const std::uint8_t sub1 = 1 << 4;
        for (std::uint8_t member : {0, 1, 2}) {
            const std::uint8_t options = static_cast<std::uint8_t>(unitBit | member << 1);
            g_seeds.Write(records, RecordsInput(options, {{sub1, 1, blob}}));
            // Verification claims the headerless record 1; identification and the duplicate check
            // can still meet the good blob in record 2.
            g_seeds.Write(records, RecordsInput(options, {{sub1, 1, raw}, {sub1, 2, blob}}));
            g_seeds.Write(records, RecordsInput(options, {{sub1, 1, version2}, {sub1, 2, otherKind}, {sub1, 3, blob}}));
            g_seeds.Write(
                records, RecordsInput(options, {{sub1, 1, cut}, {sub1, 2, header}, {sub1 | fuzz::kNullBlob, 3, blob}}));
            // The first three keep the good blob but have no identity, the other kind's vector or
            // {kind, 1}.
            g_seeds.Write(records, RecordsInput(options, {{sub1 | fuzz::kNoIdentity, 1, blob},
                                                          {sub1 | 1 << 2, 2, blob},
                                                          {sub1 | 2 << 2, 3, blob},
                                                          {sub1, 4, blob}}));
        }
    }
    // A failed enrollment or write still lets every other seed be written, then ends the run with
    // status 1.
    if (!g_seeds.ok()) {
        std::fprintf(stderr, "haskeld_fuzz_seeds: a seed could not be made\n");
        return 1;
    }
    std::printf("haskeld_fuzz_seeds: %d seeds in %s and %s\n", g_seeds.written(), samples.string().c_str(),
                records.string().c_str());
    return 0;
}
