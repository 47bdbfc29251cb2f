// Time of the recognition members built in natively (one core): a VerifyFeatureSet of a genuine
// and of an impostor claim, and an IdentifyFeatureSet against N enrolled users, on the shared
// prints and veins. Each call is timed alone (manual time), behind its AcceptSampleData, as the
// service makes it; it includes the probe's extraction and the storage stand-in's record copies.
// The identification probe is a finger nobody enrolled, so every record is matched. The system
// is local memory from the heap with the tests' quiet system: a driver that reports the unit's kind and takes
// the lights, the registry empty (the adapter's defaults), the vein SDK's own two calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_interface.h"
#include "engine_adapter/sensor_control.h"
#include "engine_adapter/tests/engine_fakes.h"
#include "engine_adapter/tools/road_service.h"
#include "platform/wbf/storage_standin.h"
#include "support/sample_data.h"

namespace haskeld {
namespace {

class EmptySettings final : public SettingsStore {
public:
    long QueryValue(const wchar_t*, std::uint32_t*, std::uint8_t*, std::uint32_t*) override { return kSettingMissing; }
};

class BenchSystem final : public test::KindReportingSystem {
public:
    void* AllocLocal(std::size_t bytes, bool zeroed) override {
        return zeroed ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    }
    void FreeLocal(void* block) override { std::free(block); }
    SettingsStore& Settings() override { return settings_; }

private:
    EmptySettings settings_;
};

BenchSystem& System() {
    static BenchSystem system;
    return system;
}

}  // namespace

AdapterSystem& CurrentSystem() { return System(); }

}  // namespace haskeld

namespace {

using namespace haskeld_road;

constexpr std::uint32_t kFingerprint = 1;
constexpr std::uint32_t kVein = 2;

// One attached unit over a storage of its own.
struct Unit {
    wbfhost::StorageStandIn storage;
    WINBIO_PIPELINE pipeline{};
    std::unique_ptr<ServiceUnit> service;
    std::size_t users = 0;
    KstHResult attach = E_FAIL;

    explicit Unit(std::uint32_t kind) {
        WINBIO_ENGINE_INTERFACE* table = nullptr;
        WbioQueryEngineInterface(&table);
        pipeline.EngineHandle = KstWinBioInvalidHandle();
        storage.Bind(pipeline);
        haskeld::System().kind = kind;
        attach = table->Attach(&pipeline);
        service = std::make_unique<ServiceUnit>(table, &pipeline);
    }
};

struct Captures {
    std::vector<Finger> prints;  // both FVC sets
    std::vector<Finger> veins;
};

const Captures& Data() {
    static const Captures data = [] {
        Captures c;
        std::uint32_t set = 0;
        for (const char* name : {"fvc2002_db1_b", "fvc2002_db2_b"}) {
            ++set;
            const std::string folder = support::sampleDataPath(std::string("fingerprint/") + name);
            if (folder.empty()) continue;
            for (Finger& f : FvcFingers(folder, name, set, 2)) c.prints.push_back(std::move(f));
        }
        const std::string veins = support::sampleDataPath("vein");
        if (!veins.empty()) c.veins = VeinFingers(veins, 3);
        return c;
    }();
    return data;
}

const std::vector<Finger>& FingersOf(std::uint32_t kind) { return kind == kFingerprint ? Data().prints : Data().veins; }

// Users for an identification: every finger but the last, enrolled again and again under new
// identities from the next window of its captures, until `count` are committed or the windows
// run out.
std::vector<Finger> Users(std::uint32_t kind, std::size_t count, std::size_t hint) {
    const std::vector<Finger>& fingers = FingersOf(kind);
    std::vector<Finger> users;
    for (std::size_t window = 0; users.size() < count && fingers.size() > 1; ++window) {
        bool any = false;
        for (std::size_t f = 0; f + 1 < fingers.size() && users.size() < count; ++f) {
            const Finger& finger = fingers[f];
            if (window + hint > finger.captures.size()) continue;
            any = true;
            Finger user = finger;
            user.captures.assign(finger.captures.begin() + window, finger.captures.begin() + window + hint);
            user.identity = RoadIdentity(kind, 100 + static_cast<std::uint32_t>(window), static_cast<std::uint32_t>(f));
            users.push_back(std::move(user));
        }
        if (!any) break;
    }
    return users;
}

// Units built once per (kind, users) and kept for the run.
Unit& UnitWith(std::uint32_t kind, std::size_t count) {
    static std::map<std::pair<std::uint32_t, std::size_t>, std::unique_ptr<Unit>> units;
    std::unique_ptr<Unit>& unit = units[{kind, count}];
    if (!unit) {
        unit = std::make_unique<Unit>(kind);
        if (unit->attach == S_OK) {
            const std::size_t hint = unit->service->SampleHint();
            for (const Finger& user : Users(kind, count, hint))
                unit->users += unit->service->Enroll(user, user.captures.size()).committed;
        }
        unit->storage.ClearCalls();
    }
    return *unit;
}

const char* KindName(std::uint32_t kind) { return kind == kFingerprint ? "prints" : "veins"; }

bool Ready(benchmark::State& state, std::uint32_t kind, const Unit& unit, std::size_t wanted) {
    if (FingersOf(kind).size() < 2) {
        state.SkipWithError("the shared captures are absent");
        return false;
    }
    if (unit.attach != S_OK || unit.users < wanted) {
        state.SkipWithError(
            ("attach " + CodeName(unit.attach) + ", " + std::to_string(unit.users) + " users enrolled").c_str());
        return false;
    }
    return true;
}

// The first finger enrolled from its first captures; the probe is its last capture (genuine) or
// the identification probe (impostor), so that the two benchmarks differ by the walk alone.
void BM_Verify(benchmark::State& state) {
    const auto kind = static_cast<std::uint32_t>(state.range(0));
    const bool genuine = state.range(1) != 0;
    Unit& unit = UnitWith(kind, 1);
    if (!Ready(state, kind, unit, 1)) return;
    const Finger claimed = Users(kind, 1, unit.service->SampleHint()).front();
    const Capture& probe = genuine ? FingersOf(kind).front().captures.back() : FingersOf(kind).back().captures.front();
    std::size_t matches = 0;
    for (auto _ : state) {
        const Verification v = unit.service->Verify(probe, claimed);
        matches += v.match;
        state.SetIterationTime(std::chrono::duration<double>(v.elapsed).count());
        unit.storage.ClearCalls();
    }
    state.SetLabel(std::string(KindName(kind)) + (genuine ? ", genuine claim " : ", impostor claim ") + probe.name +
                   " as " + claimed.label + (matches ? ", matched" : ", no match"));
}

void BM_Identify(benchmark::State& state) {
    const auto kind = static_cast<std::uint32_t>(state.range(0));
    const auto users = static_cast<std::size_t>(state.range(1));
    Unit& unit = UnitWith(kind, users);
    if (!Ready(state, kind, unit, users)) return;
    const Capture& probe = FingersOf(kind).back().captures.front();
    KstHResult last = S_OK;
    for (auto _ : state) {
        const Identification id = unit.service->Identify(probe);
        last = id.hr;
        state.SetIterationTime(std::chrono::duration<double>(id.elapsed).count());
        unit.storage.ClearCalls();
    }
    state.SetLabel(std::string(KindName(kind)) + ", " + std::to_string(unit.users) + " users, probe " + probe.name +
                   " of nobody enrolled: " + CodeName(last));
}

BENCHMARK(BM_Verify)
    ->ArgNames({"kind", "genuine"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Identify)
    ->ArgNames({"kind", "users"})
    ->Args({1, 1})
    ->Args({1, 10})
    ->Args({1, 50})
    ->Args({2, 1})
    ->Args({2, 10})
    ->Args({2, 30})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
