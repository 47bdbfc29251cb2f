// The version block rewrite on a hostile version resource. The input: a flag byte (bit 0 the
// system's buffer exactly the block's size, else with a tail of its own; bits 1..2 how many
// languages the file has the resource in, 0 to 3), the "-ver", "-prname" and "-filedsc" texts
// (sized; NULs dropped, as no argument holds one), then the block. The system's value query
// walks the block as far as its own length and the buffer allow, and hands out a place in the
// buffer and the length the value claims. What must hold: a rewrite either fails with one of
// its codes and queues nothing, or queues the block's own length once per language, and that
// block still leads to the four values carrying the new texts and to the fixed part carrying
// the new numbers, with the translation left as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "installer/fuzz/installer_fuzz_input.h"
#include "installer/core/msi_api.h"
#include "installer/startup/pack_mode.h"
#include "installer/core/startup_options.h"
#include "installer/startup/version_info.h"

using namespace perivox;
using fuzz::Require;

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | static_cast<std::uint32_t>(Get16(p + 2)) << 16; }

std::u16string Utf16(const std::wstring& text) {
    std::u16string units;
    for (wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        if (cp > 0xFFFF) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

std::u16string U16(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }

std::wstring NoNul(std::wstring t) {
    std::erase(t, L'\0');
    return t;
}

class FakeVersionApi final : public PackApi {
public:
    std::vector<std::uint8_t> block;
    bool exactBuffer = false;
    std::vector<std::uint16_t> languages;
    std::uint32_t error = 0;
    std::uint32_t bufferSize = 0;
    // The buffer as the system filled it, before the rewrite.
    std::vector<std::uint8_t> filled;
    struct Queued {
        Handle update;
        std::uint16_t language;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Queued> queued;

    std::uint32_t VersionInfoSize(const std::wstring&) override {
        if (block.empty()) return error = kErrorResourceTypeNotFound, 0;
        bufferSize = static_cast<std::uint32_t>(exactBuffer ? block.size() : block.size() * 2 + 4);
        return bufferSize;
    }
    bool VersionInfo(const std::wstring&, std::uint32_t size, void* buffer) override {
        Require(size == bufferSize, "the block was read with another size");
        std::memset(buffer, 0xEE, size);
        std::memcpy(buffer, block.data(), block.size());
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        filled.assign(b, b + size);
        return true;
    }
    bool QueryValue(const void* buffer, const std::wstring& path, void** value, std::uint32_t* length) override {
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        if (bufferSize < 2) return false;
        const std::size_t walk = std::min<std::size_t>(Get16(b), bufferSize);
        const std::optional<VersionValue> found = FindVersionValue(b, walk, U16(path));
        if (!found) return false;
        *value = const_cast<std::uint8_t*>(b) + found->offset;
        *length = found->length;
        return true;
    }
    std::vector<std::uint16_t> VersionLanguages(const std::wstring&) override { return languages; }
    bool QueueVersion(Handle update, std::uint16_t language, const void* data, std::uint32_t size) override {
        const auto* d = static_cast<const std::uint8_t*>(data);
        queued.push_back({update, language, std::vector<std::uint8_t>(d, d + size)});
        return true;
    }
    std::uint32_t LastError() override { return error; }
    void SetLastError(std::uint32_t code) override { error = code; }

    // Pack mode's other calls are not the rewrite's.
    std::uint32_t ModuleFileName(wchar_t*, std::uint32_t) override { return Unexpected(); }
    bool CreateTempFileBeside(const std::wstring&, std::wstring*) override { return Unexpected(); }
    bool CopyOver(const std::wstring&, const std::wstring&) override { return Unexpected(); }
    bool MoveFileReplacing(const std::wstring&, const std::wstring&) override { return Unexpected(); }
    bool RemoveFile(const std::wstring&) override { return Unexpected(); }
    Handle BeginUpdate(const std::wstring&) override { return Unexpected(); }
    bool QueuePackage(Handle, const void*, std::uint32_t) override { return Unexpected(); }
    bool EndUpdate(Handle, bool) override { return Unexpected(); }
    Handle OpenExclusive(const std::wstring&) override { return Unexpected(); }
    bool FileSize(Handle, std::uint32_t*, std::uint32_t*) override { return Unexpected(); }
    bool Read(Handle, void*, std::uint32_t, std::uint32_t*) override { return Unexpected(); }
    void Close(Handle) override { Unexpected(); }

private:
    static std::uint32_t Unexpected() {
        Require(false, "the rewrite called a pack call of another step");
        return 0;
    }
};

// The text of a value of the queued block, up to its terminating zero within its room.
std::optional<std::u16string> TextAt(const std::vector<std::uint8_t>& b, const std::u16string& path) {
    const std::optional<VersionValue> v = FindVersionValue(b.data(), b.size(), path);
    if (!v) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < v->length; ++i) {
        const std::size_t at = v->offset + 2 * i;
        if (at + 2 > b.size()) return std::nullopt;
        const char16_t c = Get16(b.data() + at);
        if (c == 0) return text;
        text += c;
    }
    return std::nullopt;  // no terminating zero in the room
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::uint8_t flags = in.Byte();
    const std::wstring version = NoNul(in.Text());
    const std::wstring name = NoNul(in.Text());
    const std::wstring description = NoNul(in.Text());
    FakeVersionApi api;
    api.block = in.Rest();
    api.exactBuffer = flags & 1;
    const std::uint16_t allLanguages[] = {0x0409, 0x0407, 0x0000};
    api.languages.assign(allLanguages, allLanguages + ((flags >> 1) & 3));

    CStartupOptions options;
    options.ParseArguments({L"-pack", L"-msi", L"in.msi", L"-out", L"out.exe", L"-prname", name, L"-filedsc",
                            description, L"-ver", version});
    const PackApi::Handle update = 0x77;
    const bool done = RewriteVersionInfo(api, options, update, L"out.exe");
    if (!done) {
        const std::uint32_t codes[] = {kErrorNotEnoughMemory, kErrorInvalidData, kErrorInvalidParameter,
                                       kErrorInsufficientBuffer, kErrorResourceTypeNotFound};
        bool known = false;
        for (std::uint32_t c : codes) known |= api.error == c;
        Require(known, "a failed rewrite without one of its codes");
        Require(api.queued.empty(), "a failed rewrite queued a block");
        return 0;
    }
    Require(!api.languages.empty() && api.queued.size() == api.languages.size(), "not one block per language");
    const std::vector<std::uint8_t>& before = api.filled;
    const std::size_t length = Get16(before.data());
    for (std::size_t k = 0; k < api.queued.size(); ++k) {
        Require(api.queued[k].update == update && api.queued[k].language == api.languages[k], "queued elsewhere");
        Require(api.queued[k].bytes == api.queued[0].bytes, "the languages got different blocks");
    }
    const std::vector<std::uint8_t>& out = api.queued[0].bytes;
    // The block's own length, as far as the system's buffer goes (past the resource it is the
    // system's tail, which the rewrite cannot tell from the resource).
    Require(out.size() == length && length <= before.size(), "the queued block is not the block's own length");

    // The translation as the original block has it.
    const std::optional<VersionValue> translation =
        FindVersionValue(before.data(), length, u"\\VarFileInfo\\Translation");
    Require(translation && translation->offset + 4 <= length, "rewrote a block without a translation");
    const std::uint16_t language = Get16(before.data() + translation->offset);
    const std::uint16_t codepage = Get16(before.data() + translation->offset + 2);
    const std::optional<VersionValue> kept = FindVersionValue(out.data(), out.size(), u"\\VarFileInfo\\Translation");
    Require(kept && kept->offset + 4 <= out.size() && Get16(out.data() + kept->offset) == language &&
                Get16(out.data() + kept->offset + 2) == codepage,
            "the translation changed");

    char16_t table[9];
    const char16_t hex[] = u"0123456789abcdef";
    for (int i = 0; i < 4; ++i) table[i] = hex[(language >> (12 - 4 * i)) & 0xF];
    for (int i = 0; i < 4; ++i) table[4 + i] = hex[(codepage >> (12 - 4 * i)) & 0xF];
    table[8] = 0;
    const std::u16string prefix = std::u16string(u"\\StringFileInfo\\") + table + u"\\";
    Require(TextAt(out, prefix + u"FileDescription") == Utf16(description), "the description is not carried");
    Require(TextAt(out, prefix + u"ProductName") == Utf16(name), "the product name is not carried");
    Require(TextAt(out, prefix + u"FileVersion") == Utf16(version), "the file version text is not carried");
    Require(TextAt(out, prefix + u"ProductVersion") == Utf16(version), "the product version text is not carried");

    std::uint16_t n[4];
    Require(ParseVersionNumbers(version, n), "rewrote with numbers that spill");
    const std::optional<VersionValue> fixed = FindVersionValue(out.data(), out.size(), u"\\");
    Require(fixed && fixed->offset + 24 <= out.size(), "the fixed part is not in the block");
    const std::uint8_t* f = out.data() + fixed->offset;
    const std::uint32_t ms = static_cast<std::uint32_t>(n[0]) << 16 | n[1],
                        ls = static_cast<std::uint32_t>(n[2]) << 16 | n[3];
    Require(Get32(f + 8) == ms && Get32(f + 12) == ls && Get32(f + 16) == ms && Get32(f + 20) == ls,
            "the fixed part does not carry the numbers");
    return 0;
}
