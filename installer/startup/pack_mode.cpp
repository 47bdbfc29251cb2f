/*
 * Builds a copy of the running program that carries another installer package and new version
 * texts and numbers. PackPackage copies the program to a temporary file beside the output.
 * FillCopy then reads the whole package from a file opened for its sole use and queues it as a
 * resource of the copy, and RewriteVersionInfo queues a rewritten version block. The update is
 * committed only when every step succeeds, and the temporary file takes the output's name last.
 * Each failure leaves a code as the last error, either the system's or one set through Refuse, and
 * each cleanup step saves and restores that code so the caller shows the first cause.
 */
#include "installer/startup/pack_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "installer/startup/heap_buffer.h"
#include "installer/core/msi_api.h"
#include "installer/core/startup_options.h"

namespace perivox {

// Example: "2..5.x7.1.9" gives 2, skips the empty token, gives 5, gives 0 for "x7" because it has
// no leading digit, then gives 1, and drops 9 as a fifth token.
bool ParseVersionNumbers(const std::wstring& text, std::uint16_t numbers[4]) {
    for (int i = 0; i < 4; ++i) numbers[i] = 0;
    int count = 0;
    std::size_t at = 0;
    while (at < text.size() && count < 4) {
        const std::size_t end = std::min(text.find(L'.', at), text.size());
        if (end > at) {
            std::uint32_t value = 0;
            for (std::size_t i = at; i < end && text[i] >= L'0' && text[i] <= L'9'; ++i) {
                value = value * 10 + static_cast<std::uint32_t>(text[i] - L'0');
                // Tested after every digit, so the value stays below 655360 and cannot wrap in 32
                // bits; "65536" fails at its last digit.
                if (value > 0xFFFF) return false;
            }
            numbers[count++] = static_cast<std::uint16_t>(value);
        }
        // With no '.' left, end is text.size(), so `at` moves past the end and the loop stops.
        at = end + 1;
    }
    return true;
}

namespace {

// The text as UTF-16 units (wchar_t is 32-bit off Windows).
std::vector<std::uint16_t> Utf16(const std::wstring& text) {
    std::vector<std::uint16_t> units;
    for (wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        // A code point above 0xFFFF becomes a surrogate pair. Example: U+1F600 gives 0xF600 after
        // subtracting 0x10000, then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp > 0xFFFF) {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    return units;
}

std::wstring ValuePath(const wchar_t* name, std::uint16_t language, std::uint16_t codepage) {
    wchar_t path[96];
    // Example: language 0x0409 and codepage 0x04b0 give "\StringFileInfo\040904b0\ProductName",
    // with the hex digits in lower case.
    std::swprintf(path, sizeof path / sizeof path[0], L"\\StringFileInfo\\%04x%04x\\%ls", language, codepage, name);
    return path;
}

// A failure of our own: the code the caller will show.
bool Refuse(PackApi& api, std::uint32_t code) {
    api.SetLastError(code);
    return false;
}

// Goes through memcpy, so the place need not be aligned for a 32-bit store; the value keeps the
// machine's byte order.
void Store32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

// Example: a room of 10 takes at most 9 units plus the zero. A 9-unit text fills all 20 bytes, and
// a shorter one leaves the old characters after its zero.
bool CopyIntoRoom(void* value, std::uint32_t room, const std::wstring& text) {
    const std::vector<std::uint16_t> units = Utf16(text);
    // A room of 0 has no place even for the terminating zero.
    if (room == 0 || units.size() > room - 1) return false;
    auto* out = static_cast<std::uint8_t*>(value);
    // An empty text writes only the terminating zero.
    if (!units.empty()) std::memcpy(out, units.data(), units.size() * 2);
    const std::uint16_t zero = 0;
    std::memcpy(out + units.size() * 2, &zero, 2);
    return true;
}

bool RewriteVersionInfo(PackApi& api, const CStartupOptions& options, PackApi::Handle update,
                        const std::wstring& path) {
    // Reads from the temporary copy, whose version resource is still the running program's because
    // nothing queued is written yet; 0 keeps the system's error.
    const std::uint32_t size = api.VersionInfoSize(path);
    if (size == 0) return false;
    CHeapBuffer block;
    if (!block.Allocate(size)) return Refuse(api, kErrorNotEnoughMemory);
    if (!api.VersionInfo(path, size, block.Get())) return false;

    // The system's buffer is larger than the resource (room for its own conversions): only
    // the block's own length goes back, or the resource would grow on every pack.
    std::uint16_t length = 0;
    if (size < sizeof length) return Refuse(api, kErrorInvalidData);
    std::memcpy(&length, block.Get(), sizeof length);
    // The block's first 16-bit field is its own length. Under 6 bytes cannot hold a node's three
    // 16-bit header fields, and more than the buffer cannot be real.
    if (length < 6 || length > size) return Refuse(api, kErrorInvalidData);
    // The query hands out a place and the length the value claims, whatever the block holds:
    // what is written must lie in the block that goes back.
    const auto begin = reinterpret_cast<std::uintptr_t>(block.Get());
    const auto inBlock = [&](const void* place, std::uint64_t bytes) {
        const auto at = reinterpret_cast<std::uintptr_t>(place);
        // The tests run in this order so the subtraction never underflows. Example: with length
        // 100, a place at offset 90 with 20 bytes is refused because 20 > 100 - 90.
        return at >= begin && at - begin <= length && bytes <= length - (at - begin);
    };

    void* fixed = nullptr;
    std::uint32_t fixedSize = 0;
    void* translation = nullptr;
    std::uint32_t translationSize = 0;
    // At least 52 bytes, so the four numbers written at offsets 8 to 23 below lie inside the fixed
    // part.
    if (!api.QueryValue(block.Get(), L"\\", &fixed, &fixedSize) || fixedSize < 52) {
        return Refuse(api, kErrorResourceTypeNotFound);
    }
    if (!api.QueryValue(block.Get(), L"\\VarFileInfo\\Translation", &translation, &translationSize) ||
        translationSize < 4) {
        return Refuse(api, kErrorResourceTypeNotFound);
    }
    if (!inBlock(fixed, 52) || !inBlock(translation, 4)) return Refuse(api, kErrorInvalidData);
    std::uint16_t pair[2];
    std::memcpy(pair, translation, sizeof pair);
    // Only the first language and codepage pair is used to find the texts.
    const std::uint16_t language = pair[0], codepage = pair[1];

    // Both version texts come from the same "-ver" option.
    const struct {
        const wchar_t* name;
        std::wstring text;
    } values[] = {
        {L"FileDescription", options.GetFileDescription()},
        {L"ProductName", options.GetProductName()},
        {L"FileVersion", options.GetVersion()},
        {L"ProductVersion", options.GetVersion()},
    };
    for (const auto& v : values) {
        void* place = nullptr;
        std::uint32_t room = 0;
        // `room` comes back in characters, so it is doubled into bytes below, in 64 bits so a huge
        // claimed room cannot wrap.
        if (!api.QueryValue(block.Get(), ValuePath(v.name, language, codepage), &place, &room)) {
            return Refuse(api, kErrorResourceTypeNotFound);
        }
        if (!inBlock(place, std::uint64_t{room} * 2)) return Refuse(api, kErrorInvalidData);
        // A text longer than room - 1 units is refused; the block is never grown to fit.
        if (!CopyIntoRoom(place, room, v.text)) return Refuse(api, kErrorInsufficientBuffer);
    }

    std::uint16_t n[4];
    if (!ParseVersionNumbers(options.GetVersion(), n)) return Refuse(api, kErrorInvalidParameter);
    const std::uint32_t ms = static_cast<std::uint32_t>(n[0]) << 16 | n[1];
    const std::uint32_t ls = static_cast<std::uint32_t>(n[2]) << 16 | n[3];
    auto* f = static_cast<std::uint8_t*>(fixed);
    Store32(f + 8, ms);   // FileVersionMS
    Store32(f + 12, ls);  // FileVersionLS
    Store32(f + 16, ms);  // ProductVersionMS
    Store32(f + 20, ls);  // ProductVersionLS

    // A room that runs over another value or node spoils what was written before it: the
    // block goes back only when it still reads as written.
    void* again = nullptr;
    std::uint32_t againSize = 0;
    // Reading the translation pair again shows whether a text written above ran into it.
    if (!api.QueryValue(block.Get(), L"\\VarFileInfo\\Translation", &again, &againSize) || againSize < 4 ||
        !inBlock(again, 4) || std::memcmp(again, pair, sizeof pair) != 0) {
        return Refuse(api, kErrorInvalidData);
    }
    for (const auto& v : values) {
        void* place = nullptr;
        std::uint32_t room = 0;
        const std::vector<std::uint16_t> units = Utf16(v.text);
        if (!api.QueryValue(block.Get(), ValuePath(v.name, language, codepage), &place, &room) ||
            room < units.size() + 1 || !inBlock(place, std::uint64_t{room} * 2)) {
            return Refuse(api, kErrorInvalidData);
        }
        // The read covers the text's units plus the one that must be its terminating zero.
        std::vector<std::uint16_t> read(units.size() + 1);
        std::memcpy(read.data(), place, read.size() * 2);
        if (read.back() != 0 || !std::equal(units.begin(), units.end(), read.begin())) {
            return Refuse(api, kErrorInvalidData);
        }
    }
    // The fixed part must still be found at the same address where the numbers were written.
    if (!api.QueryValue(block.Get(), L"\\", &again, &againSize) || again != fixed)
        return Refuse(api, kErrorInvalidData);

    // Written in another language, a second resource would appear beside the old one, and the
    // system would go on reading the old one.
    const std::vector<std::uint16_t> languages = api.VersionLanguages(path);
    // No language means there is no version resource to replace, so this is refused with that code
    // instead of the system's.
    if (languages.empty()) return Refuse(api, kErrorResourceTypeNotFound);
    for (std::uint16_t lang : languages) {
        // The same block goes out in each language, trimmed to its own `length` rather than the
        // system's larger buffer.
        if (!api.QueueVersion(update, lang, block.Get(), length)) return false;
    }
    return true;
}

namespace {

// The steps after the copy, on the temporary file.
bool FillCopy(PackApi& api, const CStartupOptions& options, const std::wstring& temp) {
    // The update is opened on the temporary copy; the running program is never touched.
    const PackApi::Handle update = api.BeginUpdate(temp);
    if (!update) return false;
    // If the open fails, `queued` stays false and the error from the open remains as the reason.
    const PackApi::Handle file = api.OpenExclusive(options.GetMsi());
    bool queued = false;
    if (file) {
        std::uint32_t low = 0, high = 0;
        CHeapBuffer data;
        std::uint32_t read = 0;
        // The empty branches leave the failing call's own error in place.
        if (!api.FileSize(file, &low, &high)) {
        } else if (high != 0 || low > kMaxPackageSize) {
            api.SetLastError(kErrorFileTooLarge);
        } else if (!data.Allocate(low == 0 ? 1 : low)) {
            api.SetLastError(kErrorNotEnoughMemory);
        } else if (!api.Read(file, data.Get(), low, &read)) {
        } else if (read != low) {
            api.SetLastError(kErrorHandleEof);
        } else if (api.QueuePackage(update, data.Get(), low)) {
            // The version block is rewritten only after the package has been queued.
            queued = RewriteVersionInfo(api, options, update, temp);
        }
        // Close may change the last error, so the reason from the steps above is kept across it.
        const std::uint32_t error = api.LastError();
        api.Close(file);
        api.SetLastError(error);
    }
    if (!queued) {
        const std::uint32_t error = api.LastError();
        // Discarding drops everything queued, so the temporary file keeps the plain copy and is
        // removed by PackPackage.
        api.EndUpdate(update, true);
        api.SetLastError(error);
        return false;
    }
    // Committing writes the package and version block into the temporary file; its result is the
    // pack's result.
    return api.EndUpdate(update, false);
}

}  // namespace

// Each '%' and the character after it are replaced by the next value, in the order msi, out, then
// code; a fourth '%' is copied as it is. The code is shown as signed, so 4294967295 shows as -1.
std::wstring PackFailedText(const std::wstring& msi, const std::wstring& out, std::uint32_t code) {
    // Filled by hand: the paths are never read as a format.
    const std::wstring format = kPackFailedFormat;
    const std::wstring values[] = {msi, out, std::to_wstring(static_cast<std::int32_t>(code))};
    std::wstring text;
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size() && next < 3) {
            text += values[next++];
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

bool PackPackage(PackApi& api, const CStartupOptions& options) {
    const std::wstring out = options.GetOut();
    wchar_t module[kModulePathSize];
    const std::uint32_t length = api.ModuleFileName(module, kModulePathSize);
    if (length == 0) return false;
    // A length that reaches the buffer's size means the path may have been cut.
    if (length >= kModulePathSize) return Refuse(api, kErrorInsufficientBuffer);  // cut at the buffer

    std::wstring temp;
    // Made beside the output, so the final move stays within the output's folder.
    if (!api.CreateTempFileBeside(out, &temp)) return false;
    // The steps run in order: copy, then fill, then move. The first failure stops the rest, and
    // the output is replaced only by a finished copy.
    bool done = api.CopyOver(std::wstring(module, length), temp) && FillCopy(api, options, temp) &&
                api.MoveFileReplacing(temp, out);
    if (!done) {
        const std::uint32_t error = api.LastError();
        // The temporary file is removed without losing the error that ended the pack.
        api.RemoveFile(temp);
        api.SetLastError(error);
    }
    return done;
}

}  // namespace perivox
