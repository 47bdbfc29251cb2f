/*
 * Reads five kinds of installer string through one two-pass helper. A first call with a
 * two-character stack buffer learns the length, and a second call with that length plus one fills
 * a heap buffer. The text is copied out only when the second call succeeds. Each public function
 * binds its handle and key into a lambda and picks the size the first call starts with.
 */
#include "installer/core/msi_strings.h"

#include <limits>
#include <memory>
#include <new>

namespace perivox {

namespace {

// `call(buffer, size)` is the installer function on one key.
template <typename Call>
std::uint32_t ReadString(std::uint32_t firstSize, Call call, std::wstring& text) {
    // Two characters are enough, because every first size passed in is 0 or 1, so the first call
    // can write at most one terminator here.
    wchar_t small[2] = {};  // four bytes, as the installer's own callers pass
    std::uint32_t size = firstSize;
    std::uint32_t rc = call(small, &size);
    // A first call that succeeds, as for an empty value, still goes on to the second read; any
    // code other than success or kErrorMoreData is returned as is, and `text` keeps its old
    // contents.
    if (rc != kErrorSuccess && rc != kErrorMoreData) return rc;
    // The reported size leaves out the terminator; at the maximum, adding one would wrap to zero.
    if (size == std::numeric_limits<std::uint32_t>::max()) return kErrorOutOfMemory;
    // For example, a five-character value reports 5, and 6 characters are allocated for the value
    // and its NUL.
    ++size;
    std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[size]);
    if (!buffer) return kErrorOutOfMemory;
    buffer[0] = L'\0';
    // The second call overwrites `size`, so the allocated count is kept for the bounded scan
    // below.
    const std::uint32_t capacity = size;
    rc = call(buffer.get(), &size);
    if (rc == kErrorSuccess) {
        // The length is counted rather than taken from `size`, so `text` stops at the first NUL
        // and never reads past the allocation.
        std::uint32_t n = 0;
        while (n < capacity && buffer[n] != L'\0') ++n;  // up to the first NUL, never past the buffer
        text.assign(buffer.get(), n);
    }
    // After a failed second call, kErrorMoreData included, that code is returned and `text` is
    // left unchanged.
    return rc;
}

}  // namespace

std::uint32_t GetRecordString(MsiHandle record, unsigned field, std::wstring& text) {
    // Record fields start with a size of 0, so the small buffer is not written on the first call.
    return ReadString(
        0, [&](wchar_t* b, std::uint32_t* n) { return Msi().RecordGetString(record, field, b, n); }, text);
}

std::uint32_t GetPropertyString(MsiHandle install, const wchar_t* name, std::wstring& text) {
    // Properties start with a size of 1, which leaves room for the terminator alone.
    return ReadString(
        1, [&](wchar_t* b, std::uint32_t* n) { return Msi().GetProperty(install, name, b, n); }, text);
}

std::uint32_t GetTargetPathString(MsiHandle install, const wchar_t* folder, std::wstring& text) {
    return ReadString(
        0, [&](wchar_t* b, std::uint32_t* n) { return Msi().GetTargetPath(install, folder, b, n); }, text);
}

std::uint32_t FormatRecordString(MsiHandle install, MsiHandle record, std::wstring& text) {
    return ReadString(
        1, [&](wchar_t* b, std::uint32_t* n) { return Msi().FormatRecord(install, record, b, n); }, text);
}

std::uint32_t GetProductVersionString(const wchar_t* productCode, std::wstring& text) {
    return ReadString(
        1, [&](wchar_t* b, std::uint32_t* n) { return Msi().GetProductInfo(productCode, L"VersionString", b, n); },
        text);
}

}  // namespace perivox
