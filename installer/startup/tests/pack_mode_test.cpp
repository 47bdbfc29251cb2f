// Pack mode against files, resources and version blocks in memory: the packed copy, its texts
// and numbers, the rooms, the refusals and what a failure leaves behind.
#include "installer/startup/pack_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "installer/core/startup_options.h"
#include "installer/startup/tests/shipped_version.h"
#include "installer/startup/version_info.h"

namespace perivox {
namespace {

std::u16string U16(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }

// A program as pack mode sees it: its bytes stand for everything but the two resources.
struct Program {
    // Stands in for every byte of the program except its two resources; CopyOver and
    // MoveFileReplacing carry it along, so a test can tell which file an output was copied from.
    std::string body;
    // Version blocks keyed by language; VersionInfoSize and VersionInfo read the lowest key's
    // block, and VersionLanguages lists every key in ascending order.
    std::map<std::uint16_t, std::vector<std::uint8_t>> version;  // per language
    // Set only by QueuePackage; empty means no package was queued into this program.
    std::optional<std::uint32_t> packageSize;
    // Holds at most the first 64 bytes of the queued package.
    std::string packageStart;  // its first bytes
};

// Files are entries of programs, keyed by path. BeginUpdate copies a program into updates, the
// Queue calls change that copy, and EndUpdate writes it back or drops it. Each call that checks
// failing first can be made to fail with a chosen code.
class FakePackApi : public PackApi {
public:
    std::wstring module = L"C:\\setup\\Perivox.exe";
    // When set, ModuleFileName returns this count instead of the number of characters it copied,
    // so the path can be reported as cut at the buffer.
    std::optional<std::uint32_t> moduleLength;  // what the call answers instead of the length
    // CreateTempFileBeside succeeds only for a path whose folder is listed here.
    std::set<std::wstring> folders = {L"C:\\setup", L"C:\\out"};
    std::map<std::wstring, Program> programs;
    // Package bytes by path, as OpenExclusive and Read find them.
    std::map<std::wstring, std::string> packages;
    // A size FileSize reports for a path with no bytes; Read then fills with 'P', so sizes up to
    // 2^32 need no real buffer.
    std::map<std::wstring, std::uint64_t> reportedSizes;  // a package's size without its bytes
    // Each listed call fails every time it is called, until the entry is removed.
    std::map<std::string, std::uint32_t> failing;         // call name -> its error
    // Several calls set this even on success: RemoveFile to 5, EndUpdate and Close to 6. A code
    // read after cleanup therefore shows whether the caller kept the first failure's code.
    std::uint32_t error = 0;
    // Never reset, so each temporary name is new: pvx1.tmp, pvx2.tmp and so on.
    int tempCount = 0;
    // Set only when EndUpdate is asked to discard.
    bool discarded = false;

    struct Update {
        std::wstring path;
        Program pending;
    };
    // Each open update holds the target path and the copy of the program that it changes.
    std::map<Handle, Update> updates;
    // Files opened by OpenExclusive; Close removes them, so an empty map means no file is left
    // open.
    std::map<Handle, std::wstring> open;
    // One counter serves both kinds of handle, starting at 100 so that 0 stays the failure value.
    Handle next = 100;

    // On a match, stores the chosen code as the last error and returns true. The entry stays in
    // the map, so the call fails again later.
    bool Fails(const char* call) {
        const auto f = failing.find(call);
        if (f == failing.end()) return false;
        error = f->second;
        return true;
    }
    // Returns the text before the last backslash, or "." when there is none; "C:\\out\\Setup.exe"
    // gives "C:\\out".
    static std::wstring Folder(const std::wstring& path) {
        const std::size_t slash = path.rfind(L'\\');
        return slash == std::wstring::npos ? L"." : path.substr(0, slash);
    }

    std::uint32_t ModuleFileName(wchar_t* buffer, std::uint32_t size) override {
        if (Fails("ModuleFileName")) return 0;
        // Copies at most size-1 characters so the terminating zero always fits.
        const std::size_t n = std::min<std::size_t>(module.size(), size - 1);
        std::wmemcpy(buffer, module.c_str(), n);
        buffer[n] = 0;
        return moduleLength ? *moduleLength : static_cast<std::uint32_t>(n);
    }
    bool CreateTempFileBeside(const std::wstring& path, std::wstring* temp) override {
        if (Fails("CreateTempFileBeside")) return false;
        // A missing folder fails with code 3 before any temporary file exists.
        if (!folders.count(Folder(path))) return error = 3, false;
        *temp = Folder(path) + L"\\pvx" + std::to_wstring(++tempCount) + L".tmp";
        // The new temporary file starts empty, with no body, resources or package.
        programs[*temp] = Program{};
        return true;
    }
    bool CopyOver(const std::wstring& from, const std::wstring& to) override {
        if (Fails("CopyOver")) return false;
        // A source that does not exist fails with code 2, and the target is left unchanged.
        if (!programs.count(from)) return error = 2, false;
        programs[to] = programs[from];
        return true;
    }
    bool MoveFileReplacing(const std::wstring& from, const std::wstring& to) override {
        if (Fails("MoveFileReplacing")) return false;
        // The target takes whatever is at from, and from is removed.
        programs[to] = programs[from];
        programs.erase(from);
        return true;
    }
    bool RemoveFile(const std::wstring& path) override {
        error = 5;  // cleaning up must not change the code the caller shows
        // Returns whether a file was there to remove.
        return programs.erase(path) > 0;
    }
    Handle BeginUpdate(const std::wstring& path) override {
        if (Fails("BeginUpdate")) return 0;
        // The pending copy starts as the whole target, so a resource that is not queued keeps the
        // target's value; at() throws for an unknown path.
        updates[next] = Update{path, programs.at(path)};
        return next++;
    }
    bool QueuePackage(Handle update, const void* data, std::uint32_t size) override {
        if (Fails("QueuePackage")) return false;
        Program& p = updates.at(update).pending;
        p.packageSize = size;
        // The 17-byte "the other package" is stored whole; a longer package keeps only its first
        // 64 bytes.
        p.packageStart.assign(static_cast<const char*>(data), std::min<std::uint32_t>(size, 64));
        return true;
    }
    bool QueueVersion(Handle update, std::uint16_t language, const void* data, std::uint32_t size) override {
        if (Fails("QueueVersion")) return false;
        const auto* b = static_cast<const std::uint8_t*>(data);
        // Replaces that language's block and leaves other languages as they were.
        updates.at(update).pending.version[language].assign(b, b + size);
        return true;
    }
    bool EndUpdate(Handle update, bool discard) override {
        // The update is copied, then erased before either outcome, so no handle stays open after
        // any EndUpdate, even a failed one.
        Update u = updates.at(update);
        updates.erase(update);
        error = 6;
        // A discard writes nothing back, so the file on disk keeps what it had before BeginUpdate.
        if (discard) return discarded = true;
        // Checked after the handle is gone, so a failed commit also leaves updates empty.
        if (Fails("EndUpdate")) return false;
        programs[u.path] = u.pending;
        return true;
    }
    Handle OpenExclusive(const std::wstring& path) override {
        if (Fails("OpenExclusive")) return 0;
        // A path needs bytes or a reported size; otherwise the call fails with code 2.
        if (!packages.count(path) && !reportedSizes.count(path)) return error = 2, 0;
        open[next] = path;
        return next++;
    }
    bool FileSize(Handle file, std::uint32_t* low, std::uint32_t* high) override {
        if (Fails("FileSize")) return false;
        const std::wstring& path = open.at(file);
        // A reported size wins over real bytes. It is split into 32-bit halves, so 2^32 gives a
        // low half of 0 and a high half of 1.
        const std::uint64_t size = reportedSizes.count(path) ? reportedSizes[path] : packages[path].size();
        *low = static_cast<std::uint32_t>(size);
        *high = static_cast<std::uint32_t>(size >> 32);
        error = 0;
        return true;
    }
    // When set, Read reports this count as read, whatever was asked; 3 is shorter than any package
    // here.
    std::optional<std::uint32_t> shortRead;
    bool Read(Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) override {
        if (Fails("Read")) return false;
        const std::wstring& path = open.at(file);
        // Real bytes are copied up to the smaller of the request and the file; a size-only package
        // gets at most 64 'P' bytes.
        if (packages.count(path))
            std::memcpy(buffer, packages[path].data(), std::min<std::size_t>(size, packages[path].size()));
        else
            std::memset(buffer, 'P', std::min<std::uint32_t>(size, 64));
        *read = shortRead ? *shortRead : size;
        error = 0;
        return true;
    }
    void Close(Handle file) override {
        open.erase(file);
        error = 6;
    }
    // The system's buffer is larger than the block, its tail its own.
    std::uint32_t VersionInfoSize(const std::wstring& path) override {
        if (Fails("VersionInfoSize")) return 0;
        const Program& p = programs.at(path);
        if (p.version.empty()) return error = 1813, 0;
        // Twice the first block's size plus 4: a block of 1000 bytes asks for a buffer of 2004.
        return static_cast<std::uint32_t>(p.version.begin()->second.size() * 2 + 4);
    }
    bool VersionInfo(const std::wstring& path, std::uint32_t size, void* block) override {
        if (Fails("VersionInfo")) return false;
        const std::vector<std::uint8_t>& v = programs.at(path).version.begin()->second;
        // Filler bytes fill the buffer's tail, so a caller that wrote back the whole buffer
        // instead of the block would show a size mismatch.
        std::memset(block, 0xEE, size);
        std::memcpy(block, v.data(), std::min<std::size_t>(size, v.size()));
        return true;
    }
    bool QueryValue(const void* block, const std::wstring& path, void** value, std::uint32_t* length) override {
        const auto* b = static_cast<const std::uint8_t*>(block);
        // The block's first two bytes, little-endian, are its total length, and the search stays
        // within it rather than within the buffer.
        const std::uint16_t size = static_cast<std::uint16_t>(b[0] | b[1] << 8);
        const std::optional<VersionValue> found = FindVersionValue(b, size, U16(path));
        if (!found) return false;
        *value = const_cast<std::uint8_t*>(b) + found->offset;
        *length = found->length;
        return true;
    }
    std::vector<std::uint16_t> VersionLanguages(const std::wstring& path) override {
        std::vector<std::uint16_t> languages;
        for (const auto& [lang, block] : programs.at(path).version) languages.push_back(lang);
        return languages;
    }
    std::uint32_t LastError() override { return error; }
    void SetLastError(std::uint32_t code) override { error = code; }
};

using test::ShippedVersion;

// Parses a -pack command line the way the program receives it; the defaults give a four-part
// version and an output in the folder that exists.
CStartupOptions Options(const std::wstring& version = L"9.1.234.5678", const std::wstring& name = L"Other Scanner",
                        const std::wstring& description = L"Other Scanner Setup",
                        const std::wstring& out = L"C:\\out\\Setup.exe") {
    CStartupOptions o;
    // The package path matches the one SetUp puts into packages.
    o.ParseArguments({L"-pack", L"-msi", L"C:\\pkg\\other.msi", L"-out", out, L"-prname", name, L"-filedsc",
                      description, L"-ver", version});
    return o;
}

class PackMode : public ::testing::Test {
protected:
    void SetUp() override {
        // The running program has one version block, under 0x0409, built from ShippedVersion, and
        // no package.
        api.programs[api.module] = Program{"program body", {{0x0409, BuildVersionBlock(ShippedVersion())}}, {}, {}};
        // 17 bytes, so a packed copy reports packageSize 17.
        api.packages[L"C:\\pkg\\other.msi"] = "the other package";
    }
    // Null when no file is at path; the pointer is valid only until that entry is erased or
    // replaced.
    const Program* Output(const std::wstring& path = L"C:\\out\\Setup.exe") const {
        const auto p = api.programs.find(path);
        return p == api.programs.end() ? nullptr : &p->second;
    }
    // Reads UTF-16 little-endian characters up to the first zero, ignoring the value's claimed
    // length; an absent value gives "<missing>".
    static std::u16string Text(const std::vector<std::uint8_t>& block, const std::u16string& name) {
        const auto v = FindVersionValue(block.data(), block.size(), u"\\StringFileInfo\\040904b0\\" + name);
        if (!v) return u"<missing>";
        std::u16string s;
        for (std::size_t at = v->offset; block[at] | block[at + 1]; at += 2)
            s += static_cast<char16_t>(block[at] | block[at + 1] << 8);
        return s;
    }
    // Skips the first two 4-byte fields of the fixed part: index 0 and 1 are the file version's
    // high and low halves, and 2 and 3 are the product version's.
    static std::uint32_t Fixed(const std::vector<std::uint8_t>& block, int index) {
        const auto v = FindVersionValue(block.data(), block.size(), u"\\");
        std::uint32_t n = 0;
        std::memcpy(&n, block.data() + v->offset + 8 + 4 * index, 4);
        return n;
    }
    // No runnable output and no temporary file behind a failure.
    void ExpectNothingLeft() const {
        EXPECT_EQ(Output(), nullptr);
        // No path anywhere may still carry the temporary suffix.
        for (const auto& [path, program] : api.programs) EXPECT_EQ(path.find(L".tmp"), std::wstring::npos);
    }
    // gtest builds a new fixture for each test, so every test starts from SetUp's files.
    FakePackApi api;
};

TEST_F(PackMode, CarriesThePackageAndTheNewVersionTexts) {
    ASSERT_TRUE(PackPackage(api, Options()));
    const Program* out = Output();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->body, "program body");
    EXPECT_EQ(out->packageSize, 17u);
    EXPECT_EQ(out->packageStart, "the other package");
    const std::vector<std::uint8_t>& v = out->version.at(0x0409);
    EXPECT_EQ(Text(v, u"FileDescription"), u"Other Scanner Setup");
    EXPECT_EQ(Text(v, u"ProductName"), u"Other Scanner");
    EXPECT_EQ(Text(v, u"FileVersion"), u"9.1.234.5678");
    EXPECT_EQ(Text(v, u"ProductVersion"), u"9.1.234.5678");
    // Only the block goes back, not the system's larger buffer.
    EXPECT_EQ(v.size(), BuildVersionBlock(ShippedVersion()).size());
    // The temporary file was moved onto the output, so only the program and its copy remain.
    EXPECT_EQ(api.programs.size(), 2u);  // the program and its packed copy, no temporary file
}

TEST_F(PackMode, VersionNumbersInTheFixedPart) {
    // "9.1.234.5678" gives 9<<16|1 = 0x00090001 and 234<<16|5678 = 0x00EA162E. The empty part of
    // "1..2.3.4.5" is skipped and its fifth part dropped; in "3a.b.7", "b" counts as 0.
    struct Case {
        std::wstring text;
        std::uint32_t ms, ls;
    } cases[] = {
        {L"9.1.234.5678", 0x00090001, 0x00EA162E}, {L"9.1", 0x00090001, 0},
        {L"1..2.3.4.5", 0x00010002, 0x00030004},   {L"3a.b.7", 0x00030000, 0x00070000},
        {L"65535.65535", 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        // Each case starts with no output in place.
        api.programs.erase(L"C:\\out\\Setup.exe");
        ASSERT_TRUE(PackPackage(api, Options(c.text))) << std::string(c.text.begin(), c.text.end());
        const std::vector<std::uint8_t>& v = Output()->version.at(0x0409);
        EXPECT_EQ(Fixed(v, 0), c.ms);
        EXPECT_EQ(Fixed(v, 1), c.ls);
        // The product version fields carry the same numbers as the file version fields.
        EXPECT_EQ(Fixed(v, 2), c.ms);
        EXPECT_EQ(Fixed(v, 3), c.ls);
        // The text keeps the version exactly as given, even where the numbers were read
        // differently.
        EXPECT_EQ(Text(v, u"FileVersion"), U16(c.text));
    }
}

// A text fits when its characters plus the zero fit the room: 12+1 of 13 for the version, 169+1 of
// 170 for the description, and 189+1 of 190 for the name.
TEST_F(PackMode, TextsMustFitTheirRooms) {
    struct Case {
        const char* what;
        CStartupOptions options;
        bool fits;
    } cases[] = {
        {"version of 12", Options(L"12.12.12.123"), true},
        {"version of 13", Options(L"12.12.12.1234"), false},
        {"description of 169", Options(L"1.0", L"n", std::wstring(169, L'd')), true},
        {"description of 170", Options(L"1.0", L"n", std::wstring(170, L'd')), false},
        {"name of 189", Options(L"1.0", std::wstring(189, L'n')), true},
        {"name of 190", Options(L"1.0", std::wstring(190, L'n')), false},
    };
    for (const Case& c : cases) {
        api.programs.erase(L"C:\\out\\Setup.exe");
        // Cleared so that a refusal's code can only come from this run.
        api.error = 0;
        EXPECT_EQ(PackPackage(api, c.options), c.fits) << c.what;
        if (!c.fits) {
            EXPECT_EQ(api.error, kErrorInsufficientBuffer) << c.what;
            ExpectNothingLeft();
        }
    }
}

TEST_F(PackMode, ARewriteKeepsTheRestOfTheRoom) {
    ASSERT_TRUE(PackPackage(api, Options(L"2.0")));
    const std::vector<std::uint8_t>& v = Output()->version.at(0x0409);
    const auto at = FindVersionValue(v.data(), v.size(), u"\\StringFileInfo\\040904b0\\FileVersion");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->length, 13);
    // "2.0", its zero, then what "1.0.0.0" left: "0.0" and its zero.
    const char16_t expected[] = {u'2', u'.', u'0', 0, u'0', u'.', u'0', 0, 0, 0, 0, 0, 0};
    // Only each character's low byte is compared, and every expected character is ASCII or zero.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(v[at->offset + 2 * i], expected[i]) << i;
}

TEST_F(PackMode, APackedProgramPacksAgainWithTheSameRooms) {
    ASSERT_TRUE(PackPackage(api, Options(L"2.0", L"n", L"d")));
    // The packed output now runs as the program, so its own rewritten block is the one read.
    api.module = L"C:\\out\\Setup.exe";
    // A 189-character name still fits after the earlier one-character name: a rewrite leaves each
    // room's size as it was.
    ASSERT_TRUE(PackPackage(api, Options(L"12.12.12.123", std::wstring(189, L'n'), L"again", L"C:\\out\\Again.exe")));
    const std::vector<std::uint8_t>& v = Output(L"C:\\out\\Again.exe")->version.at(0x0409);
    EXPECT_EQ(Text(v, u"ProductName"), std::u16string(189, u'n'));
    EXPECT_EQ(v.size(), BuildVersionBlock(ShippedVersion()).size());
}

TEST_F(PackMode, WritesBackInEveryLanguageTheResourceHas) {
    // The translation table names German; the resource itself is neutral and English.
    const std::vector<std::uint8_t> block = BuildVersionBlock(ShippedVersion(0x0407));
    // The same block sits under two languages, so each must be rewritten on its own.
    api.programs[api.module].version = {{0x0000, block}, {0x0409, block}};
    ASSERT_TRUE(PackPackage(api, Options()));
    const Program* out = Output();
    ASSERT_EQ(out->version.size(), 2u);
    for (std::uint16_t lang : {0x0000, 0x0409}) {
        const std::vector<std::uint8_t>& v = out->version.at(lang);
        // The string table's key follows the block's translation table, not the resource's
        // language.
        const auto name = FindVersionValue(v.data(), v.size(), u"\\StringFileInfo\\040704b0\\ProductName");
        ASSERT_TRUE(name);
        // 28 bytes are the 13 characters of the name and its zero.
        EXPECT_EQ(std::memcmp(v.data() + name->offset, u"Other Scanner", 28), 0) << lang;
    }
}

TEST_F(PackMode, RefusesWhatWouldBreakAndSaysWhy) {
    {
        api.moduleLength = kModulePathSize;  // cut at the buffer
        EXPECT_FALSE(PackPackage(api, Options()));
        EXPECT_EQ(api.error, kErrorInsufficientBuffer);
        ExpectNothingLeft();
        // Cleared so the cases below see the full module path.
        api.moduleLength.reset();
    }
    for (const auto& [version, code] :
         std::vector<std::pair<std::wstring, std::uint32_t>>{{L"1.65536", 87}, {L"1.2.3.999999", 87}}) {
        EXPECT_FALSE(PackPackage(api, Options(version)));
        EXPECT_EQ(api.error, code);
        ExpectNothingLeft();
    }
    {
        // A room of 0 has no place for the zero: refused, never an unbounded copy.
        VersionResource r = ShippedVersion();
        std::vector<std::uint8_t> block = BuildVersionBlock(r);
        const auto v = FindVersionValue(block.data(), block.size(), u"\\StringFileInfo\\040904b0\\ProductName");
        // Its value length sits 30 bytes before the value: length, value length, type, key.
        block[v->offset - 30] = block[v->offset - 29] = 0;
        // The value now claims a room of 0 characters.
        ASSERT_EQ(FindVersionValue(block.data(), block.size(), u"\\StringFileInfo\\040904b0\\ProductName")->length, 0);
        api.programs[api.module].version[0x0409] = block;
        EXPECT_FALSE(PackPackage(api, Options()));
        EXPECT_EQ(api.error, kErrorInsufficientBuffer);
        ExpectNothingLeft();
    }
}

// The system's query hands out the length a value claims, not what its node holds: a room that
// runs past the block, or over a value written before it, is refused, never written through.
TEST_F(PackMode, ARoomBeyondItsNodeIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::u16string> order;  // of the texts in the table
        std::uint16_t claimed;              // ProductName's value length, in characters
    } cases[] = {
        {"past the block's end", {u"FileDescription", u"FileVersion", u"ProductVersion", u"ProductName"}, 2000},
        {"over a value written before", {u"FileVersion", u"ProductVersion", u"ProductName", u"FileDescription"}, 400},
    };
    for (const Case& c : cases) {
        VersionResource r = ShippedVersion();
        std::vector<VersionText> texts;
        // Orders the texts as the case lists them: ProductName ends the block in the first case
        // and comes before FileDescription in the second.
        for (const std::u16string& name : c.order) {
            for (const VersionText& t : r.texts) {
                if (t.name == name) texts.push_back(t);
            }
        }
        r.texts = texts;
        std::vector<std::uint8_t> block = BuildVersionBlock(r);
        const auto v = FindVersionValue(block.data(), block.size(), u"\\StringFileInfo\\040904b0\\ProductName");
        ASSERT_TRUE(v) << c.what;
        // Its value length sits 30 bytes before the value: length, value length, type, key.
        block[v->offset - 30] = static_cast<std::uint8_t>(c.claimed);
        block[v->offset - 29] = static_cast<std::uint8_t>(c.claimed >> 8);
        api.programs[api.module].version[0x0409] = block;
        api.programs.erase(L"C:\\out\\Setup.exe");
        api.error = 0;
        // 250 characters: more than the node's 190, less than the room claimed.
        EXPECT_FALSE(PackPackage(api, Options(L"1.0", std::wstring(250, L'n')))) << c.what;
        // Refused as bad data, not as a short buffer, since the claimed room is large enough.
        EXPECT_EQ(api.error, kErrorInvalidData) << c.what;
        ExpectNothingLeft();
    }
}

TEST_F(PackMode, PackageSizeLimit) {
    struct Case {
        std::uint64_t size;
        bool accepted;
    } cases[] = {{0, true}, {kMaxPackageSize, true}, {kMaxPackageSize + 1, false}, {std::uint64_t{1} << 32, false}};
    for (const Case& c : cases) {
        api.programs.erase(L"C:\\out\\Setup.exe");
        // With no package bytes, the size comes from reportedSizes alone and Read fills with 'P'.
        api.packages.clear();
        api.reportedSizes[L"C:\\pkg\\other.msi"] = c.size;
        EXPECT_EQ(PackPackage(api, Options()), c.accepted) << c.size;
        if (c.accepted) {
            // A size of 0 is accepted and queued as an empty package.
            EXPECT_EQ(Output()->packageSize, c.size);
        } else {
            EXPECT_EQ(api.error, kErrorFileTooLarge);
            ExpectNothingLeft();
        }
    }
}

TEST_F(PackMode, AFailedCallLeavesNoOutputAndItsCode) {
    for (const char* call :
         {"ModuleFileName", "CreateTempFileBeside", "CopyOver", "BeginUpdate", "OpenExclusive", "FileSize", "Read",
          "QueuePackage", "VersionInfoSize", "VersionInfo", "QueueVersion", "EndUpdate", "MoveFileReplacing"}) {
        // Only this call fails; the failing map is replaced on each pass.
        api.failing = {{call, 4242}};
        api.discarded = false;
        EXPECT_FALSE(PackPackage(api, Options())) << call;
        // The code survives the cleanup calls that set 5 or 6.
        EXPECT_EQ(api.error, 4242u) << call;
        ExpectNothingLeft();
        // Every update and every opened file is closed, whichever call failed.
        EXPECT_TRUE(api.updates.empty() && api.open.empty()) << call;
    }
    api.failing.clear();
    // Read reports 3 bytes of 17, which is refused with kErrorHandleEof.
    api.shortRead = 3;
    EXPECT_FALSE(PackPackage(api, Options()));
    EXPECT_EQ(api.error, kErrorHandleEof);
    // By then an update had been begun; it is dropped, not committed.
    EXPECT_TRUE(api.discarded);
    ExpectNothingLeft();
}

TEST_F(PackMode, OutputPaths) {
    // An existing output is replaced on success and kept as it was on failure.
    api.programs[L"C:\\out\\Setup.exe"] = Program{"old setup", {}, {}, {}};
    // A 13-character version is refused, and the existing output keeps its old body.
    EXPECT_FALSE(PackPackage(api, Options(L"12.12.12.1234")));
    EXPECT_EQ(Output()->body, "old setup");
    EXPECT_TRUE(PackPackage(api, Options()));
    EXPECT_EQ(Output()->body, "program body");
    // A folder that does not exist.
    EXPECT_FALSE(PackPackage(api, Options(L"1.0", L"n", L"d", L"C:\\missing\\Setup.exe")));
    // Code 3 comes from CreateTempFileBeside, for the missing folder.
    EXPECT_EQ(api.error, 3u);
    // A package that does not exist.
    api.packages.clear();
    api.programs.erase(L"C:\\out\\Setup.exe");
    EXPECT_FALSE(PackPackage(api, Options()));
    EXPECT_EQ(api.error, 2u);
    ExpectNothingLeft();
}

TEST(PackFailedText, NamesBothFilesAndTheCode) {
    // The "%s" and "%d" in both names come out as written, so the names are not read as format
    // directives.
    EXPECT_EQ(PackFailedText(L"C:\\a %s.msi", L"b%d.exe", 32),
              L"Can't pack MSI file C:\\a %s.msi to b%d.exe.\nError: 32");
}

// The room's size counts the zero: a text of n characters needs n+1. On success only the text and
// its zero are written.
TEST(CopyIntoRoom, FitsWithItsZeroOnly) {
    char16_t room[4] = {u'a', u'b', u'c', u'd'};
    // A room of 0 is refused even for the empty text.
    EXPECT_FALSE(CopyIntoRoom(room, 0, L""));
    EXPECT_TRUE(CopyIntoRoom(room, 1, L""));
    EXPECT_EQ(room[0], 0);
    // The character after the zero keeps its old value.
    EXPECT_EQ(room[1], u'b');
    // Three characters need a room of 4.
    EXPECT_FALSE(CopyIntoRoom(room, 3, L"xyz"));
    EXPECT_TRUE(CopyIntoRoom(room, 4, L"xyz"));
    EXPECT_EQ(std::u16string(room, 3), u"xyz");
    EXPECT_EQ(room[3], 0);
}

}  // namespace
}  // namespace perivox
