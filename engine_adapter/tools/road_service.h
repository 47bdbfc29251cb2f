// The biometric service's side of the engine members, for the road and its benchmark: real
// captures as the samples the service hands over, and the call sequences of an enrollment, a
// verification and an identification on one unit, each answer tallied by member and code.
// Portable (no <windows.h>): the table comes from the shipped DLL or from the members linked in.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine_adapter/tools/image_bir.h"
#include "platform/wbf/wbf_types.h"

namespace haskeld_road {

using haskeld_bir::kPurposeEnroll;
using haskeld_bir::kPurposeIdentify;
using haskeld_bir::kPurposeVerify;

// A whole sample: the BIR, its header block, the in-memory ANSI 381 headers, the grey pixels.
// The header's purpose is the one the service captured it for; the members read the argument.
std::vector<std::uint8_t> ImageSample(const std::vector<std::uint8_t>& pixels, int width, int height,
                                      std::uint8_t purpose = kPurposeVerify);

struct Capture {
    std::string name;                  // the file's stem, F_I or F_NN
    std::vector<std::uint8_t> sample;  // the engine's image (320 x 480 frame or 200 x 400) as a sample
};

struct Finger {
    std::string label;  // set/finger, for messages
    WINBIO_IDENTITY identity{};
    std::uint8_t subFactor = 0;
    std::vector<Capture> captures;  // in impression order
};

// A GUID identity of its own for every (kind, set, finger).
WINBIO_IDENTITY RoadIdentity(std::uint32_t kind, std::uint32_t set, std::uint32_t finger);
bool SameIdentity(const WINBIO_IDENTITY& a, const WINBIO_IDENTITY& b);

// The fingers of an FVC folder (F_I.pgm, F = 101..110) as the SDK's 320 x 480 frames, at most
// `impressions` of each; empty when none is readable.
std::vector<Finger> FvcFingers(const std::string& folder, const std::string& setName, std::uint32_t set,
                               std::uint8_t subFactor, int impressions = 8);
// The fingers of a vein folder (F_NN.pgm, 200 x 400), at most `captures` of each.
std::vector<Finger> VeinFingers(const std::string& folder, std::uint8_t subFactor, int captures = 6);

std::string CodeName(KstHResult hr);

// Answers other than a member's usual ones, by member and code.
using MemberFailures = std::map<std::string, std::map<KstHResult, unsigned>>;
// "none", or "Member CODE xN, ..." in member order.
std::string DescribeFailures(const MemberFailures& failures);

using Clock = std::chrono::steady_clock;

struct Enrollment {
    bool committed = false;
    std::size_t samplesUsed = 0;  // captures handed over, refused ones included
    bool duplicateFound = false;
};

struct Verification {
    KstHResult hr = S_OK;
    bool match = false;
    Clock::duration elapsed{};  // the VerifyFeatureSet call alone
};

struct Identification {
    KstHResult hr = S_OK;
    WINBIO_IDENTITY identity{};
    std::uint8_t subFactor = 0;
    Clock::duration elapsed{};  // the IdentifyFeatureSet call alone
};

// One attached unit as the service drives it.
class ServiceUnit {
public:
    ServiceUnit(WINBIO_ENGINE_INTERFACE* table, WINBIO_PIPELINE* pipeline) : table_(table), pipeline_(pipeline) {}

    // The engine's samples per enrollment; 0 when the member fails.
    std::size_t SampleHint();
    // Create, then one sample after another from the first capture until an update completes
    // the enrollment (refused samples are skipped, at most `maxSamples` handed over), the
    // duplicate check, and the commit with the label as payload. An enrollment that does not
    // complete is discarded.
    Enrollment Enroll(const Finger& finger, std::size_t maxSamples);
    Verification Verify(const Capture& probe, const Finger& claimed);
    Identification Identify(const Capture& probe);

    const MemberFailures& Failures() const { return failures_; }

private:
    KstHResult Accept(const Capture& capture, std::uint8_t purpose);
    // Tallies `hr` unless it is S_OK or `usual`.
    KstHResult Note(const char* member, KstHResult hr, KstHResult usual = S_OK);

    WINBIO_ENGINE_INTERFACE* table_;
    WINBIO_PIPELINE* pipeline_;
    MemberFailures failures_;
};

// Median and mean of durations, in milliseconds; 0 for none.
struct Timing {
    std::size_t count = 0;
    double medianMs = 0;
    double meanMs = 0;
};
Timing Summarise(std::vector<Clock::duration> durations);

}  // namespace haskeld_road
