// Pack mode of the real program under Wine, started from outside as a user would: the packed
// copy's package and version resource, packing a packed copy, and every refusal with its box,
// its exit code and nothing runnable left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/startup/pack_mode.h"
#include "installer/startup/tests/startup_test_driver.h"
#include "support/testing/version_block.h"

namespace perivox {
namespace {

using test::RunChild;

// Relative to the current folder; `SetUp` empties it before each test.
const wchar_t kScratch[] = L"pack_scratch";

// A missing file gives an empty string, since the stream reads nothing.
std::string FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Scratch(const std::wstring& name) { return std::wstring(kScratch) + L"\\" + name; }

struct Resource {
    std::string data;
    std::vector<WORD> languages;
};

// Returning TRUE keeps the enumeration going, so every language of the id is listed.
BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

// Data and languages are read separately, so a resource present under several languages shows as
// several entries. A file that cannot be loaded gives empty data and no languages.
Resource ReadResource(const std::wstring& file, LPCWSTR type, WORD id) {
    Resource r;
    const HMODULE m = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return r;
    EnumResourceLanguagesW(m, type, MAKEINTRESOURCEW(id), AddLanguage, reinterpret_cast<LONG_PTR>(&r.languages));
    if (const HRSRC found = FindResourceW(m, MAKEINTRESOURCEW(id), type)) {
        r.data.assign(static_cast<const char*>(LockResource(LoadResource(m, found))), SizeofResource(m, found));
    }
    FreeLibrary(m);
    return r;
}

struct Version {
    std::wstring description, name, fileVersion, productVersion;
    // Lengths the version block reports for the four strings, indexed like `texts` in
    // `ReadVersion`.
    UINT rooms[4] = {};
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
};

// Strings are read only under `kUsEnglish`; a missing one stays empty with room 0.
Version ReadVersion(const std::wstring& file) {
    Version v;
    const auto block = support::test::VersionBlock::OfFile(file);
    if (const auto fixed = block.Fixed()) {
        v.fileMS = fixed->dwFileVersionMS;
        v.fileLS = fixed->dwFileVersionLS;
        v.productMS = fixed->dwProductVersionMS;
        v.productLS = fixed->dwProductVersionLS;
    }
    std::wstring* texts[] = {&v.description, &v.name, &v.fileVersion, &v.productVersion};
    const wchar_t* names[] = {L"FileDescription", L"ProductName", L"FileVersion", L"ProductVersion"};
    for (int i = 0; i < 4; ++i) {
        if (const auto value = block.String(support::test::kUsEnglish, names[i])) {
            *texts[i] = value->text;
            v.rooms[i] = value->length;
        }
    }
    return v;
}

std::wstring PackLine(const std::wstring& program, const std::wstring& msi, const std::wstring& out,
                      const std::wstring& version, const std::wstring& name = L"Other Scanner",
                      const std::wstring& description = L"Other Scanner Setup") {
    // Program and version are left unquoted; the package, output, name and description are quoted.
    return program + L" -pack -msi \"" + msi + L"\" -out \"" + out + L"\" -prname \"" + name + L"\" -filedsc \"" +
           description + L"\" -ver " + version;
}

// No packed output and no temporary copy in the folder.
void ExpectNoOutput(const std::wstring& out) {
    EXPECT_FALSE(Exists(out));
    WIN32_FIND_DATAW found;
    // Any file starting with `pvx` in the scratch folder counts as a leftover temporary copy.
    const HANDLE search = FindFirstFileW(Scratch(L"pvx*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE)
        << "left behind: " << std::string(found.cFileName, found.cFileName + wcslen(found.cFileName));
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

class PackExe : public ::testing::Test {
protected:
    void SetUp() override {
        // Creating a folder that already exists just fails. Only files are deleted, and the
        // failing deletes of `.` and `..` are harmless.
        CreateDirectoryW(kScratch, nullptr);
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Scratch(L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW(Scratch(found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    const std::wstring msi = L"test_packages\\simple.msi";
};

TEST_F(PackExe, TheShippedProgramHasTheRooms) {
    const Version v = ReadVersion(L"Perivox.exe");
    // Rooms of description, name, file version and product version, in that order.
    EXPECT_EQ(v.rooms[0], 170u);
    EXPECT_EQ(v.rooms[1], 190u);
    EXPECT_EQ(v.rooms[2], 13u);
    EXPECT_EQ(v.rooms[3], 13u);
    EXPECT_EQ(ReadResource(L"Perivox.exe", RT_VERSION, 1).languages.size(), 1u);
}

TEST_F(PackExe, PacksThePackageAndTheVersionAndPacksAgain) {
    const std::wstring out = Scratch(L"Setup.exe");
    const auto run = RunChild(PackLine(L"Perivox.exe", msi, out, L"9.1.234.5678"));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    const Resource package = ReadResource(out, L"MSI", 1027);
    EXPECT_EQ(package.data, FileBytes(msi));
    EXPECT_EQ(package.languages, std::vector<WORD>{0});
    Version v = ReadVersion(out);
    EXPECT_EQ(v.description, L"Other Scanner Setup");
    EXPECT_EQ(v.name, L"Other Scanner");
    EXPECT_EQ(v.fileVersion, L"9.1.234.5678");
    EXPECT_EQ(v.productVersion, L"9.1.234.5678");
    // "9.1.234.5678" gives MS = 9 << 16 | 1 = 0x00090001 and LS = 234 << 16 | 5678.
    EXPECT_EQ(v.fileMS, 0x00090001u);
    EXPECT_EQ(v.fileLS, (234u << 16) | 5678u);
    EXPECT_EQ(v.productMS, v.fileMS);
    EXPECT_EQ(v.productLS, v.fileLS);
    EXPECT_EQ(v.rooms[1], 190u);
    const Resource version = ReadResource(out, RT_VERSION, 1);
    EXPECT_EQ(version.languages.size(), 1u);
    // Packing rewrites the version strings without changing the version resource's size.
    EXPECT_EQ(version.data.size(), ReadResource(L"Perivox.exe", RT_VERSION, 1).data.size());

    // The packed copy packs the same way, with the same rooms and a resource that keeps its size.
    const std::wstring again = Scratch(L"Again.exe");
    // Here 189 characters of name pack. The expected numbers for "1..2.3.4.5" are 1, 2, 3 and 4,
    // so the empty field yields no number and the fifth is not used.
    const auto second = RunChild(PackLine(out, msi, again, L"1..2.3.4.5", std::wstring(189, L'n'), L"d"));
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.exitCode, 0u);
    v = ReadVersion(again);
    EXPECT_EQ(v.name, std::wstring(189, L'n'));
    EXPECT_EQ(v.fileVersion, L"1..2.3.4.5");
    EXPECT_EQ(v.fileMS, 0x00010002u);
    EXPECT_EQ(v.fileLS, 0x00030004u);
    EXPECT_EQ(ReadResource(again, RT_VERSION, 1).data.size(), version.data.size());
    EXPECT_EQ(ReadResource(again, RT_VERSION, 1).languages.size(), 1u);
}

TEST_F(PackExe, RefusalsShowTheirBoxAndLeaveNothingRunnable) {
    const std::wstring out = Scratch(L"Setup.exe");
    struct Case {
        const char* what;
        std::wstring line;
        std::wstring box;
        DWORD exitCode;
    } cases[] = {
        {"a value missing", L"Perivox.exe -pack -msi \"" + msi + L"\" -out " + out, kPackInvalidParameters, 87},
        {"a version of 13", PackLine(L"Perivox.exe", msi, out, L"12.12.12.1234"), PackFailedText(msi, out, 122), 122},
        {"a number above 65535", PackLine(L"Perivox.exe", msi, out, L"1.65536"), PackFailedText(msi, out, 87), 87},
        {"a name of 190", PackLine(L"Perivox.exe", msi, out, L"1.0", std::wstring(190, L'n')),
         PackFailedText(msi, out, 122), 122},
        {"no such package", PackLine(L"Perivox.exe", L"missing.msi", out, L"1.0"),
         PackFailedText(L"missing.msi", out, ERROR_FILE_NOT_FOUND), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const auto run = RunChild(c.line);
        ASSERT_TRUE(run.ended) << c.what;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        ASSERT_EQ(run.boxTexts.size(), 1u) << c.what;
        EXPECT_EQ(run.boxTexts[0], c.box) << c.what;
        ExpectNoOutput(out);
    }
    // A folder that does not exist fails before anything is written.
    const auto missing = RunChild(PackLine(L"Perivox.exe", msi, Scratch(L"none\\Setup.exe"), L"1.0"));
    EXPECT_NE(missing.exitCode, 0u);
    EXPECT_EQ(missing.boxTexts.size(), 1u);
    ExpectNoOutput(Scratch(L"none\\Setup.exe"));
}

TEST_F(PackExe, AnExistingOutputIsReplacedOnlyBySuccess) {
    const std::wstring out = Scratch(L"Setup.exe");
    std::ofstream(std::filesystem::path(out), std::ios::binary) << "an older setup";
    // The refused packing must leave the older file byte for byte; the later "2.0" replaces it,
    // giving MS 0x00020000.
    const auto failed = RunChild(PackLine(L"Perivox.exe", msi, out, L"12.12.12.1234"));
    EXPECT_EQ(failed.exitCode, 122u);
    EXPECT_EQ(FileBytes(out), "an older setup");
    const auto done = RunChild(PackLine(L"Perivox.exe", msi, out, L"2.0"));
    EXPECT_EQ(done.exitCode, 0u);
    EXPECT_EQ(ReadVersion(out).fileVersion, L"2.0");
    EXPECT_EQ(ReadVersion(out).fileMS, 0x00020000u);
}

}  // namespace
}  // namespace perivox
