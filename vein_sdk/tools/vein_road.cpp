// vein_road [FOLDER] [--svg FILE]: the vein road end to end through the shipped DLLs. The
// simulated scanner serves the captures of FOLDER (F_NN.pgm, F naming the finger; by default the
// shared vein captures, else images generated here), ordinals 101 and 107 capture templates from
// it, and ordinals 102 and 105 match every pair. Prints a summary of the genuine and impostor
// scores per matching ordinal and writes their histograms and DET curves to FILE (by default
// vein_road.svg in the folder above the program's). Rates as support/score_stats.h defines them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/brivane/brivane_control.h"
#include "support/module_binding.h"
#include "support/pgm_image.h"
#include "support/score_plots.h"
#include "support/score_stats.h"
#include "vein_sdk/fixtures/scanner_images.h"

namespace {

using DeviceFn = std::int32_t(WINAPI*)(void*, void*);
using MatchFn = std::int32_t(WINAPI*)(const void*, const void*, float*);
using OpenFn = void*(WINAPI*)();
using CloseFn = BOOL(WINAPI*)(void*);
using Template = std::array<std::uint8_t, 6538>;

// One capture file with its finger label and the two templates taken from it. Both arrays are 6538
// bytes, the largest template size.
struct Capture {
    std::string path;
    std::string finger;
    Template plain{};      // ordinal 101
    Template described{};  // ordinal 107
};

// Returns the program's folder with its trailing backslash. When the name has no backslash,
// find_last_of gives npos and npos + 1 wraps to 0, so the result is empty.
std::string programDirectory() {
    char path[1024];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n);
    return p.substr(0, p.find_last_of('\\') + 1);
}

// Four fingers of three captures each, the later captures moved a little along the finger.
std::vector<Capture> generatedCaptures(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<Capture> captures;
    for (int finger = 1; finger <= 4; ++finger) {
        const auto base = solmirra::test_images::scannerFingerImage(50 * (finger - 1));
        for (int shot = 1; shot <= 3; ++shot) {
            std::vector<std::uint8_t> image(base.size(), 25);
            const int down = shot - 1;
            // Shot n is the base image moved down n - 1 rows of 200 pixels. Its last rows are
            // dropped, and the rows uncovered at the top stay at grey 25, so shot 1 is the base
            // unchanged.
            std::copy(base.begin(), base.end() - down * 200, image.begin() + down * 200);
            Capture c;
            c.finger = std::to_string(finger);
            // Names follow F_NN.pgm; finger 3, shot 2 is 3_02.pgm, so folderCaptures would read
            // the same labels back.
            c.path = (folder / (c.finger + "_0" + std::to_string(shot) + ".pgm")).string();
            support::writePgm(c.path, image.data(), 200, 400);
            captures.push_back(c);
        }
    }
    return captures;
}

// Keeps .pgm files whose stem holds an underscore and labels each with the text before the first
// underscore, so 2_05.pgm belongs to finger 2. With the error_code overload, an unreadable folder
// gives no entries and an empty list.
std::vector<Capture> folderCaptures(const std::string& folder) {
    std::vector<Capture> captures;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto stem = entry.path().stem().string();
        if (entry.path().extension() != ".pgm" || stem.find('_') == std::string::npos) continue;
        Capture c;
        c.path = entry.path().string();
        c.finger = stem.substr(0, stem.find('_'));
        captures.push_back(c);
    }
    // Sorting by path fixes the order in which frames are queued and captures are taken. The
    // serving loop and the capture loop below both rely on this same order.
    std::sort(captures.begin(), captures.end(), [](const Capture& a, const Capture& b) { return a.path < b.path; });
    return captures;
}

// Prints count, mean and range for each side, then the error rates when scoreStats defines them;
// otherwise it names the side that had no pairs.
void printSummary(const std::vector<float>& genuine, const std::vector<float>& impostor) {
    const support::ScoreStats st = support::scoreStats(support::asScores(genuine), support::asScores(impostor));
    auto line = [](const char* label, const support::ScoreSummary& s) {
        std::printf("  %-8s %4zu pairs  mean %6.1f  range %.0f..%.0f\n", label, s.count, s.mean, s.min, s.max);
    };
    line("genuine", st.genuine);
    line("impostor", st.impostor);
    const support::ErrorRates& r = st.rates;
    if (r.defined)
        std::printf("  EER %.2f%%  FMR100 %.2f%%  FMR1000 %.2f%%  ZeroFMR %.2f%%\n", 100 * r.eer, 100 * r.fmr100,
                    100 * r.fmr1000, 100 * r.zeroFmr);
    else
        std::printf("  no error rates: %s\n", genuine.empty() ? "no genuine pairs" : "no impostor pairs");
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, svgPath;
    // Accepts at most one folder and one --svg FILE, in any order. A second folder, any other dash
    // argument or a --svg with nothing after it ends with status 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--svg") == 0 && i + 1 < argc)
            svgPath = argv[++i];
        else if (folder.empty() && argv[i][0] != '-')
            folder = argv[i];
        else {
            std::fprintf(stderr, "usage: vein_road [FOLDER] [--svg FILE]\n");
            return 2;
        }
    }
    const bool folderGiven = !folder.empty();
    if (!folderGiven) folder = std::string(KESTROVA_DATA_DIR_NATIVE) + "/vein";
    // The program sits in <build>/bin; the plots go to <build>.
    if (svgPath.empty())
        svgPath = (std::filesystem::path(programDirectory()).parent_path().parent_path() / "vein_road.svg").string();
    std::vector<Capture> captures = folderCaptures(folder);
    if (captures.empty()) {
        if (folderGiven) {
            std::fprintf(stderr, "vein_road: no F_NN.pgm captures in %s\n", folder.c_str());
            return 1;
        }
        // Only the default folder falls back to generated images, written to vein_road_captures in
        // the temp folder; the printed source names both places.
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const auto generated = std::filesystem::path(temp) / "vein_road_captures";
        folder = generated.string() + " (generated: no captures in " + folder + ")";
        captures = generatedCaptures(generated);
    }

    HMODULE solmirra = LoadLibraryA((programDirectory() + "Solmirra.dll").c_str());
    // GetModuleHandleA loads nothing: Brivane.dll is found only if it is already in the process,
    // for example when loading Solmirra.dll brought it in.
    HMODULE brivane = GetModuleHandleA("Brivane.dll");
    if (!solmirra || !brivane) {
        std::fprintf(stderr, "vein_road: cannot load Solmirra.dll beside the program (error %lu)\n", GetLastError());
        return 1;
    }
    // BrivaneSimCommand is looked up by name, and a Brivane.dll without it stops the run here.
    auto command = support::bindName<BrivaneSimCommandFn>(brivane, "BrivaneSimCommand");
    if (!command) {
        std::fprintf(stderr, "vein_road: Brivane.dll is not the simulated scanner\n");
        return 1;
    }
    char answer[256];
    command("reset", answer, sizeof answer);
    // Each capture is served twice: once to ordinal 101, once to ordinal 107.
    for (const Capture& c : captures) {
        // Both passes name the same file because ordinals 101 and 107 each take one frame per
        // capture in capture order. The count and order here must match the capture loop below.
        for (int twice = 0; twice < 2; ++twice) {
            if (!command(("frame=" + c.path).c_str(), answer, sizeof answer)) {
                std::fprintf(stderr, "vein_road: the scanner cannot serve %s\n", c.path.c_str());
                return 1;
            }
        }
    }
    // Ordinal 1 of Brivane.dll opens the device and is called at once; ordinal 2 closes it after
    // matching.
    void* device = support::bindOrdinal<OpenFn>(brivane, 1)();
    auto fromDevice = support::bindOrdinal<DeviceFn>(solmirra, 101);
    auto fromDeviceEx = support::bindOrdinal<DeviceFn>(solmirra, 107);
    auto match = support::bindOrdinal<MatchFn>(solmirra, 102);
    auto matchEx = support::bindOrdinal<MatchFn>(solmirra, 105);
    if (!device || !fromDevice || !fromDeviceEx || !match || !matchEx) {
        std::fprintf(stderr, "vein_road: scanner or exports unavailable\n");
        return 1;
    }

    int descriptors = 0;
    for (Capture& c : captures) {
        std::int32_t r = fromDevice(device, c.plain.data());
        std::int32_t rEx = fromDeviceEx(device, c.described.data());
        // Ordinal 101 must answer 0, while ordinal 107 may also answer 50. Only 107's answers of 0
        // are counted as templates with a descriptor.
        if (r != 0 || (rEx != 0 && rEx != 50)) {
            std::fprintf(stderr, "vein_road: capture of %s failed: ordinal 101 gave %d, 107 gave %d\n", c.path.c_str(),
                         r, rEx);
            return 1;
        }
        if (rEx == 0) ++descriptors;
    }

    std::vector<float> genuine, impostor, genuineEx, impostorEx;
    // Every unordered pair is scored once by both matchers, so n captures give n(n - 1)/2 pairs.
    // The 12 generated captures of 4 fingers give 66 pairs: 12 genuine and 54 impostor.
    for (std::size_t i = 0; i < captures.size(); ++i) {
        for (std::size_t j = i + 1; j < captures.size(); ++j) {
            float s = 0, sEx = 0;
            if (match(captures[i].plain.data(), captures[j].plain.data(), &s) != 0 ||
                matchEx(captures[i].described.data(), captures[j].described.data(), &sEx) != 0) {
                std::fprintf(stderr, "vein_road: matching failed\n");
                return 1;
            }
            // A pair is genuine when the finger labels agree as text, so 1 and 01 count as
            // different fingers.
            const bool same = captures[i].finger == captures[j].finger;
            (same ? genuine : impostor).push_back(s);
            (same ? genuineEx : impostorEx).push_back(sEx);
        }
    }
    support::bindOrdinal<CloseFn>(brivane, 2)(device);

    std::map<std::string, int> fingers;
    for (const Capture& c : captures) fingers[c.finger]++;
    std::printf("vein road: %zu captures of %zu fingers from %s\n", captures.size(), fingers.size(), folder.c_str());
    std::printf("served by the simulated scanner, captured by ordinals 101 and 107 of Solmirra.dll\n\n");
    std::printf("ordinal 102 (templates of ordinal 101):\n");
    printSummary(genuine, impostor);
    std::printf("\nordinal 105 (templates of ordinal 107, %d with a descriptor):\n", descriptors);
    std::printf(
        "  these scores rest on the descriptor of the Tarsendo.dll stand-in, which does not\n"
        "  separate fingers; a pair whose descriptors are not close scores 0\n");
    printSummary(genuineEx, impostorEx);

    support::ScorePlots plots;
    plots.title = "vein road: " + std::to_string(captures.size()) + " captures of " + std::to_string(fingers.size()) +
                  " fingers through Solmirra.dll";
    const support::ScoreSet plain{"ordinal 102", support::asScores(genuine), support::asScores(impostor)};
    const support::ScoreSet described{"ordinal 105 (stand-in descriptor)", support::asScores(genuineEx),
                                      support::asScores(impostorEx)};
    plots.histograms = {plain, described};
    plots.detCurves = {plain, described};
    int status = 0;
    // A failed plot write still leaves the summaries printed above but makes the exit status 1.
    if (support::writeScorePlots(svgPath, plots)) {
        std::printf("\nplots: %s (score histograms, DET curves)\n", svgPath.c_str());
    } else {
        std::fprintf(stderr, "vein_road: cannot write %s\n", svgPath.c_str());
        status = 1;
    }
    FreeLibrary(solmirra);
    return status;
}
