// Stand-ins for the engines' two seams: a registry key in memory and a scripted vein SDK.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_adapter/engine_settings.h"
#include "engine_adapter/vein_sdk_calls.h"

namespace haskeld::test {

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegQword = 11;

// The adapter's key as the registry answers for it.
class FakeSettingsStore final : public SettingsStore {
public:
    struct Value {
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
    };

    bool keyPresent = true;
    std::map<std::wstring, Value> values;
    std::vector<std::wstring> queried;

    void SetDword(const std::wstring& name, std::uint32_t v) {
        values[name] = Value{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
    }

    long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override {
        queried.emplace_back(name);
        if (!keyPresent) return kSettingMissing;
        const auto it = values.find(name);
        if (it == values.end()) return kSettingMissing;
        const auto length = static_cast<std::uint32_t>(it->second.bytes.size());
        *type = it->second.type;
        if (length > *size) {
            *size = length;
            return kSettingMoreData;
        }
        std::memcpy(data, it->second.bytes.data(), length);
        *size = length;
        return kSettingOk;
    }
};

// The vein SDK with a scripted match: records what it was given and answers as told.
class ScriptedVeinSdk : public VeinSdkCalls {
public:
    CreateTemplateFromImageFn createTemplate = nullptr;
    std::int32_t matchResult = 0;
    float score = 0.0f;
    int matchCalls = 0;

    CreateTemplateFromImageFn FindCreateTemplateFromImage() override { return createTemplate; }

    std::int32_t MatchTemplates(const void*, const void*, float* out) override {
        ++matchCalls;
        *out = score;
        return matchResult;
    }
};

}  // namespace haskeld::test

namespace haskeld::test {

// The next `new (std::nothrow) T[n]` of this program answers null (vein_engine_test.cpp
// replaces that operator).
void FailNextNothrowArrayNew();

}  // namespace haskeld::test
