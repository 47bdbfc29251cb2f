// The five string readers against an installer that answers from the input: per call a code
// (success, more data, or any other), the size it reports and the characters it writes (never
// more than the size it was given, the installer's side of the contract, with or without a
// terminating NUL). The input: the reader (first byte), then one answer per call: a code byte
// (0 success, 1 more data, 2 the next u16 as the code), a size byte (0..0xEF that many, 0xF0..0xF7
// the given size plus or minus a few, 0xF8 the next u16, 0xF9 the next u16 times 64, 0xFA
// 0xFFFFFFFF, 0xFB 0xFFFFFFFE, the rest the given size), a fill byte (bit 0 no NUL, bit 1 stop at half the room) and the
// characters (sized text). Sizes above 256 Ki characters are answered as 256 Ki, except the one that
// cannot grow: the reader's allocation of more is the system's affair (it may fail, and the
// reader then answers out of memory), and the sanitizer's limit would call it a finding.
// What must hold: the first call declares the reader's size with a buffer that holds it, an
// answer other than success and more data comes back unchanged with no second call, a second
// call gets a buffer of the reported size plus one, declared as such, the result is its code
// (out of memory only for a size that cannot grow), and the text changes on success only, to
// what was written up to its first NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "installer/fuzz/installer_fuzz_input.h"
#include "installer/core/msi_api.h"
#include "installer/core/msi_strings.h"

using namespace perivox;
using fuzz::Require;

namespace {

constexpr MsiHandle kInstall = 1;
constexpr MsiHandle kRecord = 7;
constexpr unsigned kField = 3;
const wchar_t kName[] = L"ProductName";
const wchar_t kProduct[] = L"{11111111-2222-3333-4444-555555555555}";

struct Call {
    std::uint32_t declared = 0;
    std::uint32_t code = 0;
    std::uint32_t reported = 0;
    std::wstring written;
    bool terminated = false;
};

class ScriptedMsi final : public MsiApi {
public:
    explicit ScriptedMsi(fuzz::Reader& in) : in_(in) {}
    std::vector<Call> calls;
    int reader = 0;

    std::uint32_t Answer(wchar_t* buffer, std::uint32_t* size) {
        Call c;
        c.declared = *size;
        const std::uint8_t code = in_.Byte();
        c.code = code == 0 ? kErrorSuccess : code == 1 ? kErrorMoreData : in_.U16();
        const std::uint8_t sizeChoice = in_.Byte();
        if (sizeChoice < 0xF0)
            c.reported = sizeChoice;
        else if (sizeChoice < 0xF8)
            c.reported = *size + (sizeChoice - 0xF4);
        else if (sizeChoice == 0xF8)
            c.reported = in_.U16();
        else if (sizeChoice == 0xF9)
            c.reported = std::uint32_t{in_.U16()} * 64;
        else if (sizeChoice == 0xFA)
            c.reported = std::numeric_limits<std::uint32_t>::max();
        else if (sizeChoice == 0xFB)
            c.reported = std::numeric_limits<std::uint32_t>::max() - 1;
        else
            c.reported = *size;
        if (c.reported > (1u << 18) && c.reported != std::numeric_limits<std::uint32_t>::max()) c.reported = 1u << 18;
        const std::uint8_t fill = in_.Byte();
        std::wstring text = in_.Text();
        // Every character the caller declared room for is written, so a declaration larger
        // than the buffer is a finding.
        std::uint32_t room = *size;
        if (fill & 2) room /= 2;
        c.terminated = (fill & 1) == 0 && room > 0;
        const std::uint32_t chars = c.terminated ? room - 1 : room;
        text.resize(chars, L'x');
        for (std::uint32_t i = 0; i < chars; ++i) buffer[i] = text[i];
        if (c.terminated) buffer[chars] = L'\0';
        for (std::uint32_t i = chars + (c.terminated ? 1 : 0); i < *size; ++i) buffer[i] = L'y';
        c.written = text;
        *size = c.reported;
        calls.push_back(c);
        return c.code;
    }

    std::uint32_t GetProperty(MsiHandle install, const wchar_t* name, wchar_t* buffer, std::uint32_t* size) override {
        Require(reader == 1 && install == kInstall && std::wcscmp(name, kName) == 0, "GetProperty: wrong key");
        return Answer(buffer, size);
    }
    std::uint32_t GetTargetPath(MsiHandle install, const wchar_t* folder, wchar_t* buffer,
                                std::uint32_t* size) override {
        Require(reader == 2 && install == kInstall && std::wcscmp(folder, kName) == 0, "GetTargetPath: wrong key");
        return Answer(buffer, size);
    }
    std::uint32_t GetProductInfo(const wchar_t* product, const wchar_t* attribute, wchar_t* buffer,
                                 std::uint32_t* size) override {
        Require(reader == 4 && std::wcscmp(product, kProduct) == 0 && std::wcscmp(attribute, L"VersionString") == 0,
                "GetProductInfo: wrong key");
        return Answer(buffer, size);
    }
    std::uint32_t RecordGetString(MsiHandle record, unsigned field, wchar_t* buffer, std::uint32_t* size) override {
        Require(reader == 0 && record == kRecord && field == kField, "RecordGetString: wrong key");
        return Answer(buffer, size);
    }
    std::uint32_t FormatRecord(MsiHandle install, MsiHandle record, wchar_t* buffer, std::uint32_t* size) override {
        Require(reader == 3 && install == kInstall && record == kRecord, "FormatRecord: wrong key");
        return Answer(buffer, size);
    }

    // Nothing else is the readers' to call.
    std::uint32_t SetProperty(MsiHandle, const wchar_t*, const wchar_t*) override { return Unexpected(); }
    std::uint32_t SetTargetPath(MsiHandle, const wchar_t*, const wchar_t*) override { return Unexpected(); }
    int QueryProductState(const wchar_t*) override { return static_cast<int>(Unexpected()); }
    MsiHandle GetActiveDatabase(MsiHandle) override { return Unexpected(); }
    std::uint32_t DatabaseOpenView(MsiHandle, const wchar_t*, MsiHandle*) override { return Unexpected(); }
    std::uint32_t ViewExecute(MsiHandle, MsiHandle) override { return Unexpected(); }
    std::uint32_t ViewFetch(MsiHandle, MsiHandle*) override { return Unexpected(); }
    int RecordGetInteger(MsiHandle, unsigned) override { return static_cast<int>(Unexpected()); }
    std::uint32_t RecordDataSize(MsiHandle, unsigned) override { return Unexpected(); }
    std::uint32_t RecordReadStream(MsiHandle, unsigned, char*, std::uint32_t*) override { return Unexpected(); }
    MsiHandle GetLastErrorRecord() override { return Unexpected(); }
    std::uint32_t CloseHandle(MsiHandle) override { return Unexpected(); }
    std::uint32_t GetFeatureState(MsiHandle, const wchar_t*, int*, int*) override { return Unexpected(); }
    std::uint32_t SetFeatureState(MsiHandle, const wchar_t*, int) override { return Unexpected(); }
    std::uint32_t GetFeatureCost(MsiHandle, const wchar_t*, int, int, int*) override { return Unexpected(); }
    int EvaluateCondition(MsiHandle, const wchar_t*) override { return static_cast<int>(Unexpected()); }
    std::uint32_t DoAction(MsiHandle, const wchar_t*) override { return Unexpected(); }
    std::uint32_t VerifyDiskSpace(MsiHandle) override { return Unexpected(); }
    std::uint32_t LastSystemError() override { return Unexpected(); }
    std::wstring SystemMessage(std::uint32_t) override { return (Unexpected(), std::wstring()); }

private:
    static std::uint32_t Unexpected() {
        Require(false, "a string reader called something else");
        return 0;
    }
    fuzz::Reader& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    ScriptedMsi msi(in);
    msi.reader = in.Byte() % 5;
    ScopedMsi scoped(msi);
    const std::wstring before = L"text before";
    std::wstring text = before;
    std::uint32_t rc = 0;
    switch (msi.reader) {
    case 0:
        rc = GetRecordString(kRecord, kField, text);
        break;
    case 1:
        rc = GetPropertyString(kInstall, kName, text);
        break;
    case 2:
        rc = GetTargetPathString(kInstall, kName, text);
        break;
    case 3:
        rc = FormatRecordString(kInstall, kRecord, text);
        break;
    default:
        rc = GetProductVersionString(kProduct, text);
        break;
    }

    Require(!msi.calls.empty() && msi.calls.size() <= 2, "not one or two calls");
    const Call& first = msi.calls[0];
    const std::uint32_t firstSize = msi.reader == 0 || msi.reader == 2 ? 0 : 1;
    Require(first.declared == firstSize, "the first call declared another size");
    if (first.code != kErrorSuccess && first.code != kErrorMoreData) {
        Require(msi.calls.size() == 1 && rc == first.code && text == before,
                "a refusal was not handed back as it came");
        return 0;
    }
    if (msi.calls.size() == 1) {
        Require(
            first.reported == std::numeric_limits<std::uint32_t>::max() && rc == kErrorOutOfMemory && text == before,
            "no second call without a size that cannot grow");
        return 0;
    }
    const Call& second = msi.calls[1];
    Require(second.declared == first.reported + 1, "the second call's buffer is not the reported size plus one");
    Require(rc == second.code, "the result is not the second call's");
    if (rc != kErrorSuccess) {
        Require(text == before, "the text changed on a failure");
        return 0;
    }
    const std::size_t nul = second.written.find(L'\0');
    const std::wstring expected = nul != std::wstring::npos ? second.written.substr(0, nul)
                                  : second.terminated || second.declared == second.written.size()
                                      ? second.written
                                      : second.written + std::wstring(second.declared - second.written.size(), L'y');
    Require(text == expected, "the text is not what was written up to its first NUL");
    return 0;
}
