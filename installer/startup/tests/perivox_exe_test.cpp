// What the program carries, read from the file of the test's own tree (the shipped 32-bit one
// in win32, its x64 twin in win64): its manifest and string table, and its run on a command
// line.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "installer/look/look_resource_ids.h"
#include "installer/package/package_resource_ids.h"
#include "installer/pages/pages_resource_ids.h"
#include "installer/resource.h"
#include "installer/startup/startup_resource_ids.h"
#include "platform/app_framework/testing/dialog_driver.h"

namespace perivox {
namespace {

class PerivoxExe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadLibraryExW(L"Perivox.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }
    static std::string Resource(LPCWSTR name, LPCWSTR type) {
        const HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        const char* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return std::string(data, SizeofResource(module_, found));
    }
    static std::wstring String(UINT id) {
        const wchar_t* text = nullptr;
        const int n = LoadStringW(module_, id, reinterpret_cast<LPWSTR>(&text), 0);
        return n > 0 ? std::wstring(text, n) : std::wstring();
    }
    static HMODULE module_;
};
HMODULE PerivoxExe::module_ = nullptr;

TEST_F(PerivoxExe, Manifest) {
    const std::string m = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(m.empty());
    EXPECT_NE(m.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(m.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(m.find(">true</dpiAware>"), std::string::npos);
    // Common controls of the program's own architecture, or the system would not start it.
#ifdef _WIN64
    EXPECT_NE(m.find("processorArchitecture=\"amd64\""), std::string::npos);
#else
    EXPECT_NE(m.find("processorArchitecture=\"x86\""), std::string::npos);
#endif
    for (const char* os : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(m.find(os), std::string::npos) << os;
}

// The program's script includes each folder's: a script left out would leave a program without
// its pages, which only a run through them would show.
TEST_F(PerivoxExe, CarriesTheResourcesOfEveryFolder) {
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(IDR_BACKGROUND_PNG), L"PNG").empty()) << "look";
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(IDI_PROGRAM), RT_GROUP_ICON).empty()) << "look";
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(IDD_LICENSE_AGREEMENT), RT_DIALOG).empty()) << "pages";
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(IDI_RESULT_SUCCEEDED), RT_GROUP_ICON).empty()) << "package";
    EXPECT_FALSE(String(IDS_REBOOT_QUESTION).empty()) << "start-up";
}

TEST_F(PerivoxExe, TitleFormatAndNoApplicationTitle) {
    EXPECT_EQ(String(IDS_SETUP_TITLE), L"%s Setup");
    EXPECT_EQ(String(0xE000), L"");  // the framework names the program after its file
}

TEST(PerivoxRun, EndsAtOnceWithoutAMessageLoop) {
    // The bare program carries no package: both runs end on the missing "MSI" resource (the
    // error box of the interactive run cannot show without a display); an incomplete "-pack"
    // ends with 87.
    const struct {
        const wchar_t* line;
        DWORD code;
    } runs[] = {{L"Perivox.exe", ERROR_RESOURCE_TYPE_NOT_FOUND},
                {L"Perivox.exe -silentinstall", ERROR_RESOURCE_TYPE_NOT_FOUND},
                {L"Perivox.exe -pack -msi:x.msi", ERROR_INVALID_PARAMETER}};
    for (const auto& [line, expected] : runs) {
        SCOPED_TRACE(std::string(line, line + wcslen(line)));
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        std::wstring command = line;
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, appfw::test::Patient(20000)), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, expected);  // the code that ended the run, not the framework's default
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

}  // namespace
}  // namespace perivox
