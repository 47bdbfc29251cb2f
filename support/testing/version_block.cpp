/*
 * Copies a file's version resource into a byte buffer with GetFileVersionInfoW, then answers each
 * query with VerQueryValueW on that buffer: the root path for the fixed numbers, the Translation
 * value for the list of tables, and a StringFileInfo path built from a translation and a name. A
 * block that is empty, because the file has none or reading failed, makes every query answer none
 * or an empty list. OfModule first turns a module handle into its file path.
 */
#include "support/testing/version_block.h"

#include <cwchar>

namespace support::test {

VersionBlock VersionBlock::OfFile(const std::wstring& path) {
    VersionBlock v;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (!size) return v;
    v.block_.resize(size);
    // A failed read clears the buffer, so empty() reports no block and later queries stop before
    // VerQueryValueW.
    if (!GetFileVersionInfoW(path.c_str(), 0, size, v.block_.data())) v.block_.clear();
    return v;
}

VersionBlock VersionBlock::OfModule(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameW(module, path, MAX_PATH)) return {};
    return OfFile(path);
}

std::optional<VS_FIXEDFILEINFO> VersionBlock::Fixed() const {
    void* fixed = nullptr;
    UINT bytes = 0;
    // A root value shorter than VS_FIXEDFILEINFO counts as no fixed numbers, so the copy below
    // never reads past what the system returned.
    if (empty() || !VerQueryValueW(block_.data(), L"\\", &fixed, &bytes) || bytes < sizeof(VS_FIXEDFILEINFO)) return {};
    return *static_cast<const VS_FIXEDFILEINFO*>(fixed);
}

std::vector<Translation> VersionBlock::Translations() const {
    void* list = nullptr;
    UINT bytes = 0;
    if (empty() || !VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", &list, &bytes)) return {};
    const auto* words = static_cast<const WORD*>(list);
    std::vector<Translation> all;
    // Each entry is two WORDs, language then code page; a trailing odd word is dropped. For
    // example 8 bytes give 4 words and so 2 translations.
    for (UINT i = 0; i + 1 < bytes / sizeof(WORD); i += 2) all.push_back({words[i], words[i + 1]});
    return all;
}

std::optional<VersionString> VersionBlock::String(Translation translation, const std::wstring& name) const {
    wchar_t table[16];
    // The table key is eight lowercase hex digits, language then code page: kUsEnglish gives
    // 040904b0.
    std::swprintf(table, 16, L"%04x%04x", translation.language, translation.codePage);
    const std::wstring path = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
    void* text = nullptr;
    UINT length = 0;
    if (empty() || !VerQueryValueW(block_.data(), path.c_str(), &text, &length)) return {};
    return VersionString{static_cast<const wchar_t*>(text), length};
}

}  // namespace support::test
