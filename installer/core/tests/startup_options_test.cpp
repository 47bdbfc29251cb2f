/*
 * Checks the bootstrapper's command-line scan against a table of argument lists, and checks
 * ApplicationCommandLine against pairs of process lines. Scan parses each list with a fresh
 * CStartupOptions and copies its five values and six flags into Parsed. Parsed's defaulted
 * equality then lets EXPECT_EQ compare every field at once. A Case whose expectation is written as
 * {} expects empty values and all flags false.
 */
#include "installer/core/startup_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace perivox {
namespace {

struct Parsed {
    // Member order fixes the order of brace initialisers in Scan and in every Case expectation, so
    // reordering a field shifts every row.
    std::wstring msi = {}, out = {}, name = {}, description = {}, version = {};
    bool pack = false, complete = false, silent = false, install = false, remove = false, repair = false;
    bool operator==(const Parsed&) const = default;
};

Parsed Scan(const std::vector<std::wstring>& arguments) {
    CStartupOptions o;
    o.ParseArguments(arguments);
    // Initialisers follow Parsed's member order: five values, then pack, complete, silent,
    // install, remove, repair.
    return {o.GetMsi(),        o.GetOut(),  o.GetProductName(), o.GetFileDescription(), o.GetVersion(),   o.m_bPack,
            o.m_bPackComplete, o.m_bSilent, o.m_bSilentInstall, o.m_bSilentRemove,      o.m_bSilentRepair};
}

struct Case {
    const char* name;
    std::vector<std::wstring> arguments;
    Parsed expected;
};

// Makes a failing parameter print as its case name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OptionTable : public ::testing::TestWithParam<Case> {};

TEST_P(OptionTable, Scan) { EXPECT_EQ(Scan(GetParam().arguments), GetParam().expected); }

// All five values after -pack, the one list that makes pack mode complete.
const std::vector<std::wstring> kFullPack = {L"-pack", L"-msi",     L"d.msi", L"-out", L"P.exe",  L"-prname",
                                             L"Name",  L"-filedsc", L"Desc",  L"-ver", L"1.2.3.4"};

// Expectations may stop early; fields left out stay empty or false. For example, SilentRepair
// lists seven flags-and-values before its last four, so silent and repair are true and install and
// remove false.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTable,
    ::testing::Values(
        // What the splitter gives for an empty line: the program's path alone.
        Case{"EmptyLineIsInteractive", {L"C:\\Temp\\Perivox.exe"}, {}}, Case{"NoArgumentsAtAll", {}, {}},
        Case{"FullPack", kFullPack, {L"d.msi", L"P.exe", L"Name", L"Desc", L"1.2.3.4", true, true}},
        Case{"ColonFormIsNoOption", {L"-pack", L"-msi:d.msi", L"-out:P.exe"}, {L"", L"", L"", L"", L"", true, false}},
        Case{"PackWithoutVersionIsIncomplete",
             {L"-pack", L"-msi", L"d.msi", L"-out", L"P.exe", L"-prname", L"Name", L"-filedsc", L"Desc"},
             {L"d.msi", L"P.exe", L"Name", L"Desc", L"", true, false}},
        Case{"ValuesWithoutPackAreNotComplete",
             {L"-msi", L"d.msi", L"-out", L"P.exe", L"-prname", L"N", L"-filedsc", L"D", L"-ver", L"1"},
             {L"d.msi", L"P.exe", L"N", L"D", L"1"}},
        Case{"ValueOptionLastGetsNothing", {L"-pack", L"-ver"}, {L"", L"", L"", L"", L"", true, false}},
        // The value is examined again: "-out" is the package and also an option of its own.
        Case{"MsiFollowedByOut", {L"-msi", L"-out", L"P.exe"}, {L"-out", L"P.exe"}},
        Case{"LaterOccurrenceWins", {L"-ver", L"1", L"-ver", L"2"}, {L"", L"", L"", L"", L"2"}},
        Case{"AValueThatIsAnOptionNameSetsIt",
             {L"-prname", L"-silentremove"},
             {L"", L"", L"-silentremove", L"", L"", false, false, true, false, true, false}},
        Case{"OtherCaseIsNoOption", {L"-silentInstall", L"-SILENTREMOVE", L"-Pack"}, {}},
        Case{"SilentInstall", {L"-silentinstall"}, {L"", L"", L"", L"", L"", false, false, true, true, false, false}},
        Case{"SilentRepair", {L"-silentrepair"}, {L"", L"", L"", L"", L"", false, false, true, false, false, true}},
        Case{"SilentFlagsCombine",
             {L"-silentremove", L"-silentinstall", L"-silentrepair"},
             {L"", L"", L"", L"", L"", false, false, true, true, true, true}},
        Case{"WholeArgumentOnly", {L" -silentinstall", L"-silentinstall2", L"silentinstall"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's name may be quoted and hold blanks; the blanks after it are dropped, but trailing
// blanks stay.
TEST(ApplicationCommandLine, TheProgramsNameIsLeftOut) {
    const struct {
        const wchar_t* process;
        const wchar_t* application;
    } cases[] = {{L"Perivox.exe", L""},
                 {L"Perivox.exe -silentinstall", L"-silentinstall"},
                 {L"\"C:\\Program Files\\Perivox.exe\"  -pack -msi \"a b.msi\"", L"-pack -msi \"a b.msi\""},
                 {L"C:\\Temp\\Perivox.exe\t-silentremove ", L"-silentremove "},
                 {L"", L""}};
    for (const auto& c : cases) EXPECT_EQ(ApplicationCommandLine(c.process), c.application);
}

}  // namespace
}  // namespace perivox
