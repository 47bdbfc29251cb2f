// Stand-ins for the engines' two seams: a registry key in memory, a scripted vein SDK, and the
// vein SDK's own steps built in natively.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_settings.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/vein_sdk_calls.h"
#include "vein_sdk/template_from_image.h"
#include "vein_sdk/vein_matcher.h"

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
        values[name] = Value{kRegDword,
                             {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
    }

    long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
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

inline std::int32_t KST_WINBIO_CALL CoreCreateTemplate(const std::uint8_t* image, std::int32_t height,
                                                       std::int32_t width, void* tmpl) {
    return solmirra::createVeinTemplate(image, height, width, tmpl);
}

// The vein SDK's own image and match steps behind the seam (link vein_core).
class CoreVeinSdk final : public VeinSdkCalls {
public:
    CreateTemplateFromImageFn FindCreateTemplateFromImage() override { return &CoreCreateTemplate; }
    std::int32_t MatchTemplates(const void* a, const void* b, float* score) override {
        return solmirra::compareVeinTemplates(a, b, score);
    }
};

// A quiet system for the members' benchmark and fuzz targets: a driver that reports `kind` and
// takes every other code, Windows 10, no traces, the vein SDK's own steps. Memory and the
// registry are the user's.
class KindReportingSystem : public AdapterSystem {
public:
    std::uint32_t kind = 1;  // what the driver reports at the next Attach

    bool SensorIoControl(void*, std::uint32_t code, void*, std::uint32_t, void* out, std::uint32_t outSize,
                         std::uint32_t* bytesReturned, std::uint32_t*) override {
        const std::uint32_t reply[2] = {0, code == IOCTL_SENSOR_QUERY_ALGORITHM ? kind : 0};
        const std::uint32_t n = std::min<std::uint32_t>(outSize, code == IOCTL_SENSOR_QUERY_ALGORITHM ? 8 : 4);
        if (n) std::memcpy(out, reply, n);
        *bytesReturned = n;
        return true;
    }
    bool QueryOsVersion(std::uint32_t* major, std::uint32_t* minor) override {
        *major = 10;
        *minor = 0;
        return true;
    }
    VeinSdkCalls& VeinSdk() override { return vein_; }
    void WriteTrace(std::uint64_t, std::uint8_t, const char*) override {}

private:
    CoreVeinSdk vein_;
};

}  // namespace haskeld::test

namespace haskeld::test {

// The next `new (std::nothrow) T[n]` of this program answers null (vein_engine_test.cpp
// replaces that operator).
void FailNextNothrowArrayNew();

}  // namespace haskeld::test
