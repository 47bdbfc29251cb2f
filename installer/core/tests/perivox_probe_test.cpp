// The developer tool run as people run it, on real packages and command lines: what it prints is
// what the bootstrapper's options, product object and mode selection made of them.
#include <windows.h>

#include <msi.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace perivox {
namespace {

// One run of the tool: its exit code, the raw output, and each "name=value" line split at the
// first '='; a later line for the same name replaces an earlier one.
struct ProbeRun {
    DWORD exitCode = 0;
    std::map<std::string, std::string> values;
    std::string output;
    // "<absent>" for a name never printed, so tests can tell a missing line from an empty value.
    std::string operator[](const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? "<absent>" : it->second;
    }
};

ProbeRun Probe(const std::wstring& toolArguments) {
    ProbeRun run;
    // The pipe handles are created inheritable so the child can write, then the read end is made
    // non-inheritable so the child holds only the write end.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    // Standard error shares the pipe, so diagnostics land in `output` as well; the parser below
    // ignores lines without '='.
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may modify the command-line buffer, so it gets a writable std::wstring rather
    // than a literal.
    std::wstring line = L"perivox_probe.exe " + toolArguments;
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent's copy of the write end is closed at once, so when the child exits no writer
    // remains and ReadFile fails or returns zero bytes, ending the loop; left open, the read would
    // block forever.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << GetLastError();
    if (started) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) && n) run.output.append(buffer, n);
        // Output is drained before the wait, so a child that fills the pipe buffer cannot stall
        // against a parent blocked in WaitForSingleObject.
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(readEnd);
    // Lines end at '\n' with a trailing '\r' dropped, and a last line without a newline is still
    // parsed.
    std::size_t at = 0;
    while (at < run.output.size()) {
        std::size_t end = run.output.find('\n', at);
        if (end == std::string::npos) end = run.output.size();
        std::string text = run.output.substr(at, end - at);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos) run.values[text.substr(0, eq)] = text.substr(eq + 1);
        at = end + 1;
    }
    return run;
}

// Builds the tool's package option for a named .msi under test_packages.
std::wstring Package(const wchar_t* name) { return std::wstring(L"--package test_packages\\") + name + L".msi"; }

TEST(PerivoxProbe, CommandLineEdgeRows) {
    const struct {
        const wchar_t* line;
        std::map<std::string, std::string> expected;
    } cases[] = {
        // An empty line: the splitter's program path is no option.
        {L"--", {{"option.silent", "0"}, {"option.pack", "0"}, {"option.msi", ""}}},
        {L"-- -pack -msi:d.msi -out:P.exe", {{"option.pack", "1"}, {"option.packcomplete", "0"}, {"option.msi", ""}}},
        {L"-- -pack -msi d.msi -out P.exe -prname \"Kestrova Driver\" -filedsc Setup -ver 1.2.3.4",
         {{"option.packcomplete", "1"},
          {"option.msi", "d.msi"},
          {"option.out", "P.exe"},
          {"option.prname", "Kestrova Driver"},
          {"option.filedsc", "Setup"},
          {"option.ver", "1.2.3.4"}}},
        {L"-- -pack -msi d.msi -out P.exe -prname N -ver 1.0.0.1",
         {{"option.packcomplete", "0"}, {"option.filedsc", ""}}},
        {L"-- -prname", {{"option.prname", ""}}},
        {L"-- -msi -out P.exe", {{"option.msi", "-out"}, {"option.out", "P.exe"}}},
        {L"-- -silentInstall", {{"option.silent", "0"}, {"option.silentinstall", "0"}}},
        {L"-- -silentremove -silentrepair",
         {{"option.silent", "1"},
          {"option.silentremove", "1"},
          {"option.silentrepair", "1"},
          {"option.silentinstall", "0"}}},
        {L"-- -ver 1 -ver 2", {{"option.ver", "2"}}},
    };
    // Only the names a case lists are checked. The table expects the ':' form to set no value,
    // packcomplete to need -filedsc as well, switches to match case-sensitively, and the last -ver
    // to win.
    for (const auto& c : cases) {
        const ProbeRun run = Probe(c.line);
        EXPECT_EQ(run.exitCode, 0u);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(run[name], value) << name << " of: " << std::string(c.line, c.line + wcslen(c.line));
    }
}

TEST(PerivoxProbe, PackageFailuresExitWithTheInstallersCode) {
    // A package whose install folder cannot be resolved exits with 267 and prints that code, and
    // one that finds two related products exits with 87 and prints a non-empty description.
    const ProbeRun noFolder = Probe(Package(L"noinstalldir") + L" --");
    EXPECT_EQ(noFolder.exitCode, 267u);
    EXPECT_EQ(noFolder["error.code"], "267");
    const ProbeRun two = Probe(Package(L"tworelated") + L" --");
    EXPECT_EQ(two.exitCode, 87u);
    EXPECT_NE(two["error.description"], "");
}

TEST(PerivoxProbe, SimplePackageRowsLicenceAndDiskFigures) {
    // Only actions that ran are printed, each with result 0; the dialog, ExecuteAction and two
    // other rows the package leaves unrun are absent. Required and remaining space print as the
    // saturated maximum, and available as 1000 units × 512 bytes.
    const ProbeRun run = Probe(Package(L"simple") + L" --");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(run["action.WelcomeDlg"], "<absent>");
    EXPECT_EQ(run["action.NegativeMark"], "<absent>");
    EXPECT_EQ(run["action.FalseMark"], "<absent>");
    EXPECT_EQ(run["action.ExecuteAction"], "<absent>");
    EXPECT_EQ(run["action.SetDlgMiddle"], "0");
    EXPECT_EQ(run["action.TrueMark"], "0");
    EXPECT_EQ(run["action.InstallValidate"], "0");
    EXPECT_EQ(run["product.license"], "0");
    EXPECT_EQ(run["product.license.size"], "0");
    EXPECT_EQ(run["product.space.required"], "9223372036854775807");
    EXPECT_EQ(run["product.space.remaining"], "9223372036854775807");
    EXPECT_EQ(run["product.space.available"], "512000");
    // Interactive first install of a simple package: the welcome page alone, with the special name.
    EXPECT_EQ(run["page"], "welcome:ok");
    EXPECT_EQ(run["page.welcome.name"], "Kestrova Scanner");
    EXPECT_EQ(run["mode.operation"], "1");
}

TEST(PerivoxProbe, FeaturesAttributeAndPageOutcomes) {
    // The page script answers the license, setup type and custom pages in order, and the cancel on
    // the custom page makes the run exit with 1602.
    const ProbeRun run = Probe(Package(L"newer") + L" --pages ok,custom,cancel --");
    EXPECT_EQ(run.exitCode, 1602u);
    EXPECT_EQ(run["product.features"], "3");
    EXPECT_EQ(run["feature.0.attributes"], "16");
    EXPECT_EQ(run["product.scheduledreboot"], "1");
    EXPECT_EQ(run["page"], "custom:cancel");
    EXPECT_EQ(run["mode.operation"], "1");

    // A bare 5 answering the license page is neither ok nor cancel, so the run exits with 1603.
    const ProbeRun failed = Probe(Package(L"newer") + L" --pages 5 --");
    EXPECT_EQ(failed.exitCode, 1603u);
    EXPECT_EQ(failed["page"], "license:5");

    // A silent remove exits with 1605, the code the flow tests give for removing an absent
    // product, and shows no page.
    const ProbeRun silentRemove = Probe(Package(L"newer") + L" -- -silentremove");
    EXPECT_EQ(silentRemove.exitCode, 1605u);
    EXPECT_EQ(silentRemove["page"], "<absent>");
}

}  // namespace
}  // namespace perivox
