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
#include <vector>

#include "engine_adapter/adapter_system.h"

namespace haskeld::test {

class FakeSettings final : public SettingsStore {
public:
    std::map<std::wstring, std::uint32_t> dwords;
    std::vector<std::wstring> queried;
    bool throwOnQuery = false;

    long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override {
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

class FakeVeinSdk final : public VeinSdkCalls {
public:
    bool hasImageCall = true;

    CreateTemplateFromImageFn FindCreateTemplateFromImage() override {
        return hasImageCall ? &CreateTemplate : nullptr;
    }
    std::int32_t MatchTemplates(const void*, const void*, float* score) override {
        *score = 0.0f;
        return 0;
    }

private:
    static std::int32_t KST_WINBIO_CALL CreateTemplate(const std::uint8_t*, std::int32_t,
                                                       std::int32_t, void*) {
        return 8;
    }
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

    bool SensorIoControl(void* handle, std::uint32_t code, void* in, std::uint32_t inSize,
                         void* out, std::uint32_t outSize, std::uint32_t* bytesReturned,
                         std::uint32_t* lastError) override {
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

// The system CurrentSystem() answers with in the test program.
FakeAdapterSystem& Fake();

}  // namespace haskeld::test
