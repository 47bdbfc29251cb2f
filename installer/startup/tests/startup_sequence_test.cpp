// The start-up sequence over a scripted system and an installer in memory: the order of its
// steps, and what each way of ending shows and leaves as the exit code.
#include "installer/startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "installer/core/install_operation.h"
#include "installer/core/msi_exception.h"
#include "installer/startup/pack_mode.h"
#include "installer/core/startup_options.h"
#include "installer/core/tests/fake_msi.h"
#include "installer/core/tests/scripted_pages.h"

namespace perivox {
namespace {

using test::FakeMsi;
using test::Narrow;
using test::ScriptedPages;

const wchar_t kErrorFormat[] = L"Error occurred during the operation. Error number: %d. Error description: %s ";

// Notes every step as a line; failures on request.
struct ScriptedSystem : StartupSystem {
    // Tests compare these lines whole or search for them exactly, so changing the wording of any
    // Note means changing the expectations that name it.
    std::vector<std::string> steps;
    ScriptedPages pages;

    // Pack writes packError to *error whether or not it reports success; with success false and
    // error 0 the pack test expects exit code 31.
    bool packSucceeds = true;
    std::uint32_t packError = 0;
    bool unpackWindowShows = true;
    // When set, MakeLogPath throws CMsiException with this code instead of returning a path.
    std::optional<std::uint32_t> logPathFails;
    bool logFileMade = true;
    // Runs inside ExtractAndOpenPackage before the handle is set; the cases use it to throw
    // CMsiException or std::bad_alloc.
    std::function<void()> extraction;  // may raise
    // Zero makes ExtractAndOpenPackage hand out FakeMsi::kInstall; any other value leaves the
    // handle 0 and is returned as the failure.
    std::uint32_t openResult = 0;
    std::uint32_t registerResult = 0;
    std::wstring finalText = L"final";
    bool rebootWanted = false;
    bool rebootAnswer = false;
    bool rebootSucceeds = true;

    void Note(const std::string& step) { steps.push_back(step); }

    bool Pack(const CStartupOptions& options, std::uint32_t* error) override {
        Note("pack " + Narrow(options.m_strMsi) + " " + Narrow(options.m_strOut));
        *error = packError;
        return packSucceeds;
    }
    void LoadBackground() override { Note("background"); }
    void HideInstallerUi() override { Note("installer ui none"); }
    void RestoreInstallerUi() override { Note("installer ui back"); }
    bool StartUnpackWindow() override {
        Note("unpack window");
        return unpackWindowShows;
    }
    void ShowUnpackPreparing() override { Note("unpack preparing"); }
    void EndUnpackWindow() override { Note("unpack window ends"); }
    std::wstring MakeLogPath() override {
        Note("log path");
        // Thrown after the note, so the "log path" line is recorded even on failure.
        if (logPathFails) throw CMsiException(*logPathFails);
        return L"C:\\Temp\\Setup.log";
    }
    bool CreateLogFile(const std::wstring& path) override {
        Note("log file " + Narrow(path));
        return logFileMade;
    }
    void EnableInstallerLog(const std::wstring& path) override { Note("installer log " + Narrow(path)); }
    std::uint32_t ExtractAndOpenPackage(bool withUnpackWindow, MsiHandle* install) override {
        // The two texts let the step list show whether the unpack window was passed along.
        Note(withUnpackWindow ? "extract and open, with the window" : "extract and open");
        if (extraction) extraction();
        *install = openResult == 0 ? FakeMsi::kInstall : 0;
        return openResult;
    }
    std::uint32_t RegisterMessageHandler() override {
        Note("handler on");
        return registerResult;
    }
    void UnregisterMessageHandler() override { Note("handler off"); }
    void StartProgress(std::int32_t operation, const std::wstring& title) override {
        Note("progress " + std::to_string(operation) + " " + Narrow(title));
    }
    // The expected lines show the installation handle printed as "progress ends 1".
    void StopProgress(MsiHandle install) override { Note("progress ends " + std::to_string(install)); }
    std::wstring FinalText() override { return finalText; }
    bool RebootWanted() override { return rebootWanted; }
    WizardPages& Pages() override { return pages; }
    // The result is noted as a number; the expectations show 1 after success, 2 after a cancel
    // (1602) and 3 after a failure (1603 or an unknown page result).
    void ShowFinishPage(const std::wstring& title, const std::wstring& productName, std::int32_t operation,
                        FinishResult result, const std::wstring& text) override {
        Note("finish " + std::to_string(static_cast<int>(result)) + " op " + std::to_string(operation) + " [" +
             Narrow(title) + "] [" + Narrow(productName) + "] [" + Narrow(text) + "]");
    }
    void ShowErrorBox(const std::wstring& text) override { Note("box " + Narrow(text)); }
    bool AskReboot(const std::wstring& question, const std::wstring& title) override {
        Note("reboot? " + Narrow(question) + " [" + Narrow(title) + "]");
        return rebootAnswer;
    }
    bool RebootSystem() override {
        Note("reboot");
        return rebootSucceeds;
    }
    // 1006 turns the product name "Kestrova WBF Driver" into the title "Kestrova WBF Driver
    // Setup"; 1007 is the description used when no system text exists, as in the out-of-memory
    // case; any other id gives "?" so an unexpected lookup shows in a line.
    std::wstring String(unsigned id) override {
        switch (id) {
        case 1006:
            return L"%s Setup";
        case 1007:
            return L"none";
        case 1021:
            return kErrorFormat;
        case 1046:
            return L"Reboot now?";
        }
        return L"?";
    }
};

// A package with a name, no features, no licence and an empty interface sequence.
void FillPackage(FakeMsi& msi) {
    // The minimal package comes first; the three empty tables then replace whatever it set for
    // those queries.
    test::FillMinimalPackage(msi);
    msi.tables[L"SELECT `Action`, `Sequence`, `Condition` FROM `InstallUISequence` ORDER BY `Sequence`"] = {};
    msi.tables[L"SELECT `Feature`, `Title`, `Description`, `Attributes` FROM `Feature`"] = {};
    msi.tables[L"SELECT `Name`, `Data` FROM `Binary` WHERE `Binary`.`Name`='License'"] = {};
}

// Parses the list like a command line, so an empty list means an interactive install.
CStartupOptions Options(std::vector<std::wstring> arguments) {
    CStartupOptions o;
    o.ParseArguments(arguments);
    return o;
}

class Startup : public ::testing::Test {
protected:
    // msi is declared before use_, so the fake is built before ScopedMsi binds to it; swapping the
    // member order would bind an unconstructed object.
    Startup() : use_(msi) { FillPackage(msi); }

    StartupOutcome Run(const std::vector<std::wstring>& arguments = {}) {
        return RunStartup(system, Options(arguments));
    }
    // The steps from the first to the last of the given ones that happened.
    bool Saw(const std::string& step) const {
        // Only an exact match counts; a line that merely starts with step does not.
        for (const std::string& s : system.steps)
            if (s == step) return true;
        return false;
    }
    // Gives an empty string when nothing was recorded.
    std::string Last() const { return system.steps.empty() ? "" : system.steps.back(); }

    FakeMsi msi;
    ScopedMsi use_;
    ScriptedSystem system;
};

using Steps = std::vector<std::string>;

TEST_F(Startup, AnInteractiveInstallationRunsItsStepsInOrder) {
    const StartupOutcome outcome = Run();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.operation, kOperationInstall);
    EXPECT_EQ(outcome.title, L"Kestrova WBF Driver Setup");
    EXPECT_EQ(system.steps, (Steps{
                                "background",
                                "installer ui none",
                                "unpack window",
                                "log path",
                                "log file C:\\Temp\\Setup.log",
                                "installer log C:\\Temp\\Setup.log",
                                "extract and open, with the window",
                                "unpack preparing",
                                "handler on",
                                "unpack window ends",
                                "progress 1 Kestrova WBF Driver Setup",
                                "progress ends 1",
                                "finish 1 op 1 [Kestrova WBF Driver Setup] [Kestrova WBF Driver] [final]",
                                "handler off",
                                "installer ui back",
                            }));
    // The scripted pages record each page shown, so an empty list would mean the wizard never ran.
    EXPECT_FALSE(system.pages.shown.empty()) << "the wizard ran";
    // The installation's properties, then the one action, on the open package.
    const auto client = std::find(msi.calls.begin(), msi.calls.end(), "SetProperty CLIENTUILEVEL=0");
    ASSERT_NE(client, msi.calls.end());
    EXPECT_EQ(*(client + 1), "SetProperty EXECUTEACTION=INSTALL");
    ASSERT_FALSE(msi.actionsRun.empty());
    EXPECT_EQ(msi.actionsRun.back(), L"ExecuteAction");
    // The handle came from ScriptedSystem rather than from an open in the fake, so a single close
    // leaves the fake's count at -1; two closes would give -2.
    EXPECT_EQ(msi.openHandles, -1) << "the installation handle closed once";
}

TEST_F(Startup, ASilentRunShowsAndStartsNothingOfItsOwn) {
    // The action's failure must still reach the exit code even though nothing is shown.
    msi.actionResults[L"ExecuteAction"] = 1603;
    const StartupOutcome outcome = Run({L"-silentinstall"});
    EXPECT_EQ(outcome.exitCode, 1603u) << "the exit code carries the installation's result";
    // Compared with the interactive list: no background, unpack window, message handler or finish
    // page.
    EXPECT_EQ(system.steps, (Steps{
                                "installer ui none",
                                "log path",
                                "log file C:\\Temp\\Setup.log",
                                "installer log C:\\Temp\\Setup.log",
                                "extract and open",
                                "progress 1 Kestrova WBF Driver Setup",
                                "progress ends 1",
                                "installer ui back",
                            }));
    EXPECT_TRUE(system.pages.shown.empty());
}

TEST_F(Startup, ALogFileThatCannotBeMadeLeavesTheInstallerLogOff) {
    // The path is still made, but the installer log is not pointed at a file that failed to
    // appear.
    system.logFileMade = false;
    EXPECT_EQ(Run().exitCode, 0u);
    EXPECT_FALSE(Saw("installer log C:\\Temp\\Setup.log"));
    EXPECT_TRUE(Saw("extract and open, with the window"));
}

TEST_F(Startup, WithoutAnUnpackWindowTheRunGoesOnWithoutIt) {
    // Extraction is then told there is no window, and the window is neither updated nor ended.
    system.unpackWindowShows = false;
    EXPECT_EQ(Run().exitCode, 0u);
    EXPECT_TRUE(Saw("extract and open"));
    EXPECT_FALSE(Saw("unpack preparing"));
    EXPECT_FALSE(Saw("unpack window ends"));
}

// Every way an interactive run ends early: what it shows last and the exit code.
TEST_F(Startup, EachFailureEndsWithItsPageOrBoxAndItsCode) {
    // An exception that carries its own description shows it as is, while the other cases show the
    // fake's "system text N" followed by a line break.
    const std::string box5 = "box Error occurred during the operation. Error number: 5. Error description: text 5 ";
    const struct {
        const char* name;
        std::function<void(FakeMsi&, ScriptedSystem&)> arrange;
        std::uint32_t code;
        std::string shown;
        // Whether "handler off" sits between the shown line and the final "installer ui back".
        bool handlerOn;
    } cases[] = {
        {"extraction cancelled", [](FakeMsi&, ScriptedSystem& s) { s.extraction = [] { throw CMsiException(1602); }; },
         1602, "finish 2 op 1 [] [] []", false},
        {"extraction failing",
         [](FakeMsi&, ScriptedSystem& s) {
             // The description is set before the throw, so the box must use it rather than looking
             // up system text.
             s.extraction = [] {
                 CMsiException e(5);
                 e.m_strDescription = L"text 5";
                 throw e;
             };
         },
         5, box5, false},
        {"the package not opening", [](FakeMsi&, ScriptedSystem& s) { s.openResult = 1620; }, 1620,
         "box Error occurred during the operation. Error number: 1620. Error description: system text 1620\r\n ",
         false},
        {"no log name", [](FakeMsi&, ScriptedSystem& s) { s.logPathFails = 1632; }, 1632,
         "box Error occurred during the operation. Error number: 1632. Error description: system text 1632\r\n ",
         false},
        {"the handler refused", [](FakeMsi&, ScriptedSystem& s) { s.registerResult = 87; }, 87,
         "box Error occurred during the operation. Error number: 87. Error description: system text 87\r\n ", false},
        {"the product object raising", [](FakeMsi& m, ScriptedSystem&) { m.propertyErrors[L"ProductName"] = 1627; },
         1627, "box Error occurred during the operation. Error number: 1627. Error description: system text 1627\r\n ",
         true},
        {"a page cancelled", [](FakeMsi&, ScriptedSystem& s) { s.pages.results = {kPageCancel}; }, 1602,
         "finish 2 op 1 [Kestrova WBF Driver Setup] [Kestrova WBF Driver] []", true},
        {"an unexpected page result", [](FakeMsi&, ScriptedSystem& s) { s.pages.results = {7}; }, 1603,
         "finish 3 op 1 [Kestrova WBF Driver Setup] [Kestrova WBF Driver] []", true},
        {"a failed installation", [](FakeMsi& m, ScriptedSystem&) { m.actionResults[L"ExecuteAction"] = 1603; }, 1603,
         "finish 3 op 1 [Kestrova WBF Driver Setup] [Kestrova WBF Driver] [final]", true},
        {"an installation cancelled in progress",
         [](FakeMsi& m, ScriptedSystem&) { m.actionResults[L"ExecuteAction"] = 1602; }, 1602,
         "finish 2 op 1 [Kestrova WBF Driver Setup] [Kestrova WBF Driver] [final]", true},
        {"a property refused", [](FakeMsi& m, ScriptedSystem&) { m.setPropertyErrors[L"EXECUTEACTION"] = 5; }, 5,
         "box Error occurred during the operation. Error number: 5. Error description: system text 5\r\n ", true},
        {"out of memory", [](FakeMsi&, ScriptedSystem& s) { s.extraction = [] { throw std::bad_alloc(); }; }, 8,
         "box Error occurred during the operation. Error number: 8. Error description: none ", false},
    };
    // Each case gets its own fake and system; ScopedMsi inside the loop makes m the installer only
    // for that case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMsi m;
        FillPackage(m);
        ScopedMsi use(m);
        ScriptedSystem s;
        c.arrange(m, s);
        const StartupOutcome outcome = RunStartup(s, Options({}));
        EXPECT_EQ(outcome.exitCode, c.code);
        // What was shown comes before the clean-up: the handler off (when on), the interface back.
        ASSERT_GE(s.steps.size(), 2u);
        EXPECT_EQ(s.steps.back(), "installer ui back");
        // With 14 lines and the handler on, the shown line is at index 11, followed by "handler
        // off" and "installer ui back"; with it off, it is the line before the last.
        const std::size_t shownAt = s.steps.size() - (c.handlerOn ? 3 : 2);
        EXPECT_EQ(s.steps[shownAt], c.shown);
        if (c.handlerOn) {
            EXPECT_EQ(s.steps[shownAt + 1], "handler off");
        }
        // The unpack window never outlives the run.
        int started = 0, ended = 0;
        // Counting both lines catches a window that was started but never ended on any failure
        // path.
        for (const std::string& step : s.steps) {
            started += step == "unpack window";
            ended += step == "unpack window ends";
        }
        EXPECT_EQ(ended, started);
    }
}

TEST_F(Startup, ASilentFailureShowsNothing) {
    system.extraction = [] { throw CMsiException(5); };
    EXPECT_EQ(Run({L"-silentrepair"}).exitCode, 5u);
    for (const std::string& step : system.steps) {
        // rfind with position 0 is a prefix test: no line may start with "box" or "finish".
        EXPECT_NE(step.rfind("box", 0), 0u) << step;
        EXPECT_NE(step.rfind("finish", 0), 0u) << step;
    }
}

TEST_F(Startup, TheRebootQuestionFollowsTheFinishPageWhenTheInstallerAsksForIt) {
    const struct {
        // wanted, answer and succeeds feed RebootWanted, AskReboot and RebootSystem; tail is what
        // must follow the finish page.
        bool wanted, answer, succeeds;
        std::uint32_t code;
        Steps tail;
    } cases[] = {
        {false, true, true, 0, {"handler off"}},
        {true, false, true, 0, {"reboot? Reboot now? [Kestrova WBF Driver Setup]", "handler off"}},
        {true, true, true, 0, {"reboot? Reboot now? [Kestrova WBF Driver Setup]", "reboot", "handler off"}},
        {true,
         true,
         false,
         1314,
         {"reboot? Reboot now? [Kestrova WBF Driver Setup]", "reboot",
          "box Error occurred during the operation. Error number: 1314. Error description: system text 1314\r\n ",
          "handler off"}},
    };
    for (const auto& c : cases) {
        FakeMsi m;
        FillPackage(m);
        // A failed RebootSystem takes its code from the fake's last error, which is how case four
        // expects exit code 1314 and its box.
        m.lastError = 1314;
        ScopedMsi use(m);
        ScriptedSystem s;
        s.rebootWanted = c.wanted;
        s.rebootAnswer = c.answer;
        s.rebootSucceeds = c.succeeds;
        EXPECT_EQ(RunStartup(s, Options({})).exitCode, c.code);
        const auto finish = std::find_if(s.steps.begin(), s.steps.end(),
                                         [](const std::string& x) { return x.rfind("finish", 0) == 0; });
        ASSERT_NE(finish, s.steps.end());
        // The tail runs from just after the finish line to just before the last line, "installer
        // ui back", which is left out.
        EXPECT_EQ(Steps(finish + 1, s.steps.end() - 1), c.tail);
    }
}

TEST_F(Startup, PackModeRunsNothingOfTheInstallation) {
    const struct {
        std::vector<std::wstring> arguments;
        bool succeeds;
        std::uint32_t error;
        std::uint32_t code;
        Steps steps;
    } cases[] = {
        {{L"-pack", L"-msi", L"a.msi"}, true, 0, 87, {"box " + Narrow(kPackInvalidParameters)}},
        {{L"-pack", L"-msi", L"a.msi", L"-out", L"b.exe", L"-prname", L"P", L"-filedsc", L"D", L"-ver", L"1.0.0.0"},
         true,
         0,
         0,
         {"pack a.msi b.exe"}},
        {{L"-pack", L"-msi", L"a.msi", L"-out", L"b.exe", L"-prname", L"P", L"-filedsc", L"D", L"-ver", L"1.0.0.0"},
         false,
         5,
         5,
         {"pack a.msi b.exe", "box " + Narrow(PackFailedText(L"a.msi", L"b.exe", 5))}},
        {{L"-pack", L"-msi", L"a.msi", L"-out", L"b.exe", L"-prname", L"P", L"-filedsc", L"D", L"-ver", L"1.0.0.0"},
         false,
         0,
         31,
         {"pack a.msi b.exe", "box " + Narrow(PackFailedText(L"a.msi", L"b.exe", 0))}},
    };
    for (const auto& c : cases) {
        ScriptedSystem s;
        s.packSucceeds = c.succeeds;
        s.packError = c.error;
        EXPECT_EQ(RunStartup(s, Options(c.arguments)).exitCode, c.code);
        EXPECT_EQ(s.steps, c.steps);
    }
    // Pack mode must leave the fixture's fake untouched, with not a single installer call.
    EXPECT_TRUE(msi.calls.empty());
}

}  // namespace
}  // namespace perivox
