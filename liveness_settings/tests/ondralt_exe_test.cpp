// What the program carries, read from the file of this tree's own width (the shipped 32-bit one
// in win32, the x64 twin in win64): its one import from the scanner library, its string table,
// icon group, dialog template, version block and manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "liveness_settings/resource.h"
#include "support/testing/version_block.h"

namespace ondralt {
namespace {

// Maps the program once for the whole suite and reads its headers and resources straight from the
// mapped image; every test goes through the shared static `module_`, so SetUpTestSuite must have
// succeeded first.
class OndraltExe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Mapped as an image without running or binding anything.
        module_ = LoadLibraryExW(L"Ondralt.exe", nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    static const BYTE* base() { return reinterpret_cast<const BYTE*>(module_); }
    // The NT headers sit at the offset stored in the DOS header's e_lfanew field.
    static const IMAGE_NT_HEADERS* nt() {
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(base() +
                                                         reinterpret_cast<const IMAGE_DOS_HEADER*>(base())->e_lfanew);
    }
    // Copies a resource's bytes out of the image; a resource that is not found gives an empty
    // vector, which the tests then catch by its size.
    static std::vector<BYTE> resource(LPCWSTR name, LPCWSTR type) {
        const HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
        return std::vector<BYTE>(data, data + SizeofResource(module_, found));
    }

    static HMODULE module_;
};
HMODULE OndraltExe::module_ = nullptr;

TEST_F(OndraltExe, ImportsOnlyOrdinal145OfTheScannerLibrary) {
    const IMAGE_DATA_DIRECTORY& dir = nt()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    int libraries = 0;
    // Import descriptors run until one with a zero Name; only those naming the scanner library are
    // counted, so a second descriptor for it would fail the final check.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base() + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base() + d->Name), "Brivane.dll") != 0) continue;
        ++libraries;
        // Thunks are as wide as the image's pointers: 4 bytes in the shipped program.
        std::vector<ULONG_PTR> thunks;
        // Collects the entries of the descriptor's lookup table up to its zero terminator.
        for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA*>(base() + d->OriginalFirstThunk); t->u1.Ordinal; ++t) {
            thunks.push_back(t->u1.Ordinal);
        }
        ASSERT_EQ(thunks.size(), 1u);
        // IMAGE_SNAP_BY_ORDINAL tests the top bit of the entry, and IMAGE_ORDINAL takes its low 16
        // bits.
        EXPECT_TRUE(IMAGE_SNAP_BY_ORDINAL(thunks[0])) << "imported by ordinal, not by name";
        EXPECT_EQ(IMAGE_ORDINAL(thunks[0]), 145u);
    }
    EXPECT_EQ(libraries, 1);
}

TEST_F(OndraltExe, StringTable) {
    const struct {
        UINT id;
        const wchar_t* text;
    } strings[] = {
        {IDS_APP_TITLE, L"Kestrova WBF Driver"},
        {IDS_PARAMS_APPLIED, L"The new parameters is applied."},
        {IDS_PARAMS_FAILED,
         L"Could not update the new parameters.\nCheck your permissions, you should run program as "
         L"administrator of this system."},
    };
    for (const auto& s : strings) {
        const wchar_t* text = nullptr;
        // With a buffer size of 0, LoadStringW stores a read-only pointer to the text inside the
        // resource and returns its length; that text has no terminating zero, so the wstring is
        // built from pointer and length, and a missing string gives an empty one.
        const int n = LoadStringW(module_, s.id, reinterpret_cast<LPWSTR>(&text), 0);
        EXPECT_EQ(std::wstring(text, n > 0 ? n : 0), s.text) << s.id;
    }
}

TEST_F(OndraltExe, IconGroup128Has32BitImagesOfTheEightSizes) {
#pragma pack(push, 2)
    // One 14-byte entry of the icon group directory; packing to 2 keeps the DWORD at offset 8 with
    // no padding, matching the resource layout.
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const std::vector<BYTE> group = resource(MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    // The 6-byte directory header holds reserved, type and entry count, the count being the WORD
    // at offset 4; the size check then proves no bytes follow the last entry.
    std::memcpy(&count, &group[4], 2);
    ASSERT_EQ(group.size(), 6u + count * sizeof(GroupEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry e;
        std::memcpy(&e, &group[6 + i * sizeof e], sizeof e);
        // A width byte of 0 stands for 256 pixels.
        sizes.push_back(e.width ? e.width : 256);
        EXPECT_EQ(e.bitCount, 32);
        // Each entry's byte count must match the size of the RT_ICON image it names by id.
        EXPECT_EQ(resource(MAKEINTRESOURCEW(e.id), RT_ICON).size(), e.bytes);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 96, 256}));
}

// DLGTEMPLATEEX: the dialog's frame and its controls, ids, styles and places.
TEST_F(OndraltExe, DialogTemplate101) {
    const std::vector<BYTE> t = resource(MAKEINTRESOURCEW(IDD_QRV_SETTINGS), RT_DIALOG);
    ASSERT_GT(t.size(), 26u);
    size_t at = 0;
    // Reads a little-endian WORD at `at` and advances; t.at on its last byte throws
    // std::out_of_range when the template is too short, instead of reading past the vector.
    auto word = [&] {
        WORD v;
        std::memcpy(&v, &t.at(at + 1) - 1, 2);
        at += 2;
        return v;
    };
    auto dword = [&] {
        DWORD v;
        std::memcpy(&v, &t.at(at + 3) - 3, 4);
        at += 4;
        return v;
    };
    // A 0xFFFF marker is followed by an ordinal, returned as "#n"; otherwise the marker was the
    // first character, so the reader steps back and collects characters up to the terminating
    // zero.
    auto text = [&] {  // sz_Or_Ord
        std::wstring s;
        if (word() == 0xFFFF) return L"#" + std::to_wstring(word());
        at -= 2;
        for (WORD c; (c = word()) != 0;) s += static_cast<wchar_t>(c);
        return s;
    };
    EXPECT_EQ(word(), 1);
    EXPECT_EQ(word(), 0xFFFF);
    dword();  // help id
    EXPECT_EQ(dword(), static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(dword(),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS));
    const WORD items = word();
    ASSERT_EQ(items, 7);
    // Skips x and y; the next two words are the width and height in dialog units.
    word(), word();
    EXPECT_EQ(word(), 304);
    EXPECT_EQ(word(), 128);
    EXPECT_EQ(text(), L"");  // no menu
    EXPECT_EQ(text(), L"");  // the dialog class
    EXPECT_EQ(text(), L"Kestrova WBF Driver");
    EXPECT_EQ(word(), 8);
    // After the point size come the weight WORD, then the italic and charset bytes read together
    // as one WORD.
    word(), word();
    EXPECT_EQ(text(), L"MS Shell Dlg");

    const DWORD base = WS_CHILD | WS_VISIBLE;
    // The class names are the predefined ordinals: 0x80 button (128), 0x81 edit (129), 0x82 static
    // (130) and 0x85 combo box (133).
    const struct {
        int id;
        const wchar_t* cls;
        DWORD style;
        short x, y, cx, cy;
        const wchar_t* text;
    } expected[] = {
        {IDOK, L"#128", base | WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON, 188, 104, 50, 14, L"OK"},
        {IDCANCEL, L"#128", base | WS_TABSTOP | BS_PUSHBUTTON, 244, 104, 50, 14, L"Cancel"},
        {IDC_HEADING, L"#130", base | WS_GROUP | SS_LEFT, 10, 10, 284, 19,
         L"Change QRV settings for Kestrova WBF Driver"},
        {-1, L"#130", base | WS_GROUP | SS_LEFT, 10, 44, 142, 12, L"&Fake finger detection method"},
        {IDC_QRV_MODE, L"#133", base | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 152, 44, 142, 30, L""},
        {-1, L"#130", base | WS_GROUP | SS_LEFT, 10, 64, 142, 12, L"&MQRV threshold"},
        {IDC_MQRV_THRESHOLD, L"#129", base | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 152, 64, 51, 14, L""},
    };
    for (const auto& e : expected) {
        // Each item starts on a DWORD boundary, so the offset is rounded up to a multiple of 4,
        // for example 42 to 44.
        at = (at + 3) & ~size_t{3};
        dword();  // help id
        EXPECT_EQ(dword(), 0u) << e.id;
        EXPECT_EQ(dword(), e.style) << e.id;
        EXPECT_EQ(static_cast<short>(word()), e.x) << e.id;
        EXPECT_EQ(static_cast<short>(word()), e.y) << e.id;
        EXPECT_EQ(static_cast<short>(word()), e.cx) << e.id;
        EXPECT_EQ(static_cast<short>(word()), e.cy) << e.id;
        // The id is a DWORD in the extended template, so a static's -1 is read as 0xFFFFFFFF and
        // cast back.
        EXPECT_EQ(static_cast<int>(dword()), e.id);
        EXPECT_EQ(text(), e.cls) << e.id;
        EXPECT_EQ(text(), e.text) << e.id;
        // The creation-data count is a byte length; skipping it leaves `at` at the right place for
        // the next item's alignment.
        at += word();  // creation data
    }
}

TEST_F(OndraltExe, VersionBlock) {
    const auto block = support::test::VersionBlock::OfModule(module_);
    ASSERT_FALSE(block.empty());
    const auto fixed = block.Fixed();
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000005u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000005u);
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {{L"ProductName", L"Kestrova WBF Driver"},
                   {L"FileDescription", L"Kestrova WBF Driver QRV Settings"},
                   {L"FileVersion", L"1.0.0.5"},
                   {L"ProductVersion", L"1.0.0.5"}};
    for (const auto& s : strings) {
        const auto value = block.String(support::test::kUsEnglish, s.name);
        ASSERT_TRUE(value) << s.value;
        EXPECT_STREQ(value->text.c_str(), s.value);
    }
}

// Callbacks have the system's calling convention, which a lambda does not in a 32-bit build.
BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(OndraltExe, OneManifestAskingForAdministratorCommonControls6AndDpiAwareness) {
    int manifests = 0;
    // The callback adds one per manifest name, so a second embedded manifest would make the count
    // 2.
    EnumResourceNamesW(module_, RT_MANIFEST, CountName, reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(manifests, 1);
    // The manifest with id 1 is searched as plain bytes, and each listed fragment has to appear
    // somewhere in it, in any order.
    const std::vector<BYTE> m = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    const std::string text(m.begin(), m.end());
    for (const char* part : {"level=\"requireAdministrator\" uiAccess=\"false\"",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", ">true</dpiAware>",
                             "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // Common controls of the program's own architecture, or the system would not start it.
#ifdef _WIN64
    EXPECT_NE(text.find("processorArchitecture=\"amd64\""), std::string::npos);
#else
    EXPECT_NE(text.find("processorArchitecture=\"x86\""), std::string::npos);
#endif
}

}  // namespace
}  // namespace ondralt
