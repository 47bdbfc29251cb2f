// The extraction's chunks, percentages, cancel and failures on files in memory, with the
// checks that keep a swapped file out; the log name; the reboot's calls through a fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "installer/package/log_file.h"
#include "installer/core/msi_exception.h"
#include "installer/package/package_extraction.h"
#include "installer/package/reboot.h"
#include "installer/core/tests/raised_code.h"

namespace perivox {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is i * 7 plus the number of its 64 KiB block, so each 65536-byte chunk differs from
// the one before it. A chunk written at the wrong place therefore changes the content.
Bytes Pattern(std::uint32_t size) {
    Bytes b(size);
    for (std::uint32_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 65536);
    return b;
}

// Files in memory; a handle is an index into `open`, each handle knowing its file's name.
class MemoryFiles : public PackageFiles {
public:
    // CreateBeside writes under a fresh name: the path plus ".part" plus the handle count. The
    // package's own name is reached only through MoveInto. When createError is set, no handle is
    // made.
    std::uint32_t CreateBeside(const std::wstring& path, File* file) override {
        if (createError) return createError;
        const std::wstring name = path + L".part" + std::to_wstring(open.size());
        disk[name];
        return openFile(name, true, file);
    }
    // Every attempted write has its size recorded, including the failing one. The failWriteAt-th
    // write (1-based) stores nothing and returns 112.
    std::uint32_t Write(File file, const std::uint8_t* data, std::uint32_t size) override {
        writes.push_back(size);
        if (failWriteAt && writes.size() == failWriteAt) return 112;  // ERROR_DISK_FULL
        // openFile hands out the vector size after a push, so handles start at 1 and file - 1 is
        // the index.
        Bytes& b = disk[open[file - 1].path];
        b.insert(b.end(), data, data + size);
        return 0;
    }
    // When moveError is set, nothing changes. Otherwise the bytes replace whatever the target name
    // held, the part name is removed, and the handle follows the new name, so a later Discard
    // removes the package name.
    std::uint32_t MoveInto(File file, const std::wstring& path) override {
        if (moveError) return moveError;
        Handle& h = open[file - 1];
        disk[path] = disk[h.path];
        disk.erase(h.path);
        h.path = path;
        return 0;
    }
    void Discard(File file) override {
        disk.erase(open[file - 1].path);
        Close(file);
    }
    // A name that is not on the disk returns 2 without opening a handle.
    std::uint32_t OpenForReading(const std::wstring& path, File* file) override {
        if (swapTo) disk[path] = *swapTo;  // another process replaced the file meanwhile
        if (!disk.count(path)) return 2;
        return openFile(path, false, file);
    }
    // Read copies at most `size` bytes from the handle's offset and advances it, so at the end of
    // the file it reports 0 bytes read.
    std::uint32_t Read(File file, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read) override {
        Handle& h = open[file - 1];
        const Bytes& b = disk[h.path];
        const std::size_t n = std::min<std::size_t>(size, b.size() - h.offset);
        std::copy(b.begin() + h.offset, b.begin() + h.offset + n, buffer);
        h.offset += n;
        *read = static_cast<std::uint32_t>(n);
        return 0;
    }
    void Close(File file) override { open[file - 1].closed = true; }

    int openCount() const {
        int n = 0;
        for (const Handle& h : open) n += !h.closed;
        return n;
    }
    bool lastOpenIsReader() const { return !open.empty() && !open.back().closed && !open.back().writer; }
    // Only the package's name is left on the disk (no partial file of its own name).
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> n;
        for (const auto& [name, bytes] : disk) n.push_back(name);
        return n;
    }

    // std::map keeps the names sorted, so names() always lists them in the same order.
    std::map<std::wstring, Bytes> disk;
    std::vector<std::uint32_t> writes;
    std::size_t failWriteAt = 0;
    std::uint32_t createError = 0, moveError = 0;
    const Bytes* swapTo = nullptr;

private:
    struct Handle {
        std::wstring path;
        bool writer;
        std::size_t offset = 0;
        bool closed = false;
    };
    std::uint32_t openFile(const std::wstring& path, bool writer, File* file) {
        open.push_back({path, writer});
        *file = open.size();
        return 0;
    }
    // Closed handles keep their slots, so every handle number given out stays a valid index.
    std::vector<Handle> open;
};

// Records the percentages; answers false from the `cancelAt`-th report on (1-based).
class Recorder : public UnpackProgress {
public:
    // With cancelAt 0 the recorder never cancels. With cancelAt 2, the first report is answered
    // true and the second false.
    explicit Recorder(std::size_t cancelAt = 0) : cancelAt_(cancelAt) {}
    bool Report(int percent) override {
        seen.push_back(percent);
        return cancelAt_ == 0 || seen.size() < cancelAt_;
    }
    std::vector<int> seen;

private:
    std::size_t cancelAt_;
};

const std::wstring kPath = L"C:\\users\\me\\Temp\\Perivox.msi";

using test::RaisedCode;

// Each case gives a resource size, the chunk sizes expected in writes, and the percentages
// expected in reports.
struct ChunkCase {
    std::uint32_t size;
    std::vector<std::uint32_t> writes;
    std::vector<int> percents;
};

class ExtractionChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ExtractionChunks, WritesTheResourceInChunksWithTheirPercentages) {
    const ChunkCase& c = GetParam();
    const Bytes data = Pattern(c.size);
    MemoryFiles files;
    Recorder progress;
    // WritePackageFile writes the chunks to a part file, moves it onto kPath, and reopens it for
    // reading to compare the content.
    ExtractedPackage package = WritePackageFile(files, kPath, data.data(), c.size, &progress);
    EXPECT_EQ(package.Path(), kPath);
    EXPECT_THAT(files.writes, ::testing::ElementsAreArray(c.writes));
    EXPECT_THAT(progress.seen, ::testing::ElementsAreArray(c.percents));
    EXPECT_THAT(files.names(), ::testing::ElementsAre(kPath));
    EXPECT_EQ(files.disk[kPath], data);
    // Only the reader is left open, held until the installer has the package.
    EXPECT_TRUE(package.Held());
    EXPECT_EQ(files.openCount(), 1);
    EXPECT_TRUE(files.lastOpenIsReader());
    package.Release();
    EXPECT_EQ(files.openCount(), 0);
}

// Chunks are 65536 bytes, and each report is the bytes written times 100 divided by the size,
// rounded down. With 196613 bytes, the reports run 6553600 / 196613 = 33, then 66, then 99, then
// 100. A size of 0 writes nothing and reports nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, ExtractionChunks,
                         ::testing::Values(ChunkCase{0, {}, {}}, ChunkCase{1, {1}, {100}},
                                           ChunkCase{65535, {65535}, {100}}, ChunkCase{65536, {65536}, {100}},
                                           ChunkCase{65537, {65536, 1}, {99, 100}},
                                           ChunkCase{3 * 65536 + 5, {65536, 65536, 65536, 5}, {33, 66, 99, 100}}));

TEST(Extraction, ASilentRunWritesEverythingWithoutReports) {
    const Bytes data = Pattern(5 * 65536);
    MemoryFiles files;
    // With no progress object there are no reports, but the data is still written in five
    // 65536-byte chunks.
    ExtractedPackage package = WritePackageFile(files, kPath, data.data(), 5 * 65536, nullptr);
    EXPECT_EQ(files.writes.size(), 5u);
    EXPECT_EQ(files.disk[kPath], data);
}

TEST(Extraction, AnOldFileAtTheNameIsReplacedNotAppendedTo) {
    const Bytes data = Pattern(1000);
    MemoryFiles files;
    // The old 300000-byte file is replaced whole by the 1000 new bytes.
    files.disk[kPath] = Pattern(300000);
    WritePackageFile(files, kPath, data.data(), 1000, nullptr);
    EXPECT_EQ(files.disk[kPath], data);
}

TEST(Extraction, CancelAtAnyReportRemovesTheFileAndStopsWriting) {
    const std::uint32_t size = 4 * 65536;
    const Bytes data = Pattern(size);
    // Each report follows its write, so a cancel at report n leaves exactly n writes. Code 1602 is
    // raised, the part file is removed, and every handle is closed.
    for (std::size_t cancelAt : {1u, 2u, 4u}) {
        MemoryFiles files;
        Recorder progress(cancelAt);
        EXPECT_EQ(RaisedCode([&] { WritePackageFile(files, kPath, data.data(), size, &progress); }), 1602u) << cancelAt;
        EXPECT_EQ(files.writes.size(), cancelAt);
        EXPECT_EQ(progress.seen.size(), cancelAt);
        EXPECT_TRUE(files.disk.empty());
        EXPECT_EQ(files.openCount(), 0);
    }
}

TEST(Extraction, AFailedWriteRemovesThePartialFileAndReportsTheSystemCode) {
    const std::uint32_t size = 4 * 65536;
    const Bytes data = Pattern(size);
    MemoryFiles files;
    // Writes 1 and 2 succeed and report 65536 * 100 / 262144 = 25 and then 50. Write 3 fails, so
    // there is no third report, 112 is raised, and the part file is removed.
    files.failWriteAt = 3;
    Recorder progress;
    EXPECT_EQ(RaisedCode([&] { WritePackageFile(files, kPath, data.data(), size, &progress); }), 112u);
    EXPECT_THAT(progress.seen, ::testing::ElementsAre(25, 50));
    EXPECT_TRUE(files.disk.empty());
    EXPECT_EQ(files.openCount(), 0);
}

TEST(Extraction, AFileThatCannotBeMadeIsReportedAndNothingIsWritten) {
    const Bytes data = Pattern(10);
    MemoryFiles files;
    files.createError = 5;  // ERROR_ACCESS_DENIED
    // When the part file cannot be created, its code 5 is raised before any write.
    EXPECT_EQ(RaisedCode([&] { WritePackageFile(files, kPath, data.data(), 10, nullptr); }), 5u);
    EXPECT_TRUE(files.writes.empty());
}

TEST(Extraction, ANameThatCannotBeTakenOverLeavesTheOldFileAndNoPartialOne) {
    const Bytes data = Pattern(10);
    MemoryFiles files;
    files.disk[kPath] = Pattern(3);
    files.moveError = 32;  // ERROR_SHARING_VIOLATION: the old package is open elsewhere
    // Code 32 is raised, and the part file is discarded while the old 3-byte file stays in place
    // under its name.
    EXPECT_EQ(RaisedCode([&] { WritePackageFile(files, kPath, data.data(), 10, nullptr); }), 32u);
    EXPECT_THAT(files.names(), ::testing::ElementsAre(kPath));
    EXPECT_EQ(files.disk[kPath], Pattern(3));
    EXPECT_EQ(files.openCount(), 0);
}

TEST(Extraction, AFileSwappedBeforeTheReopenIsRefused) {
    const Bytes data = Pattern(70000);
    const Bytes other = [&] {
        Bytes b = data;
        b[69999] ^= 1;
        return b;
    }();
    const Bytes shorter(data.begin(), data.end() - 1);
    const Bytes longer = [&] {
        Bytes b = data;
        b.push_back(0);
        return b;
    }();
    // The swapped files are flipped in the last byte, one byte shorter, and one byte longer. Each
    // raises kErrorFileInvalid with every handle closed. The flipped byte lies in the second
    // chunk, so the comparison has to cover the whole content.
    for (const Bytes* swapped : {&other, &shorter, &longer}) {
        MemoryFiles files;
        files.swapTo = swapped;
        EXPECT_EQ(RaisedCode([&] { WritePackageFile(files, kPath, data.data(), 70000, nullptr); }), kErrorFileInvalid);
        EXPECT_EQ(files.openCount(), 0);
    }
}

TEST(Extraction, ProgramNamesAndPackagePath) {
    // ProgramBaseName drops the directory and only the last extension, so "setup.v2.exe" gives
    // "setup.v2". A name with neither a directory nor an extension is kept as it is.
    EXPECT_EQ(ProgramBaseName(L"C:\\Program Files\\Kestrova\\Perivox.exe"), L"Perivox");
    EXPECT_EQ(ProgramBaseName(L"D:\\copies\\setup.v2.exe"), L"setup.v2");
    EXPECT_EQ(ProgramBaseName(L"Perivox"), L"Perivox");
    // PackagePath joins the directory, which already ends in a backslash, with the name and
    // ".msi".
    EXPECT_EQ(PackagePath(L"C:\\Temp\\", L"setup"), L"C:\\Temp\\setup.msi");
}

TEST(LogFile, NamedAfterTheProgramAndTheSecondsLow32Bits) {
    EXPECT_EQ(LogPath(L"C:\\Temp\\", L"Perivox", 1700000000u), L"C:\\Temp\\Perivox_1700000000.log");
    // Only the low 32 bits of the seconds are used, so 2^32 + 5 gives "_5". The same second always
    // gives the same name, and seconds one apart give different names.
    EXPECT_EQ(LogPath(L"C:\\Temp\\", L"Perivox", (std::uint64_t{1} << 32) + 5), L"C:\\Temp\\Perivox_5.log");
    EXPECT_EQ(LogPath(L"C:\\Temp\\", L"Perivox", 1700000000u), LogPath(L"C:\\Temp\\", L"Perivox", 1700000000u));
    EXPECT_NE(LogPath(L"C:\\Temp\\", L"Perivox", 1700000000u), LogPath(L"C:\\Temp\\", L"Perivox", 1700000001u));
}

// The token and restart calls in order, with their arguments; each step can fail.
class FakeReboot : public RebootApi {
public:
    bool OpenProcessToken(Token* token) override {
        calls.push_back("open");
        // A failed step records its error code and returns false; on success the token is always
        // 77.
        if (failOpen) return setError(5), false;
        *token = 77;
        return true;
    }
    bool LookupShutdownPrivilege(std::uint64_t* luid) override {
        calls.push_back("lookup");
        if (failLookup) return setError(1313), false;
        *luid = 19;
        return true;
    }
    bool EnablePrivilege(Token token, std::uint64_t luid) override {
        calls.push_back("enable " + std::to_string(token) + " " + std::to_string(luid));
        if (failEnable) return setError(6), false;
        // Enabling can succeed and still leave kErrorNotAllAssigned as the last error, so the
        // caller has to check the last error after a true return.
        setError(notAssigned ? kErrorNotAllAssigned : 0);
        return true;
    }
    void CloseToken(Token token) override {
        calls.push_back("close " + std::to_string(token));
        // The close resets the error to 0. For the refusal cases to end with their code,
        // RebootSystem must put back the error it saw before closing the token.
        error = 0;  // a close may change the last error
    }
    bool RequestRestart(std::uint32_t flags, std::uint32_t reason) override {
        char text[40];
        // The call is recorded with the flags in decimal and the reason as eight hex digits.
        std::snprintf(text, sizeof text, "restart %u 0x%08X", flags, reason);
        calls.push_back(text);
        if (refuse) return setError(1190), false;
        return true;
    }
    std::uint32_t LastError() override { return error; }
    void SetLastError(std::uint32_t code) override { error = code; }

    bool failOpen = false, failLookup = false, failEnable = false, notAssigned = false, refuse = false;
    std::vector<std::string> calls;
    std::uint32_t error = 0;

private:
    void setError(std::uint32_t code) { error = code; }
};

TEST(Reboot, EnablesTheShutdownPrivilegeClosesTheTokenAndAsksForARestart) {
    FakeReboot api;
    EXPECT_TRUE(RebootSystem(api));
    // The token is closed before the restart is requested, and the restart asks with flags 2 and
    // reason 0x80040000.
    EXPECT_THAT(api.calls,
                ::testing::ElementsAre("open", "lookup", "enable 77 19", "close 77", "restart 2 0x80040000"));
}

TEST(Reboot, EachRefusalEndsWithFalseTheTokenClosedAndItsErrorKept) {
    struct Case {
        void (*set)(FakeReboot&);
        std::uint32_t error;
        std::vector<std::string> calls;
    };
    // When opening fails there is no token to close. Every later failure closes token 77. A
    // privilege that is not assigned counts as a failure with 1300. A refused restart comes after
    // the close, and each case keeps its own error.
    const Case cases[] = {
        {[](FakeReboot& a) { a.failOpen = true; }, 5, {"open"}},
        {[](FakeReboot& a) { a.failLookup = true; }, 1313, {"open", "lookup", "close 77"}},
        {[](FakeReboot& a) { a.failEnable = true; }, 6, {"open", "lookup", "enable 77 19", "close 77"}},
        {[](FakeReboot& a) { a.notAssigned = true; }, 1300, {"open", "lookup", "enable 77 19", "close 77"}},
        {[](FakeReboot& a) { a.refuse = true; },
         1190,
         {"open", "lookup", "enable 77 19", "close 77", "restart 2 0x80040000"}},
    };
    for (const Case& c : cases) {
        FakeReboot api;
        c.set(api);
        EXPECT_FALSE(RebootSystem(api));
        EXPECT_EQ(api.error, c.error);
        EXPECT_EQ(api.calls, c.calls);
    }
}

}  // namespace
}  // namespace perivox
