// wbf_road [FOLDER]: the engine adapter end to end under Wine. The shipped Haskeld.dll is loaded
// through the service host, which plays the biometric service: a fingerprint unit and a vein
// unit share one storage stand-in. Every finger of the captures in FOLDER (by default the shared
// data folder beside the project: fingerprint/fvc2002_db*_b as the SDK's frames, vein/) is
// enrolled from its first captures, as many as the unit's sample hint; each later capture is
// verified against its own identity and against every other one, and identified against all
// enrolled users. Prints a summary per kind: users, attempts, false-reject and false-accept rates
// of verification at the adapter's default thresholds, the identification rate, the wall-clock
// time of each member call, and any member answer other than the usual ones, by code.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_adapter/tools/road_service.h"
#include "platform/wbf/service_host/adapter_library.h"
#include "platform/wbf/service_host/registry_values.h"
#include "platform/wbf/service_host/simulated_os.h"
#include "platform/wbf/storage_standin.h"

namespace {

using namespace haskeld_road;

constexpr std::uint32_t kFingerprintKind = 1;
constexpr std::uint32_t kVeinKind = 2;
// Sub-factors differ by kind: a subject query does not look at the kind.
constexpr std::uint8_t kFingerprintSubFactor = 2;
constexpr std::uint8_t kVeinSubFactor = 3;

struct Totals {
    std::size_t fingers = 0, enrolled = 0, enrollSamples = 0, duplicates = 0;
    std::size_t genuine = 0, falseRejects = 0, impostor = 0, falseAccepts = 0;
    std::size_t identifications = 0, identifiedRight = 0, identifiedWrong = 0;
    std::vector<Clock::duration> verifyTimes, identifyTimes;
};

double Percent(std::size_t part, std::size_t whole) { return whole ? 100.0 * part / whole : 0.0; }

Totals RunKind(ServiceUnit& unit, const std::vector<Finger>& fingers, std::size_t hint) {
    Totals t;
    t.fingers = fingers.size();
    std::vector<const Finger*> users;
    std::vector<std::size_t> firstProbe;
    for (const Finger& f : fingers) {
        // At least one capture stays a probe.
        const Enrollment e = unit.Enroll(f, f.captures.size() > hint ? f.captures.size() - 1 : hint);
        t.enrollSamples += e.samplesUsed;
        t.duplicates += e.duplicateFound;
        if (!e.committed) continue;
        users.push_back(&f);
        firstProbe.push_back(e.samplesUsed);
    }
    t.enrolled = users.size();
    for (std::size_t u = 0; u < users.size(); ++u) {
        const Finger& own = *users[u];
        for (std::size_t c = firstProbe[u]; c < own.captures.size(); ++c) {
            const Capture& probe = own.captures[c];
            const Verification genuine = unit.Verify(probe, own);
            ++t.genuine;
            t.falseRejects += !genuine.match;
            if (genuine.hr == S_OK || genuine.hr == WINBIO_E_NO_MATCH) t.verifyTimes.push_back(genuine.elapsed);
            // A claim of every other user: a verification costs a few milliseconds here.
            for (std::size_t other = 0; other < users.size(); ++other) {
                if (other == u) continue;
                const Verification impostor = unit.Verify(probe, *users[other]);
                ++t.impostor;
                t.falseAccepts += impostor.match;
                if (impostor.hr == S_OK || impostor.hr == WINBIO_E_NO_MATCH) t.verifyTimes.push_back(impostor.elapsed);
            }
            const Identification id = unit.Identify(probe);
            ++t.identifications;
            if (id.hr == S_OK) (SameIdentity(id.identity, own.identity) ? t.identifiedRight : t.identifiedWrong)++;
            if (id.hr == S_OK || id.hr == WINBIO_E_UNKNOWN_ID) t.identifyTimes.push_back(id.elapsed);
        }
    }
    return t;
}

void PrintTotals(const Totals& t, std::size_t hint, const MemberFailures& failures) {
    std::printf("  enrolled %zu of %zu users (sample hint %zu; %zu samples handed over; duplicate check found %zu)\n",
                t.enrolled, t.fingers, hint, t.enrollSamples, t.duplicates);
    std::printf(
        "  verification: %zu genuine attempts, %zu rejected (FRR %.2f%%); %zu impostor attempts "
        "(each probe claiming every other user), %zu accepted (FAR %.2f%%)\n",
        t.genuine, t.falseRejects, Percent(t.falseRejects, t.genuine), t.impostor, t.falseAccepts,
        Percent(t.falseAccepts, t.impostor));
    const std::size_t none = t.identifications - t.identifiedRight - t.identifiedWrong;
    std::printf("  identification against all %zu users: %zu attempts, %zu right (%.2f%%), %zu wrong, %zu none\n",
                t.enrolled, t.identifications, t.identifiedRight, Percent(t.identifiedRight, t.identifications),
                t.identifiedWrong, none);
    const Timing v = Summarise(t.verifyTimes), i = Summarise(t.identifyTimes);
    std::printf(
        "  wall clock per VerifyFeatureSet: median %.1f ms, mean %.1f ms (%zu calls); per IdentifyFeatureSet: "
        "median %.1f ms, mean %.1f ms (%zu calls)\n",
        v.medianMs, v.meanMs, v.count, i.medianMs, i.meanMs, i.count);
    std::printf("  member failures: %s\n", DescribeFailures(failures).c_str());
}

std::string FingerCounts(const std::vector<Finger>& fingers) {
    std::size_t captures = 0;
    for (const Finger& f : fingers) captures += f.captures.size();
    return std::to_string(fingers.size()) + " fingers, " + std::to_string(captures) + " captures";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: wbf_road [FOLDER]\n");
        return 2;
    }
    const Clock::time_point started = Clock::now();
    const std::string folder = argc == 2 ? argv[1] : std::string(KESTROVA_DATA_DIR_NATIVE);

    std::vector<Finger> prints;
    std::string sets;
    std::uint32_t set = 0;
    for (const char* name : {"fvc2002_db1_b", "fvc2002_db2_b"}) {
        std::vector<Finger> fingers = FvcFingers(folder + "/fingerprint/" + name, name, ++set, kFingerprintSubFactor);
        if (fingers.empty()) continue;
        sets += (sets.empty() ? "" : ", ") + std::string(name);
        for (Finger& f : fingers) prints.push_back(std::move(f));
    }
    std::vector<Finger> veins = VeinFingers(folder + "/vein", kVeinSubFactor);
    if (prints.empty() && veins.empty()) {
        std::printf("engine adapter road: no captures under %s (fingerprint/fvc2002_db*_b, vein): skipped\n",
                    folder.c_str());
        return 0;
    }

    auto adapter = wbfhost::AdapterLibrary::LoadShipped(L"Haskeld.dll");
    if (!adapter->Module()) {
        std::fprintf(stderr, "wbf_road: Haskeld.dll did not load beside the program (error %lu)\n",
                     adapter->LoadError());
        return 1;
    }
    WINBIO_ENGINE_INTERFACE* table = nullptr;
    wbfhost::QueryEngineInterfaceFn query = adapter->Query();
    if (!query || query(&table) != S_OK || !table) {
        std::fprintf(stderr, "wbf_road: Haskeld.dll gives no engine interface table\n");
        return 1;
    }
    int status = 0;
    {
        wbfhost::SimulatedOs os(adapter->Module());
        // The adapter's defaults, whatever the prefix holds; put back at the end.
        wbfhost::SettingsValues settings;
        for (const wchar_t* name : {L"FARIndex", L"MaxModels", L"VeinFARIndex"}) settings.Delete(name);
        wbfhost::StorageStandIn storage;
        wbfhost::UnitPipeline fingerprintUnit(&storage), veinUnit(&storage);
        // The driver reports one kind to every handle, and the kind is asked only at Attach.
        os.Driver().algorithmKind = kFingerprintKind;
        const KstHResult fingerprintAttach = table->Attach(fingerprintUnit.get());
        os.Driver().algorithmKind = kVeinKind;
        const KstHResult veinAttach = table->Attach(veinUnit.get());

        std::printf("engine adapter road: %s through the service host, captures from %s\n",
                    std::filesystem::path(adapter->Path()).filename().string().c_str(), folder.c_str());
        std::printf(
            "a fingerprint unit and a vein unit, one storage stand-in, the adapter's default settings;\n"
            "identities of their own per finger, sub-factor %u for prints, %u for veins; each finger\n"
            "enrolled from its first captures, every later capture a probe\n",
            kFingerprintSubFactor, kVeinSubFactor);

        struct Kind {
            const char* title;
            std::string what;
            wbfhost::UnitPipeline& unit;
            KstHResult attach;
            const std::vector<Finger>& fingers;
        };
        const Kind kinds[] = {
            {"fingerprint", sets + " as 320 x 480 frames: " + FingerCounts(prints), fingerprintUnit, fingerprintAttach,
             prints},
            {"vein", "vein, 200 x 400: " + FingerCounts(veins), veinUnit, veinAttach, veins},
        };
        for (const Kind& kind : kinds) {
            std::printf("\n%s (%s)\n", kind.title, kind.what.c_str());
            if (kind.fingers.empty()) {
                std::printf("  no captures: skipped\n");
                continue;
            }
            if (kind.attach != S_OK) {
                std::printf("  member failures: Attach %s\n", CodeName(kind.attach).c_str());
                status = 1;
                continue;
            }
            ServiceUnit unit(table, kind.unit.get());
            const std::size_t hint = unit.SampleHint();
            const Totals totals = RunKind(unit, kind.fingers, hint ? hint : 1);
            PrintTotals(totals, hint, unit.Failures());
            // Refused captures are answers; a road on which nobody enrolls is broken.
            if (totals.enrolled == 0) status = 1;
            os.ClearDriverCalls();
            storage.ClearCalls();
        }
        for (wbfhost::UnitPipeline* unit : {&fingerprintUnit, &veinUnit})
            if (unit->pipeline.EngineContext) table->Detach(unit->get());
        std::printf("\nafter Detach: %zu local blocks held by the adapter, %zu records in the storage\n",
                    os.LocalBlocksHeld(), storage.Records().size());
    }
    std::printf("wall time %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
    return status;
}
