// The shipped 32-bit program packed around the product package: by the x64 pack tool here, and
// by the build with its own pack mode (natively, or in the emulated 32-bit runner), checked from
// here without running it. The tool, which packs where neither can run, makes the same bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/testing/pe_header.h"
#include "support/testing/version_block.h"

namespace perivox {
namespace {

const wchar_t kProgram[] = PERIVOX_WIN32_PROGRAM;
const wchar_t kPackage[] = L"product\\product.msi";
const wchar_t kOut[] = L"product\\KestrovaSetup32.exe";

std::string FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Runs `line` and waits for it; the exit code, or ~0 when it did not start or end.
DWORD RunLine(std::wstring line) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return ~0u;
    DWORD code = ~0u;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

WORD Machine(const std::string& image) {
    const auto header = support::test::ReadPeFileHeader(image);
    return header ? header->machine : 0;
}

// Whether a COFF symbol or string table is referenced from the file header: one left behind
// the sections is cut off when the resources are rewritten, and the names stop parsing.
bool RefersToSymbolTable(const std::string& image) {
    const auto header = support::test::ReadPeFileHeader(image);
    return !header || header->symbolTable != 0;
}

std::string PackageResource(const std::wstring& file) {
    const HMODULE m = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return {};
    std::string data;
    if (const HRSRC found = FindResourceW(m, MAKEINTRESOURCEW(1027), L"MSI")) {
        data.assign(static_cast<const char*>(LockResource(LoadResource(m, found))), SizeofResource(m, found));
    }
    FreeLibrary(m);
    return data;
}

// The packed program's version block: the numbers and the texts that pack mode wrote.
void ExpectVersion(const std::wstring& file, const std::wstring& version, DWORD ms) {
    SCOPED_TRACE(Narrow(file));
    const auto block = support::test::VersionBlock::OfFile(file);
    ASSERT_FALSE(block.empty());
    const auto fixed = block.Fixed();
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    const auto translations = block.Translations();
    ASSERT_FALSE(translations.empty());
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } values[] = {{L"FileDescription", L"Kestrova Scanner Setup"},
                  {L"ProductName", L"Kestrova Scanner"},
                  {L"FileVersion", version.c_str()},
                  {L"ProductVersion", version.c_str()}};
    for (const auto& v : values) {
        const auto text = block.String(translations[0], v.name);
        ASSERT_TRUE(text) << Narrow(v.name);
        EXPECT_EQ(text->text, v.text) << Narrow(v.name);
    }
}

TEST(Pack32, PacksTheShippedProgramAroundTheProduct) {
    const std::string original = FileBytes(kProgram);
    ASSERT_FALSE(original.empty()) << "no 32-bit program at " << Narrow(kProgram) << ": build the win32 tree";
    ASSERT_EQ(Machine(original), IMAGE_FILE_MACHINE_I386);
    const std::string package = FileBytes(kPackage);
    ASSERT_FALSE(package.empty()) << "no " << Narrow(kPackage);
    DeleteFileW(kOut);

    // The arguments of the packing in the build.
    const DWORD code =
        RunLine(std::wstring(L"perivox_pack_tool.exe \"") + kProgram + L"\" -pack -msi " + kPackage + L" -out " + kOut +
                L" -prname \"Kestrova Scanner\" -filedsc \"Kestrova Scanner Setup\"" + L" -ver 1.0.0.0");
    ASSERT_EQ(code, 0u);

    const std::string packed = FileBytes(kOut);
    EXPECT_EQ(Machine(packed), IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(PackageResource(kOut) == package) << "the package resource differs from " << Narrow(kPackage);

    ExpectVersion(kOut, L"1.0.0.0", 0x00010000u);
    EXPECT_TRUE(packed == FileBytes(L"product\\KestrovaSetup.exe"))
        << "the x64 pack tool's program differs from the one the 32-bit program packed";

    EXPECT_TRUE(FileBytes(kProgram) == original) << Narrow(kProgram) << " was changed";
}

// What the build made: the shipped bootstrappers are the 32-bit program around each package.
TEST(Pack32, TheProductsBootstrappersAreTheShipped32BitProgram) {
    const struct {
        const wchar_t* setup;
        const wchar_t* package;
        const wchar_t* version;
        DWORD ms;
    } products[] = {{L"product\\KestrovaSetup.exe", L"product\\product.msi", L"1.0.0.0", 0x00010000u},
                    {L"product\\KestrovaSetupOld.exe", L"product\\product_old.msi", L"0.9.0.0", 0x00000009u}};
    for (const auto& p : products) {
        SCOPED_TRACE(Narrow(p.setup));
        const std::string packed = FileBytes(p.setup);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(Machine(packed), IMAGE_FILE_MACHINE_I386);
        EXPECT_FALSE(RefersToSymbolTable(packed));
        const std::string package = FileBytes(p.package);
        ASSERT_FALSE(package.empty());
        EXPECT_TRUE(PackageResource(p.setup) == package) << "the package resource differs from " << Narrow(p.package);
        ExpectVersion(p.setup, p.version, p.ms);
    }
}

}  // namespace
}  // namespace perivox
