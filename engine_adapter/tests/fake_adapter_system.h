// The members' operating system in memory: counted local blocks with failure injection, a
// scripted sensor driver, the OS version, a registry key, a vein SDK and a trace log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/recognition_engine.h"

namespace haskeld::test {

class FakeSettings final : public SettingsStore {
public:
    std::map<std::wstring, std::uint32_t> dwords;
    std::vector<std::wstring> queried;
    bool throwOnQuery = false;

    long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        queried.emplace_back(name);
        if (throwOnQuery) throw std::runtime_error("registry stand-in told to throw");
        const auto it = dwords.find(name);
        if (it == dwords.end()) return kSettingMissing;
        if (*size < 4) {
            *size = 4;
            return kSettingMoreData;
        }
        *type = kRegDword;
        std::memcpy(data, &it->second, 4);
        *size = 4;
        return kSettingOk;
    }
};

// Its image call fails (8) unless told otherwise; a template it makes carries the image's
// first byte as a mark all through its payload, and a match scores by the two marks.
class FakeVeinSdk final : public VeinSdkCalls {
public:
    bool hasImageCall = true;
    std::int32_t createResult = 8;
    int createCalls = 0;
    float scoreSameMark = 0.0f;
    float scoreOtherMark = 0.0f;
    int matchCalls = 0;

    CreateTemplateFromImageFn FindCreateTemplateFromImage() override {
        return hasImageCall ? &CreateTemplate : nullptr;
    }
    std::int32_t MatchTemplates(const void* a, const void* b, float* score) override {
        ++matchCalls;
        *score = MarkOf(a) == MarkOf(b) ? scoreSameMark : scoreOtherMark;
        return 0;
    }

    // The header of a template without descriptor: "KVS1", 32, 6250.
    static constexpr std::size_t kHeaderBytes = 32;
    static constexpr std::size_t kTemplateBytes = 6282;
    static void WriteTemplate(std::uint8_t* t, std::uint8_t mark) {
        std::memset(t, 0, kHeaderBytes);
        const std::uint8_t header[8] = {'K', 'V', 'S', '1', 32, 0, 0x6A, 0x18};
        std::memcpy(t, header, sizeof header);
        std::memset(t + kHeaderBytes, mark, kTemplateBytes - kHeaderBytes);
    }
    static std::uint8_t MarkOf(const void* t) { return static_cast<const std::uint8_t*>(t)[kHeaderBytes]; }

private:
    static std::int32_t KST_WINBIO_CALL CreateTemplate(const std::uint8_t* image, std::int32_t, std::int32_t,
                                                       void* tmpl);
};

// An engine whose every answer is scripted, for what the real engines never do (a template
// longer than their capacity, a failing build) and to see what the members hand it. Each
// template it makes is `templateLength` bytes of the extraction's number.
class ScriptedEngine final : public RecognitionEngine {
public:
    std::uint32_t capacity = 64;
    std::uint32_t hint = 5;
    int extractResult = kExtractTemplateMade;
    std::uint32_t templateLength = 16;
    int buildResult = 0;
    std::uint32_t builtLength = 40;
    int matchResult = kMatchFound;

    int extractions = 0;
    std::vector<std::uint32_t> imageLengths;
    std::vector<std::uint32_t> buildCounts;
    std::vector<DataRef> matchedStored;

    KstHResult Initialize() override { return S_OK; }
    std::uint32_t GetTemplateCapacity() override { return capacity; }
    std::uint32_t GetSampleHint() override { return hint; }
    int ExtractFeatures(DataRef image) override {
        imageLengths.push_back(image.Length);
        current_.clear();
        if (extractResult != kExtractTemplateMade) return extractResult;
        ++extractions;
        current_.assign(templateLength, static_cast<std::uint8_t>(extractions));
        return kExtractTemplateMade;
    }
    int BuildEnrollmentTemplate(const EnrollmentSlot*, std::uint32_t count) override {
        buildCounts.push_back(count);
        if (buildResult != 0) return buildResult;
        current_.assign(builtLength, 0xB0);
        return 0;
    }
    DataRef GetCurrentTemplate() override {
        return DataRef{current_.data(), static_cast<std::uint32_t>(current_.size())};
    }
    int Match(DataRef, DataRef stored) override {
        matchedStored.push_back(stored);
        return matchResult;
    }

private:
    std::vector<std::uint8_t> current_;
};

struct IoCall {
    void* handle;
    std::uint32_t code;
    std::vector<std::uint8_t> in;
    bool inNull;
    std::uint32_t inSize;
    std::uint32_t outSize;
    bool outNull;
};

struct TraceLine {
    std::uint64_t logger;
    std::uint8_t level;
    std::string text;
};

class FakeAdapterSystem final : public AdapterSystem {
public:
    // ---- local memory
    std::set<void*> live;
    std::vector<std::size_t> allocSizes;
    // The allocation with this 1-based number (counted from the last Reset) fails; 0 none.
    int failAllocationAt = 0;
    int allocations = 0;

    void* AllocLocal(std::size_t bytes, bool zeroed) override {
        ++allocations;
        allocSizes.push_back(bytes);
        if (allocations == failAllocationAt) return nullptr;
        void* block = ::operator new(bytes == 0 ? 1 : bytes);
        if (zeroed) std::memset(block, 0, bytes);
        live.insert(block);
        return block;
    }
    void FreeLocal(void* block) override {
        if (block == nullptr) return;
        if (live.erase(block) != 1) throw std::logic_error("freed a block it never handed out");
        ::operator delete(block);
    }

    // ---- sensor driver: each call answers with `reply` (cut to the caller's buffer) or fails.
    std::vector<IoCall> ioCalls;
    bool ioFails = false;
    std::uint32_t ioLastError = 0;
    std::vector<std::uint8_t> reply;

    bool SensorIoControl(void* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* bytesReturned, std::uint32_t* lastError) override {
        IoCall call{handle, code, {}, in == nullptr, inSize, outSize, out == nullptr};
        if (in != nullptr) {
            const auto* p = static_cast<const std::uint8_t*>(in);
            call.in.assign(p, p + inSize);
        }
        ioCalls.push_back(call);
        if (ioFails) {
            *lastError = ioLastError;
            return false;
        }
        const std::uint32_t n = std::min<std::uint32_t>(outSize, static_cast<std::uint32_t>(reply.size()));
        if (n != 0) std::memcpy(out, reply.data(), n);
        *bytesReturned = n;
        return true;
    }
    // {failure level, success level} of each lights call, in order.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Lights() const {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> lights;
        for (const IoCall& call : ioCalls) {
            if (call.code == kSetIndicatorsCode && call.in.size() == 2) lights.emplace_back(call.in[0], call.in[1]);
        }
        return lights;
    }
    static constexpr std::uint32_t kSetIndicatorsCode = 0x442010;
    // The algorithm query's reply: status, kind.
    void AnswerAlgorithm(std::uint32_t status, std::uint32_t kind) {
        reply.resize(8);
        std::memcpy(reply.data(), &status, 4);
        std::memcpy(reply.data() + 4, &kind, 4);
    }

    // ---- OS version
    bool versionOk = true;
    std::uint32_t major = 10;
    std::uint32_t minor = 0;
    bool QueryOsVersion(std::uint32_t* outMajor, std::uint32_t* outMinor) override {
        if (!versionOk) return false;
        *outMajor = major;
        *outMinor = minor;
        return true;
    }

    FakeSettings settings;
    FakeVeinSdk veinSdk;
    SettingsStore& Settings() override { return settings; }
    VeinSdkCalls& VeinSdk() override { return veinSdk; }

    std::vector<TraceLine> traces;
    void WriteTrace(std::uint64_t logger, std::uint8_t level, const char* text) override {
        traces.push_back({logger, level, text});
    }

    // Back to a fresh system; blocks still live are the caller's leak to report first.
    void Reset();
};

// A sample as the service hands it: the BIR, its header (ANSI 381 format) at 32, the standard
// data at 80 with the 56 bytes of ANSI 381 headers, then the pixels.
inline constexpr std::uint32_t kSampleStandardOffset = 80;
inline constexpr std::size_t kSamplePixelOffset = kSampleStandardOffset + 56;
inline std::vector<std::uint8_t> FrameSample(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> sample(kSamplePixelOffset, 0);
    WINBIO_BIR bir{};
    bir.HeaderBlock = {sizeof(WINBIO_BIR_HEADER), 32};
    bir.StandardDataBlock = {static_cast<std::uint32_t>(56 + pixels.size()), kSampleStandardOffset};
    std::memcpy(sample.data(), &bir, sizeof bir);
    const WINBIO_REGISTERED_FORMAT format{0x001B, 0x0401};
    std::memcpy(sample.data() + 32 + 40, &format, sizeof format);
    sample.resize(kSamplePixelOffset + pixels.size());
    if (!pixels.empty()) std::memcpy(sample.data() + kSamplePixelOffset, pixels.data(), pixels.size());
    return sample;
}

// The system CurrentSystem() answers with in the test program.
FakeAdapterSystem& Fake();

}  // namespace haskeld::test
