// The extraction on the system's files under Wine: the file equals the embedded package and
// the installer opens it while the reader is held, writers and removers are kept out, a link
// planted at the name is removed as a link with its target untouched (the links are made on
// the host before the test), a failing write and a swapped file leave nothing behind, the
// unpack window's answers cancel. The log file and the reboot's real token steps.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "installer/package/log_file_win32.h"
#include "installer/core/msi_api_win32.h"
#include "installer/core/msi_exception.h"
#include "installer/package/package_extraction_win32.h"
#include "installer/package/reboot_win32.h"
#include "installer/look/unpack_progress.h"
#include "installer/core/tests/raised_code.h"

namespace perivox {
namespace {

// Gives the working directory with a trailing backslash, so names can be appended directly:
// "C:\work" becomes "C:\work\".
std::wstring Here() {
    wchar_t dir[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, dir);
    std::wstring d = dir;
    if (d.back() != L'\\') d += L'\\';
    return d;
}

std::string ReadAll(const std::wstring& path) {
    // Sharing read and write lets this open succeed even when another handle already has the file
    // open for writing, such as the installer's log.
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<none>";
    std::string all;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) all.append(buffer, got);
    CloseHandle(h);
    return all;
}

void WriteAll(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, so the file ends up holding exactly the given
    // bytes.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// The expected contents: a copy of the embedded resource of type "MSI" with this id, or an empty
// string when it is not found.
std::string Resource(WORD id) {
    CResourceBlock block;
    if (!block.Load(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), L"MSI")) return {};
    return std::string(reinterpret_cast<const char*>(block.m_pData), block.m_nSize);
}

// No file of the extraction's own is left in the folder after a failure.
std::vector<std::wstring> Leftovers(const std::wstring& folder, const std::wstring& name) {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    // The pattern matches every file whose name starts with the given name, so temporary files
    // named after the package are found too; an empty name lists the whole folder.
    const HANDLE find = FindFirstFileW((folder + name + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    do found.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

using test::RaisedCode;

// Installs the real MSI API for each test and gives each test an emptied package_files folder
// under the working directory.
class PackageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMsi(&msi_);
        folder_ = Here() + L"package_files\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
        // Files from an earlier run are deleted so that Leftovers sees only this test's files;
        // CreateDirectoryW failing on an existing folder does no harm.
        for (const std::wstring& name : Leftovers(folder_, L"")) DeleteFileW((folder_ + name).c_str());
    }
    // Clears the MSI pointer so that nothing keeps using msi_ after the fixture is gone.
    void TearDown() override { SetMsi(nullptr); }

    ExtractedPackage Extract(const std::wstring& name, HWND window = nullptr, PackageFiles* files = nullptr,
                             WORD id = 1027) {
        return ExtractPackageResource(GetModuleHandleW(nullptr), kPackageResourceType, id, folder_, name, window,
                                      files ? *files : SystemPackageFiles());
    }

    WindowsMsiApi msi_;
    std::wstring folder_;
};

TEST_F(PackageFilesTest, ResourceBlockFindsThePackageAndReportsAMissingOne) {
    CResourceBlock block;
    EXPECT_TRUE(block.Load(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1027), L"MSI"));
    EXPECT_GT(block.m_nSize, 0u);
    EXPECT_NE(block.m_hData, nullptr);
    // After a successful load, loading missing id 1099 returns false with the system's error and
    // also clears the data pointer and size.
    EXPECT_FALSE(block.Load(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1099), L"MSI"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(block.m_pData, nullptr);
    EXPECT_EQ(block.m_nSize, 0u);
}

TEST_F(PackageFilesTest, AMissingResourceRaisesTheSystemsCode) {
    // The code raised for a missing resource is the system's own ERROR_RESOURCE_NAME_NOT_FOUND,
    // passed on unchanged.
    EXPECT_EQ(RaisedCode([&] { Extract(L"Missing", nullptr, nullptr, 1099); }),
              static_cast<std::uint32_t>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(PackageFilesTest, TheWrittenFileEqualsThePackageAndTheInstallerOpensItWhileHeld) {
    const std::wstring path = folder_ + L"Perivox.msi";
    WriteAll(path, std::string(300000, 'x'));  // an older, longer file of the same name
    ExtractedPackage package = Extract(L"Perivox");
    EXPECT_EQ(package.Path(), path);
    // Unless the package is at least 300000 bytes long, an overwrite without truncation would
    // leave trailing 'x' bytes and fail this comparison.
    EXPECT_EQ(ReadAll(path), Resource(1027));

    // Writers and removers are kept out while the reader is held; the installer is not.
    const HANDLE writer =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    // The writer asks for every share mode, so the sharing violation comes from the held handle
    // refusing write access.
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Delete and rename are refused as well, because the held handle does not share delete access.
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), (folder_ + L"Moved.msi").c_str()));
    MSIHANDLE install = 0;
    // The installer only needs to read the package, so opening it succeeds (0) while the file is
    // held.
    EXPECT_EQ(MsiOpenPackageW(path.c_str(), &install), 0u);
    if (install) MsiCloseHandle(install);

    package.Release();
    // After Release the file can be deleted, which shows the held handle was what blocked the
    // delete earlier.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST_F(PackageFilesTest, AnEmptyResourceGivesAnEmptyFile) {
    // An empty resource (1030) still yields a created, held, zero-length file rather than an
    // error.
    ExtractedPackage package = Extract(L"Empty", nullptr, nullptr, 1030);
    EXPECT_TRUE(package.Held());
    EXPECT_TRUE(ReadAll(folder_ + L"Empty.msi").empty());
}

TEST_F(PackageFilesTest, ALinkPlantedAtTheNameIsRemovedAndItsTargetKept) {
    // Made on the host by the test's fixture: Planted.msi -> target.txt ("keep").
    const std::wstring links = Here() + L"package_links\\";
    // Reading through the link gives the target's "keep"; without the link the test stops here.
    ASSERT_EQ(ReadAll(links + L"Planted.msi"), "keep") << "the fixture's link is missing";
    // Extracts into the links folder rather than folder_, because the link lives there.
    ExtractedPackage package = ExtractPackageResource(GetModuleHandleW(nullptr), kPackageResourceType, 1027, links,
                                                      L"Planted", nullptr, SystemPackageFiles());
    // The target still reads "keep", so the link was removed rather than written through.
    EXPECT_EQ(ReadAll(links + L"target.txt"), "keep");
    EXPECT_EQ(ReadAll(links + L"Planted.msi"), Resource(1027));
    EXPECT_EQ(package.Path(), links + L"Planted.msi");
}

TEST_F(PackageFilesTest, TheLogFileIsMadeNewOverAPlantedLinkAndTheInstallerWritesIt) {
    const std::wstring links = Here() + L"package_links\\";
    const std::wstring log = links + L"Planted_7.log";
    ASSERT_EQ(ReadAll(log), "keep") << "the fixture's link is missing";
    HeldLogFile held;
    // Create returns 0 on success.
    ASSERT_EQ(held.Create(log), 0u);
    EXPECT_EQ(ReadAll(links + L"target.txt"), "keep");
    // The name now reads empty: a new file has replaced the planted link.
    EXPECT_EQ(ReadAll(log), "");
    EXPECT_FALSE(DeleteFileW(log.c_str()));  // the name stays the held file

    // The test checks that the installer can write its log through the name while HeldLogFile
    // still holds it.
    ASSERT_EQ(MsiEnableLogW(INSTALLLOGMODE_VERBOSE | INSTALLLOGMODE_PROPERTYDUMP, log.c_str(), 0), 0u);
    MSIHANDLE install = 0;
    const std::wstring package = Here() + L"test_packages\\simple.msi";
    EXPECT_EQ(MsiOpenPackageW(package.c_str(), &install), 0u);
    // Running CostInitialize makes the installer write entries to the log.
    EXPECT_EQ(MsiDoActionW(install, L"CostInitialize"), 0u);
    if (install) MsiCloseHandle(install);
    // Logging is turned off before the log is read and checked for content.
    MsiEnableLogW(0, nullptr, 0);
    EXPECT_FALSE(ReadAll(log).empty());
    EXPECT_EQ(ReadAll(links + L"target.txt"), "keep");
}

TEST_F(PackageFilesTest, MakeLogPathNamesTheProgramAndTheSecondInTheTemporaryFolder) {
    // The expected second is bracketed by readings before and after the call, because the call may
    // cross a second boundary.
    const unsigned long before = static_cast<unsigned long>(std::time(nullptr));
    const std::wstring path = MakeLogPath();
    const unsigned long after = static_cast<unsigned long>(std::time(nullptr));
    const std::wstring temp = GetTempFolder();
    EXPECT_EQ(temp.back(), L'\\');
    const std::wstring prefix = temp + L"package_files_tests_";
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
    ASSERT_EQ(path.substr(path.size() - 4), L".log");
    // For example, "C:\Temp\package_files_tests_1234567.log" minus the prefix and the four
    // characters of ".log" leaves "1234567".
    const unsigned long seconds = std::stoul(path.substr(prefix.size(), path.size() - 4 - prefix.size()));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

// The system's files with one write failing, or the file swapped before it is reopened.
class FaultyFiles : public WindowsPackageFiles {
public:
    std::uint32_t Write(File file, const std::uint8_t* data, std::uint32_t size) override {
        // Writes are counted from 1, so failAt = 2 fails the second chunk and failAt = 0 never
        // fails.
        if (++writes == failAt) return ERROR_DISK_FULL;
        return WindowsPackageFiles::Write(file, data, size);
    }
    std::uint32_t OpenForReading(const std::wstring& path, File* file) override {
        // With swap set, the file's contents are replaced just before the extraction reopens it
        // for reading.
        if (swap) WriteAll(path, "another package");
        return WindowsPackageFiles::OpenForReading(path, file);
    }
    int writes = 0, failAt = 0;
    bool swap = false;
};

TEST_F(PackageFilesTest, AFailedWriteRemovesThePartialFile) {
    FaultyFiles files;
    // Resource 1031 spans more than three chunks, so a second write always happens.
    files.failAt = 2;
    EXPECT_EQ(RaisedCode([&] { Extract(L"Partial", nullptr, &files, 1031); }),
              static_cast<std::uint32_t>(ERROR_DISK_FULL));
    // No file starting with "Partial" remains: neither the final name nor any temporary file.
    EXPECT_TRUE(Leftovers(folder_, L"Partial").empty());
}

TEST_F(PackageFilesTest, AFileSwappedBeforeTheReopenIsRefused) {
    FaultyFiles files;
    files.swap = true;
    // Contents that no longer match what was written make the extraction raise kErrorFileInvalid.
    EXPECT_EQ(RaisedCode([&] { Extract(L"Swapped", nullptr, &files); }), kErrorFileInvalid);
}

TEST_F(PackageFilesTest, AnOldFileHeldOpenElsewhereIsKeptAndNoPartialFileLeft) {
    const std::wstring path = folder_ + L"Busy.msi";
    WriteAll(path, "busy");
    // The other handle shares only reading, so the old file can be neither overwritten nor removed
    // while it is open.
    const HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Any nonzero code passes; the test does not fix which error is raised.
    EXPECT_NE(RaisedCode([&] { Extract(L"Busy"); }), 0u);
    CloseHandle(other);
    EXPECT_EQ(ReadAll(path), "busy");
    // Busy.msi is the only match and still holds its old contents, so no temporary file was left
    // beside it.
    EXPECT_EQ(Leftovers(folder_, L"Busy"), std::vector<std::wstring>{L"Busy.msi"});
}

// A window on a thread of its own that answers WM_UNPACK_PROGRESS as the unpack window does,
// cancelled from the `cancelAt`-th message on.
class AnsweringWindow {
public:
    explicit AnsweringWindow(int cancelAt) : cancelAt_(cancelAt) {
        // The window lives on its own thread with its own message loop, so it can answer while the
        // test thread is busy extracting.
        thread_ = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PackageFilesAnswer";
            // Later instances fail to register the same class name, and their windows are created
            // from the class already registered.
            RegisterClassW(&wc);
            // HWND_MESSAGE makes a message-only window that is never shown.
            window_ = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
            // Messages that arrive before this point find no object, which is why Proc checks
            // self.
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            threadId_ = GetCurrentThreadId();
            // Tells the constructor that window_ and threadId_ are set; the constructor waits at
            // most 5000 ms for this.
            SetEvent(ready_);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        WaitForSingleObject(ready_, 5000);
    }
    ~AnsweringWindow() {
        // WM_QUIT ends the GetMessageW loop, and the thread then destroys its own window before
        // join returns.
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
    }
    HWND window() const { return window_; }
    std::vector<int> seen;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<AnsweringWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (m == WM_UNPACK_PROGRESS && self) {
            self->seen.push_back(static_cast<int>(wp));
            // A nonzero answer continues. With cancelAt = 2, the first message answers 1 < 2
            // (continue) and the second answers 2 < 2 (cancel); cancelAt = 0 never cancels.
            return static_cast<int>(self->seen.size()) < self->cancelAt_ || self->cancelAt_ == 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    int cancelAt_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    // An auto-reset event made during member initialization, before the constructor body starts
    // the thread.
    HANDLE ready_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread thread_;
};

TEST_F(PackageFilesTest, TheUnpackWindowSeesEachChunkAndItsAnswerCancels) {
    const std::size_t size = Resource(1031).size();
    ASSERT_GT(size, 3u * 65536);
    // Rounds up to whole 64 KiB chunks: a size of 200000 gives (200000 + 65535) / 65536 = 4.
    const std::size_t chunks = (size + 65535) / 65536;
    {
        AnsweringWindow window(0);
        ExtractedPackage package = Extract(L"Shown", window.window(), nullptr, 1031);
        ASSERT_EQ(window.seen.size(), chunks);
        EXPECT_EQ(window.seen.back(), 100);
        // The first percentage is truncated: for size 200000, 65536 / 200000 * 100 = 32.768 gives
        // 32.
        EXPECT_EQ(window.seen.front(), static_cast<int>(65536.0 / size * 100.0));
    }
    for (int cancelAt : {1, 2, static_cast<int>(chunks)}) {
        AnsweringWindow window(cancelAt);
        // 1602 is the installer's user-exit code, raised whichever chunk's answer cancels,
        // including the last one.
        EXPECT_EQ(RaisedCode([&] { Extract(L"Cancelled", window.window(), nullptr, 1031); }), 1602u);
        // No progress messages follow a cancel, so the window sees exactly cancelAt of them.
        EXPECT_EQ(window.seen.size(), static_cast<std::size_t>(cancelAt));
        EXPECT_TRUE(Leftovers(folder_, L"Cancelled").empty());
    }
}

// The real token steps with the restart request answered here.
class NoRestart : public WindowsTokenApi {
public:
    bool RequestRestart(std::uint32_t f, std::uint32_t r) override {
        // Records the flags and reason instead of restarting, and reports success.
        flags = f;
        reason = r;
        return true;
    }
    std::uint32_t flags = 0, reason = 0;
};

TEST(RebootTokenSteps, EnableTheShutdownPrivilegeOfTheRealToken) {
    NoRestart api;
    // RebootSystem runs the real token steps before reaching the recorded restart request.
    EXPECT_TRUE(RebootSystem(api));
    EXPECT_EQ(api.flags, static_cast<std::uint32_t>(EWX_REBOOT));
    EXPECT_EQ(api.reason, 0x80040000u);
}

}  // namespace
}  // namespace perivox
