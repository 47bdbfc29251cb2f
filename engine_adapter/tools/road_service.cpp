/*
 * Drives an adapter's member table the way the biometric service would, over folders of
 * fingerprint and vein images. FvcFingers and VeinFingers load images, group them into Finger
 * entries with generated GUID identities, and wrap each capture as a BIR sample. ServiceUnit then
 * enrolls, verifies and identifies through table_ on pipeline_, timing only the recognition calls.
 * Note counts every result that is neither S_OK nor the member's usual answer in failures_, which
 * DescribeFailures renders through CodeName. Summarise reduces the collected durations to a count,
 * a median and a mean.
 */
#include "engine_adapter/tools/road_service.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "engine_adapter/fingerprint_sdk/fixtures/fvc_frame.h"
#include "support/pgm_image.h"

namespace haskeld_road {
namespace {

// Vein images are used only at exactly 200 by 400 pixels; images of any other size are skipped.
constexpr int kVeinWidth = 200;
constexpr int kVeinHeight = 400;

}  // namespace

std::vector<std::uint8_t> ImageSample(const std::vector<std::uint8_t>& pixels, int width, int height,
                                      std::uint8_t purpose) {
    // An ANSI 381 image BIR whose header purpose is the one given.
    return haskeld_bir::BuildImageBir(pixels, width, height,
                                      {haskeld_bir::kAnsi381Owner, haskeld_bir::kAnsi381Type, purpose});
}

// kind and set fill the two 16-bit GUID fields and are cut to 16 bits; the finger fills the last
// two bytes, high byte first, so finger 258 gives 0x01 then 0x02.
WINBIO_IDENTITY RoadIdentity(std::uint32_t kind, std::uint32_t set, std::uint32_t finger) {
    WINBIO_IDENTITY id{};
    id.Type = WINBIO_ID_TYPE_GUID;
    id.Value.TemplateGuid = {
        0x524F4144,
        static_cast<std::uint16_t>(kind),
        static_cast<std::uint16_t>(set),
        {0x80, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(finger >> 8), static_cast<std::uint8_t>(finger)}};
    return id;
}

bool SameIdentity(const WINBIO_IDENTITY& a, const WINBIO_IDENTITY& b) {
    // Compares the whole Value union byte for byte, so it depends on unused bytes matching;
    // RoadIdentity zero-fills its identity so these bytes agree.
    return a.Type == b.Type && std::memcmp(&a.Value, &b.Value, sizeof a.Value) == 0;
}

// Stems are read as "finger_impression"; paths that do not parse, whose impression is above the
// limit, or whose frame fails to load are skipped. Consecutive captures of one finger are grouped
// into one Finger, so the grouping depends on the path order FvcImpressionPaths returns.
std::vector<Finger> FvcFingers(const std::string& folder, const std::string& setName, std::uint32_t set,
                               std::uint8_t subFactor, int impressions) {
    std::vector<Finger> fingers;
    for (const std::string& path : fpsdk::tools::FvcImpressionPaths(folder)) {
        const std::string stem = std::filesystem::path(path).stem().string();
        int finger = 0, impression = 0;
        if (std::sscanf(stem.c_str(), "%d_%d", &finger, &impression) != 2 || impression > impressions) continue;
        std::vector<std::uint8_t> frame;
        if (!fpsdk::tools::LoadFvcFrame(path, frame)) continue;
        const std::string label = setName + "/" + std::to_string(finger);
        if (fingers.empty() || fingers.back().label != label) {
            Finger f;
            f.label = label;
            f.identity = RoadIdentity(1, set, static_cast<std::uint32_t>(finger));
            f.subFactor = subFactor;
            fingers.push_back(std::move(f));
        }
        fingers.back().captures.push_back(
            {stem, ImageSample(frame, fpsdk::tools::kFvcFrameWidth, fpsdk::tools::kFvcFrameHeight)});
    }
    return fingers;
}

// Takes only .pgm files whose stem contains an underscore and sorts them, so each finger's files
// sit together (in text order, "10_1" before "2_1"). A folder that cannot be opened sets ec and
// yields no fingers.
std::vector<Finger> VeinFingers(const std::string& folder, std::uint8_t subFactor, int captures) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".pgm" && entry.path().stem().string().find('_') != std::string::npos)
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Finger> fingers;
    for (const auto& path : paths) {
        const std::string stem = path.stem().string();
        const std::string finger = stem.substr(0, stem.find('_'));
        support::GreyFrame image;
        if (!support::readPgm(path.string(), image) || image.width != kVeinWidth || image.height != kVeinHeight)
            continue;
        if (fingers.empty() || fingers.back().label != "vein/" + finger) {
            Finger f;
            f.label = "vein/" + finger;
            // atoi turns the stem's prefix into the finger number; a prefix that is not a number
            // gives 0.
            f.identity = RoadIdentity(2, 0, static_cast<std::uint32_t>(std::atoi(finger.c_str())));
            f.subFactor = subFactor;
            fingers.push_back(std::move(f));
        }
        // Captures beyond the limit are still read and checked for size, but they are not kept.
        if (fingers.back().captures.size() < static_cast<std::size_t>(captures))
            fingers.back().captures.push_back({stem, ImageSample(image.pixels, kVeinWidth, kVeinHeight)});
    }
    return fingers;
}

std::string CodeName(KstHResult hr) {
    switch (hr) {
    case S_OK:
        return "S_OK";
    case E_NOTIMPL:
        return "E_NOTIMPL";
    case E_POINTER:
        return "E_POINTER";
    case E_FAIL:
        return "E_FAIL";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case E_INVALIDARG:
        return "E_INVALIDARG";
    case WINBIO_E_UNKNOWN_ID:
        return "WINBIO_E_UNKNOWN_ID";
    case WINBIO_E_NO_MATCH:
        return "WINBIO_E_NO_MATCH";
    case WINBIO_E_BAD_CAPTURE:
        return "WINBIO_E_BAD_CAPTURE";
    case WINBIO_E_INVALID_DEVICE_STATE:
        return "WINBIO_E_INVALID_DEVICE_STATE";
    case WINBIO_E_DUPLICATE_ENROLLMENT:
        return "WINBIO_E_DUPLICATE_ENROLLMENT";
    case WINBIO_E_DATABASE_NO_RESULTS:
        return "WINBIO_E_DATABASE_NO_RESULTS";
    case WINBIO_E_DATABASE_NO_MORE_RECORDS:
        return "WINBIO_E_DATABASE_NO_MORE_RECORDS";
    case WINBIO_I_MORE_DATA:
        return "WINBIO_I_MORE_DATA";
    default: {
        // Sixteen characters hold "0x", eight hex digits and the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
        return text;
    }
    }
}

// Lists entries as "member CODE xN" joined by ", ", in the map's order, or "none" when nothing was
// counted.
std::string DescribeFailures(const MemberFailures& failures) {
    std::string out;
    for (const auto& [member, codes] : failures)
        for (const auto& [code, count] : codes)
            out += (out.empty() ? "" : ", ") + member + " " + CodeName(code) + " x" + std::to_string(count);
    return out.empty() ? "none" : out;
}

// Returns hr unchanged, so a call can be wrapped and tested in one expression; usual names a
// non-OK answer that is expected for the member, such as WINBIO_I_MORE_DATA for UpdateEnrollment,
// and that answer is not counted.
KstHResult ServiceUnit::Note(const char* member, KstHResult hr, KstHResult usual) {
    if (hr != S_OK && hr != usual) ++failures_[member][hr];
    return hr;
}

// A failed query gives a hint of 0 rather than whatever the member left in hint.
std::size_t ServiceUnit::SampleHint() {
    std::size_t hint = 0;
    return Note("QuerySampleHint", table_->QuerySampleHint(pipeline_, &hint)) == S_OK ? hint : 0;
}

KstHResult ServiceUnit::Accept(const Capture& capture, std::uint8_t purpose) {
    std::uint32_t reject = 0;
    // The member keeps a copy; the service's buffer stays its own.
    auto* bir = reinterpret_cast<WINBIO_BIR*>(const_cast<std::uint8_t*>(capture.sample.data()));
    return Note("AcceptSampleData", table_->AcceptSampleData(pipeline_, bir, capture.sample.size(), purpose, &reject));
}

// Uses captures in order, up to the smaller of maxSamples and the number available. samplesUsed
// also counts samples that were refused on accept. UpdateEnrollment's WINBIO_I_MORE_DATA keeps the
// loop going, and S_OK ends it.
Enrollment ServiceUnit::Enroll(const Finger& finger, std::size_t maxSamples) {
    Enrollment result;
    if (Note("CreateEnrollment", table_->CreateEnrollment(pipeline_)) != S_OK) return result;
    bool complete = false;
    while (!complete && result.samplesUsed < std::min(maxSamples, finger.captures.size())) {
        const Capture& capture = finger.captures[result.samplesUsed++];
        if (Accept(capture, kPurposeEnroll) != S_OK) continue;
        std::uint32_t reject = 0;
        complete = Note("UpdateEnrollment", table_->UpdateEnrollment(pipeline_, &reject), WINBIO_I_MORE_DATA) == S_OK;
    }
    // Running out of captures before the enrollment completes discards it and returns with
    // committed still false.
    if (!complete) {
        Note("DiscardEnrollment", table_->DiscardEnrollment(pipeline_));
        return result;
    }
    WINBIO_IDENTITY duplicateOf{};
    std::uint8_t duplicateSubFactor = 0, duplicate = 0;
    // duplicateFound is set only when CheckForDuplicate itself succeeds.
    if (Note("CheckForDuplicate",
             table_->CheckForDuplicate(pipeline_, &duplicateOf, &duplicateSubFactor, &duplicate)) == S_OK)
        result.duplicateFound = duplicate != 0;
    // The road enrolls every finger, a duplicate too, and reports it.
    WINBIO_IDENTITY identity = finger.identity;
    // The finger's label is the payload, given by its bytes and size without a terminator.
    auto* payload = reinterpret_cast<std::uint8_t*>(const_cast<char*>(finger.label.data()));
    result.committed = Note("CommitEnrollment", table_->CommitEnrollment(pipeline_, &identity, finger.subFactor,
                                                                         payload, finger.label.size())) == S_OK;
    if (!result.committed) Note("DiscardEnrollment", table_->DiscardEnrollment(pipeline_));
    return result;
}

// A sample refused on accept returns that code with elapsed left unset; only the VerifyFeatureSet
// call is timed. A match needs both S_OK and a non-zero match byte, and WINBIO_E_NO_MATCH is not
// counted as a failure.
Verification ServiceUnit::Verify(const Capture& probe, const Finger& claimed) {
    Verification v;
    if ((v.hr = Accept(probe, kPurposeVerify)) != S_OK) return v;
    WINBIO_IDENTITY identity = claimed.identity;
    std::uint8_t match = 0;
    std::uint8_t* payload = nullptr;
    std::uint8_t* hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    const Clock::time_point start = Clock::now();
    v.hr = table_->VerifyFeatureSet(pipeline_, &identity, claimed.subFactor, &match, &payload, &payloadSize, &hash,
                                    &hashSize, &reject);
    v.elapsed = Clock::now() - start;
    Note("VerifyFeatureSet", v.hr, WINBIO_E_NO_MATCH);
    v.match = v.hr == S_OK && match != 0;
    return v;
}

// The identity and sub-factor go straight into the result; WINBIO_E_UNKNOWN_ID is the expected
// miss and is not counted.
Identification ServiceUnit::Identify(const Capture& probe) {
    Identification id;
    if ((id.hr = Accept(probe, kPurposeIdentify)) != S_OK) return id;
    std::uint8_t* payload = nullptr;
    std::uint8_t* hash = nullptr;
    std::size_t payloadSize = 0, hashSize = 0;
    std::uint32_t reject = 0;
    const Clock::time_point start = Clock::now();
    id.hr = table_->IdentifyFeatureSet(pipeline_, &id.identity, &id.subFactor, &payload, &payloadSize, &hash, &hashSize,
                                       &reject);
    id.elapsed = Clock::now() - start;
    Note("IdentifyFeatureSet", id.hr, WINBIO_E_UNKNOWN_ID);
    return id;
}

// Takes the durations by value, so sorting leaves the caller's list untouched; an empty list gives
// a count of 0 and default figures. For 1, 2, 3 and 5 ms the median is the mean of the middle
// pair, 2.5, and the mean is 2.75.
Timing Summarise(std::vector<Clock::duration> durations) {
    Timing t;
    t.count = durations.size();
    if (durations.empty()) return t;
    std::sort(durations.begin(), durations.end());
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const std::size_t n = durations.size();
    t.medianMs = n % 2 ? ms(durations[n / 2]) : (ms(durations[n / 2 - 1]) + ms(durations[n / 2])) / 2;
    t.meanMs = ms(std::accumulate(durations.begin(), durations.end(), Clock::duration{})) / n;
    return t;
}

}  // namespace haskeld_road
