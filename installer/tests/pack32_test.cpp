// The shipped 32-bit program packed around the product package by the pack tool, checked from
// here without running it (no 32-bit program runs on this machine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const wchar_t kProgram[] = PERIVOX_WIN32_PROGRAM;
const wchar_t kPackage[] = L"product\\product.msi";
const wchar_t kOut[] = L"product\\KestrovaSetup32.exe";

// Gives an empty string when the file cannot be opened, which the test reads as a missing file.
std::string FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Casts each wide character to a byte; it serves only for messages and suits ASCII paths and
// names.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Runs `line` and waits for it; the exit code, or ~0 when it did not start or end.
DWORD RunLine(std::wstring line) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return ~0u;
    DWORD code = ~0u;
    // If the 60-second wait times out, the result stays ~0 instead of becoming an exit code.
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The machine field of the PE header, 0 when the file is no PE image.
WORD Machine(const std::string& image) {
    // The DOS header is 64 bytes and holds, at 0x3C, the offset of the PE signature; the 2-byte
    // machine field follows that signature.
    if (image.size() < 0x40 || image.compare(0, 2, "MZ") != 0) return 0;
    std::uint32_t at = 0;
    std::memcpy(&at, image.data() + 0x3C, sizeof at);
    // The offset must leave room for the 4-byte signature plus the machine field, 6 bytes in all.
    if (at > image.size() || image.size() - at < 6 || image.compare(at, 4, std::string("PE\0\0", 4)) != 0) return 0;
    WORD machine = 0;
    std::memcpy(&machine, image.data() + at + 4, sizeof machine);
    return machine;
}

std::string PackageResource(const std::wstring& file) {
    // Loading it as a data file lets this process read the 32-bit image's resources without
    // running it.
    const HMODULE m = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return {};
    std::string data;
    // Gives an empty string when the image cannot be loaded or lacks this resource, so it never
    // equals a non-empty package.
    if (const HRSRC found = FindResourceW(m, MAKEINTRESOURCEW(1027), L"MSI")) {
        data.assign(static_cast<const char*>(LockResource(LoadResource(m, found))), SizeofResource(m, found));
    }
    FreeLibrary(m);
    return data;
}

TEST(Pack32, PacksTheShippedProgramAroundTheProduct) {
    const std::string original = FileBytes(kProgram);
    if (original.empty()) GTEST_SKIP() << "no 32-bit program at " << Narrow(kProgram) << ": build the win32 tree";
    ASSERT_EQ(Machine(original), IMAGE_FILE_MACHINE_I386);
    const std::string package = FileBytes(kPackage);
    ASSERT_FALSE(package.empty()) << "no " << Narrow(kPackage);
    // Removing any earlier output keeps a stale file from passing the checks when the tool writes
    // nothing.
    DeleteFileW(kOut);

    // The arguments of the x64 packing in the build.
    const DWORD code = RunLine(std::wstring(L"perivox_pack_tool.exe \"") + kProgram + L"\" -pack -msi " + kPackage +
                           L" -out " + kOut + L" -prname \"Kestrova Scanner\" -filedsc \"Kestrova Scanner Setup\"" +
                           L" -ver 1.0.0.0");
    ASSERT_EQ(code, 0u);

    const std::string packed = FileBytes(kOut);
    EXPECT_EQ(Machine(packed), IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(PackageResource(kOut) == package) << "the package resource differs from " << Narrow(kPackage);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kOut, &ignored);
    ASSERT_NE(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(kOut, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &n));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &n));
    ASSERT_GE(n, 4u);
    wchar_t table[16];
    // The first translation's language and codepage, as eight hex digits, name the string table;
    // for example, 0x0409 and 0x04b0 give "040904b0".
    swprintf(table, 16, L"%04x%04x", translation[0], translation[1]);
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } values[] = {{L"FileDescription", L"Kestrova Scanner Setup"},
                  {L"ProductName", L"Kestrova Scanner"},
                  {L"FileVersion", L"1.0.0.0"},
                  {L"ProductVersion", L"1.0.0.0"}};
    for (const auto& v : values) {
        wchar_t* text = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), (std::wstring(L"\\StringFileInfo\\") + table + L"\\" + v.name).c_str(),
                                   reinterpret_cast<void**>(&text), &n))
            << Narrow(v.name);
        EXPECT_EQ(std::wstring(text), v.text) << Narrow(v.name);
    }

    // Packing must leave the input program byte for byte as it was read at the start.
    EXPECT_TRUE(FileBytes(kProgram) == original) << Narrow(kProgram) << " was changed";
}

}  // namespace
