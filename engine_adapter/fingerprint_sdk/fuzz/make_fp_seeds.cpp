// Seeds of the fingerprint SDK's fuzz targets, made by the SDK itself from the FVC prints (or,
// when they are absent, from synthetic prints): frames for the extraction, the views
// extracted from them as enrollment samples, and probes with enrollment templates merged from
// them for identification (genuine, impostor, several members, a pair probe).
//
//   fp_fuzz_seeds DATA_DIR OUT_DIR    writes OUT_DIR/fp_extract_fuzz, fp_identify_fuzz, fp_enroll_fuzz
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/fingerprint_sdk/fuzz/fp_fuzz_input.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace {

using namespace fpsdk;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr int kFingers = 4;
constexpr int kImpressions = 6;

struct Finger {
    std::vector<Bytes> frames;
    std::vector<Bytes> samples;  // single-view templates of mode 2 (profile 3)
    Bytes profileOneSample;      // the first frame in mode 1 (profile 1), empty if none
};

// The single-view template of a frame, empty when the frame gives no view.
Bytes Extract(MatcherContext* context, const Bytes& frame, std::uint32_t mode) {
    SetSdkParameter(context, 14, mode);
    Bytes t(TemplateBytes(1), 0);
    TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
    const SdkResult r = ExtractView(context, frame.data(), frame.size(), &d);
    SetSdkParameter(context, 14, 2);
    if (r != kSdkOk) t.clear();
    return t;
}

// The enrollment template the engine would store for these samples.
Bytes Merge(MatcherContext* context, const std::vector<Bytes>& samples) {
    SetSdkParameter(context, 10, static_cast<std::uint32_t>(samples.size()));
    Bytes out(TemplateBytes(samples.size()), 0);
    TemplateDescriptor outD{static_cast<std::uint32_t>(out.size()), out.data()};
    EnrollmentExtra extra{kEnrollmentQualityTag, 0};
    for (std::size_t k = 0; k < samples.size(); ++k) {
        Bytes in = samples[k];
        TemplateDescriptor inD{static_cast<std::uint32_t>(in.size()), in.data()};
        std::uint32_t more = 0;
        if (AddEnrollmentView(context, &inD, k == 0 ? &outD : nullptr, &more, &extra) != kSdkOk) return {};
    }
    out.resize(outD.size);
    return out;
}

// A kind-4 template: view 0 of profile 3, view 1 of profile 1.
Bytes Pair(const Bytes& profileThree, const Bytes& profileOne) {
    Bytes t(TemplateBytes(2), 0);
    SetTemplateLength(t.data(), static_cast<std::uint16_t>(t.size()));
    SetTemplateKind(t.data(), kTemplateKindPair);
    std::copy_n(TemplateView(profileThree.data(), 0), kViewRecordBytes, TemplateView(t.data(), 0));
    std::copy_n(TemplateView(profileOne.data(), 0), kViewRecordBytes, TemplateView(t.data(), 1));
    return t;
}

bool Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    std::FILE* f = std::fopen((folder / (name + ".bin")).string().c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Frames of kFingers fingers from the two FVC sets (the first impressions of each), or
// synthetic prints placed and sized a little differently per impression.
std::vector<Finger> LoadFrames(const std::string& dataDir, bool& real) {
    std::vector<Finger> fingers;
    for (const char* set : {"fvc2002_db1_b", "fvc2002_db2_b"}) {
        for (int f = 0; f < kFingers / 2; ++f) {
            Finger finger;
            for (int i = 1; i <= kImpressions; ++i) {
                Bytes frame;
                const std::string path =
                    dataDir + "/fingerprint/" + set + "/" + std::to_string(101 + f) + "_" + std::to_string(i) + ".pgm";
                if (tools::LoadFvcFrame(path, frame)) finger.frames.push_back(frame);
            }
            if (!finger.frames.empty()) fingers.push_back(std::move(finger));
        }
    }
    real = fingers.size() == kFingers;
    if (real) return fingers;
    fingers.assign(kFingers, Finger{});
    for (int f = 0; f < kFingers; ++f)
        for (int i = 0; i < kImpressions; ++i)
            fingers[f].frames.push_back(
                test::SyntheticPrint(320, 480, 150 + 4 * i + 3 * f, 230 + 5 * i - 2 * f, 110 + 4 * f, 160 + 3 * i));
    return fingers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fp_fuzz_seeds DATA_DIR OUT_DIR\n");
        return 2;
    }
    bool real = false;
    std::vector<Finger> fingers = LoadFrames(argv[1], real);
    auto context = fuzz::NewContext();
    for (Finger& finger : fingers) {
        for (const Bytes& frame : finger.frames) {
            Bytes t = Extract(context.get(), frame, 2);
            if (!t.empty()) finger.samples.push_back(std::move(t));
        }
        finger.profileOneSample = Extract(context.get(), finger.frames[0], 1);
    }

    const fs::path out(argv[2]);
    const fs::path extract = out / "fp_extract_fuzz", identify = out / "fp_identify_fuzz",
                   enroll = out / "fp_enroll_fuzz";
    for (const fs::path& p : {extract, identify, enroll}) fs::create_directories(p);
    bool ok = true;

    // Frames: the first two impressions of every finger; one in mode 1.
    for (std::size_t f = 0; f < fingers.size(); ++f) {
        ok &= Write(extract, "frame-" + std::to_string(f) + "-1", fingers[f].frames[0]);
        if (fingers[f].frames.size() > 1)
            ok &= Write(extract, "frame-" + std::to_string(f) + "-2", fingers[f].frames[1]);
    }
    Bytes modeOne = fingers[0].frames[0];
    modeOne.push_back(1);
    ok &= Write(extract, "frame-0-1-mode1", modeOne);

    // Enrollment: the samples of one finger at several view counts, and of different fingers.
    auto enrollSeed = [&](const std::string& name, std::uint8_t options, const std::vector<Bytes>& samples) {
        if (samples.empty()) return;
        fuzz::Writer w;
        w.Byte(static_cast<std::uint8_t>(samples.size() - 1));
        w.Byte(options);
        for (const Bytes& s : samples) w.Next(s);
        ok &= Write(enroll, name, w.Bytes());
    };
    std::vector<Bytes> mixed;
    for (std::size_t f = 0; f < fingers.size(); ++f) {
        const std::vector<Bytes>& s = fingers[f].samples;
        if (s.size() >= 5) enrollSeed("finger-" + std::to_string(f) + "-5", 2, {s.begin(), s.begin() + 5});
        if (!s.empty()) mixed.push_back(s[0]);
    }
    const std::vector<Bytes>& first = fingers[0].samples;
    if (first.size() >= 3) enrollSeed("finger-0-3-checked", 3, {first.begin(), first.begin() + 3});
    if (first.size() >= 2) enrollSeed("finger-0-2-checked", 7, {first.begin(), first.begin() + 2});
    if (!first.empty()) enrollSeed("finger-0-1", 4, {first[0]});
    enrollSeed("finger-0-all-exact", 6, first);
    std::vector<Bytes> ten;
    for (std::size_t k = 0; k < 10 && !first.empty(); ++k) ten.push_back(first[k % first.size()]);
    enrollSeed("finger-0-10-exact", 6, ten);
    enrollSeed("mixed-checked", 3, mixed);

    // Identification: the last sample as the probe, the enrollment of the first five of the
    // same finger (genuine) and of the next finger (impostor) as members.
    std::vector<Bytes> enrolled(fingers.size());
    for (std::size_t f = 0; f < fingers.size(); ++f) {
        const std::vector<Bytes>& s = fingers[f].samples;
        if (s.size() >= 6) enrolled[f] = Merge(context.get(), {s.begin(), s.begin() + 5});
    }
    auto identifySeed = [&](const std::string& name, std::uint8_t options, std::uint8_t shape, const Bytes& probe,
                            const std::vector<Bytes>& members) {
        if (probe.empty()) return;
        fuzz::Writer w;
        w.Byte(options);
        w.Byte(shape);
        w.Next(probe);
        for (const Bytes& m : members) {
            if (m.empty()) return;
            w.Next(m);
        }
        ok &= Write(identify, name, w.Bytes());
    };
    for (std::size_t f = 0; f < fingers.size(); ++f) {
        const std::size_t g = (f + 1) % fingers.size();
        if (fingers[f].samples.size() < 6) continue;
        const Bytes& probe = fingers[f].samples[5];
        identifySeed("genuine-" + std::to_string(f), 0, 0, probe, {enrolled[f]});
        identifySeed("impostor-" + std::to_string(f), 2, 0, probe, {enrolled[g]});
    }
    if (fingers[0].samples.size() >= 6) {
        // Three members, room for two results, newest first.
        identifySeed("three-members", 1, 2 | (1 << 2), fingers[0].samples[5], {enrolled[1], enrolled[0], enrolled[2]});
        // A pair probe against a profile-3 enrollment and a profile-1 sample.
        if (!fingers[0].profileOneSample.empty())
            identifySeed("pair-probe", 0, 1, Pair(fingers[0].samples[5], fingers[0].profileOneSample),
                         {enrolled[0], fingers[0].profileOneSample});
    }

    if (!ok) {
        std::fprintf(stderr, "fp_fuzz_seeds: cannot write under %s\n", out.string().c_str());
        return 1;
    }
    std::printf("fp_fuzz_seeds: seeds from %s in %s\n", real ? "the FVC prints" : "synthetic prints",
                out.string().c_str());
    return 0;
}
