/*
 * Provides the fake system that fuzz targets run the adapter against, and helpers that build its
 * inputs. Allocations are counted so that leaks and stray frees trip Require, and settings report
 * a single enrollment sample. Unit attaches a pipeline when it is created and detaches it on
 * destruction, checking that every local block was freed. ProbeFrame and FrameSample build the
 * image data and WinBio sample buffers that inputs are made from.
 */
#include "engine_adapter/fuzz/adapter_fuzz_support.h"

#include <cstddef>
#include <cwchar>

#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/tests/engine_fakes.h"
#include "engine_adapter/trace_gate.h"
#include "vein_sdk/fixtures/scanner_images.h"

namespace haskeld {
namespace fuzz {

// One sample makes an enrollment of either kind, so that a single input can commit.
class OneSampleSettings final : public SettingsStore {
public:
    // Only MaxModels is answered, and every other name is reported missing. When the buffer is
    // under 4 bytes, the needed size is returned with kSettingMoreData so the caller can retry.
    // The value is 1 as a little-endian DWORD.
    long QueryValue(const wchar_t* name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        if (std::wcscmp(name, L"MaxModels") != 0) return kSettingMissing;
        if (*size < 4) {
            *size = 4;
            return kSettingMoreData;
        }
        const std::uint8_t one[4] = {1, 0, 0, 0};
        std::memcpy(data, one, 4);
        *type = kRegDword;
        *size = 4;
        return kSettingOk;
    }
};

class FuzzSystem final : public test::KindReportingSystem {
public:
    std::size_t live = 0;

    // Exactly the size asked for, so that a read past a copy is a finding.
    void* AllocLocal(std::size_t bytes, bool zeroed) override {
        // A zero-byte request is raised to 1 byte, so every successful call hands out a block that
        // can be counted and freed.
        void* block = zeroed ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
        if (block != nullptr) ++live;
        return block;
    }
    void FreeLocal(void* block) override {
        if (block == nullptr) return;
        // Only the count is checked, not which block is freed.
        Require(live > 0, "a local block freed twice or never handed out");
        --live;
        std::free(block);
    }
    SettingsStore& Settings() override { return settings_; }

private:
    OneSampleSettings settings_;
};

FuzzSystem& System() {
    // A function-local static gives one system per process, created on first use.
    static FuzzSystem system;
    return system;
}

std::size_t LiveLocalBlocks() { return System().live; }
void SetReportedKind(std::uint32_t kind) { System().kind = kind; }

// The trace gate is disabled and the handles and reported kind are set before Attach, so attaching
// sees the kind the target chose.
Unit::Unit(std::uint32_t kind) {
    ProcessTraceGate().Disable();
    pipeline.SensorHandle = reinterpret_cast<void*>(0x5E50);
    pipeline.EngineHandle = KstWinBioInvalidHandle();
    SetReportedKind(kind);
    Require(Attach(&pipeline) == S_OK, "attach failed");
}

// Detach has to succeed, and every local block handed out during the unit's life must have been
// freed by then.
Unit::~Unit() {
    Require(Detach(&pipeline) == S_OK, "detach failed");
    Require(LiveLocalBlocks() == 0, "local blocks left after detach");
}

// Vein targets get the vein SDK's scanner image, and every other kind gets a 320 x 480 synthetic
// print.
std::vector<std::uint8_t> ProbeFrame(std::uint32_t kind) {
    if (kind == kAlgorithmVein) return solmirra::test_images::scannerFingerImage();
    return fpsdk::test::SyntheticPrint(320, 480, 160, 240);
}

std::vector<std::uint8_t> FrameSample(const std::vector<std::uint8_t>& pixels, std::uint16_t owner,
                                      std::uint16_t type) {
    // The buffer is zero-filled, so every BIR field not set below stays 0. The BIR sits at the
    // start, its header at kHeaderOffset and the pixels at kPixelOffset.
    std::vector<std::uint8_t> sample(kPixelOffset + pixels.size(), 0);
    WINBIO_BIR bir{};
    bir.HeaderBlock = {sizeof(WINBIO_BIR_HEADER), kHeaderOffset};
    bir.StandardDataBlock = {static_cast<std::uint32_t>(56 + pixels.size()), kStandardOffset};
    std::memcpy(sample.data(), &bir, sizeof bir);
    const WINBIO_REGISTERED_FORMAT format{owner, type};
    // The owner and type are written into the header's BiometricDataFormat field.
    std::memcpy(sample.data() + kHeaderOffset + offsetof(WINBIO_BIR_HEADER, BiometricDataFormat), &format,
                sizeof format);
    // Empty pixel data skips the copy.
    if (!pixels.empty()) std::memcpy(sample.data() + kPixelOffset, pixels.data(), pixels.size());
    return sample;
}

}  // namespace fuzz

// The adapter reaches the same static fuzz system that Unit and LiveLocalBlocks use.
AdapterSystem& CurrentSystem() { return fuzz::System(); }

}  // namespace haskeld
