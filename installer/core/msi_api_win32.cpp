/*
 * Forwards each MsiApi call to the msi.dll function of the same name, converting between the
 * seam's fixed-width types and the Win32 DWORD, MSIHANDLE, INT and INSTALLSTATE types. The static
 * asserts pin the core's spelled-out constants to the Windows headers, so any mismatch fails the
 * build instead of misreading a code at run time. Every in-out size goes through WithSize: it
 * copies the caller's count into a DWORD, makes the call, and copies the updated count back
 * whatever the result, so a kErrorMoreData reply still reports the length. Out handles, states and
 * costs are filled from local Win32 variables after each call in the same way.
 */
#include "installer/core/msi_api_win32.h"

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

namespace perivox {

// MsiHandle values are passed straight into MSIHANDLE parameters and back, so the two types must
// have the same width.
static_assert(sizeof(MsiHandle) == sizeof(MSIHANDLE));
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorOutOfMemory == ERROR_OUTOFMEMORY);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorMoreData == ERROR_MORE_DATA);
static_assert(kErrorNoMoreItems == ERROR_NO_MORE_ITEMS);
static_assert(kErrorInstallUserExit == ERROR_INSTALL_USEREXIT);
static_assert(kErrorInstallFailure == ERROR_INSTALL_FAILURE);
static_assert(kErrorUnknownProduct == ERROR_UNKNOWN_PRODUCT);
static_assert(kErrorFunctionNotCalled == ERROR_FUNCTION_NOT_CALLED);
static_assert(kInstallStateUnknown == INSTALLSTATE_UNKNOWN);
static_assert(kInstallStateAbsent == INSTALLSTATE_ABSENT);
static_assert(kInstallStateLocal == INSTALLSTATE_LOCAL);
static_assert(kInstallStateDefault == INSTALLSTATE_DEFAULT);
static_assert(kCostTreeSelfOnly == MSICOSTTREE_SELFONLY);
static_assert(kConditionFalse == MSICONDITION_FALSE && kConditionTrue == MSICONDITION_TRUE &&
              kConditionNone == MSICONDITION_NONE);

namespace {

// The installer's DWORD sizes beside the seam's fixed-width ones.
template <typename Call>
UINT WithSize(std::uint32_t* size, Call call) {
    // The count is written back on success and on failure alike, so after kErrorMoreData the
    // caller sees the length the installer reported and can retry with a larger buffer.
    DWORD n = *size;
    const UINT rc = call(&n);
    *size = n;
    return rc;
}

}  // namespace

std::uint32_t WindowsMsiApi::GetProperty(MsiHandle install, const wchar_t* name, wchar_t* buffer, std::uint32_t* size) {
    return WithSize(size, [&](DWORD* n) { return MsiGetPropertyW(install, name, buffer, n); });
}

std::uint32_t WindowsMsiApi::SetProperty(MsiHandle install, const wchar_t* name, const wchar_t* value) {
    return MsiSetPropertyW(install, name, value);
}

std::uint32_t WindowsMsiApi::GetTargetPath(MsiHandle install, const wchar_t* folder, wchar_t* buffer,
                                           std::uint32_t* size) {
    return WithSize(size, [&](DWORD* n) { return MsiGetTargetPathW(install, folder, buffer, n); });
}

std::uint32_t WindowsMsiApi::SetTargetPath(MsiHandle install, const wchar_t* folder, const wchar_t* path) {
    return MsiSetTargetPathW(install, folder, path);
}

std::uint32_t WindowsMsiApi::GetProductInfo(const wchar_t* product, const wchar_t* attribute, wchar_t* buffer,
                                            std::uint32_t* size) {
    return WithSize(size, [&](DWORD* n) { return MsiGetProductInfoW(product, attribute, buffer, n); });
}

int WindowsMsiApi::QueryProductState(const wchar_t* product) { return MsiQueryProductStateW(product); }

MsiHandle WindowsMsiApi::GetActiveDatabase(MsiHandle install) { return MsiGetActiveDatabase(install); }

std::uint32_t WindowsMsiApi::DatabaseOpenView(MsiHandle database, const wchar_t* query, MsiHandle* view) {
    // The local starts at 0, so the caller's out handle stays 0 unless the call writes a handle.
    MSIHANDLE h = 0;
    const UINT rc = MsiDatabaseOpenViewW(database, query, &h);
    *view = h;
    return rc;
}

std::uint32_t WindowsMsiApi::ViewExecute(MsiHandle view, MsiHandle record) { return MsiViewExecute(view, record); }

std::uint32_t WindowsMsiApi::ViewFetch(MsiHandle view, MsiHandle* record) {
    // Starting from 0 means that a fetch which writes no record, such as one returning
    // kErrorNoMoreItems, hands back 0 and leaves the caller's holder with nothing to close.
    MSIHANDLE h = 0;
    const UINT rc = MsiViewFetch(view, &h);
    *record = h;
    return rc;
}

std::uint32_t WindowsMsiApi::RecordGetString(MsiHandle record, unsigned field, wchar_t* buffer, std::uint32_t* size) {
    return WithSize(size, [&](DWORD* n) { return MsiRecordGetStringW(record, field, buffer, n); });
}

int WindowsMsiApi::RecordGetInteger(MsiHandle record, unsigned field) { return MsiRecordGetInteger(record, field); }

std::uint32_t WindowsMsiApi::RecordDataSize(MsiHandle record, unsigned field) {
    return MsiRecordDataSize(record, field);
}

std::uint32_t WindowsMsiApi::RecordReadStream(MsiHandle record, unsigned field, char* buffer, std::uint32_t* size) {
    return WithSize(size, [&](DWORD* n) { return MsiRecordReadStream(record, field, buffer, n); });
}

std::uint32_t WindowsMsiApi::FormatRecord(MsiHandle install, MsiHandle record, wchar_t* buffer, std::uint32_t* size) {
    return WithSize(size, [&](DWORD* n) { return MsiFormatRecordW(install, record, buffer, n); });
}

MsiHandle WindowsMsiApi::GetLastErrorRecord() { return MsiGetLastErrorRecord(); }

std::uint32_t WindowsMsiApi::CloseHandle(MsiHandle handle) { return MsiCloseHandle(handle); }

std::uint32_t WindowsMsiApi::GetFeatureState(MsiHandle install, const wchar_t* feature, int* installed, int* action) {
    // Both states start as unknown (-1), so a call that writes neither reports unknown rather than
    // an uninitialised value.
    INSTALLSTATE i = INSTALLSTATE_UNKNOWN, a = INSTALLSTATE_UNKNOWN;
    const UINT rc = MsiGetFeatureStateW(install, feature, &i, &a);
    *installed = i;
    *action = a;
    return rc;
}

std::uint32_t WindowsMsiApi::SetFeatureState(MsiHandle install, const wchar_t* feature, int state) {
    // The int is cast to INSTALLSTATE without a range check; the product object passes
    // kInstallStateLocal (3) or kInstallStateAbsent (2).
    return MsiSetFeatureStateW(install, feature, static_cast<INSTALLSTATE>(state));
}

std::uint32_t WindowsMsiApi::GetFeatureCost(MsiHandle install, const wchar_t* feature, int tree, int state, int* cost) {
    // The installer reports the cost in 512-byte units; CMsiProduct converts it to bytes with
    // UnitsToBytes.
    INT c = 0;
    const UINT rc =
        MsiGetFeatureCostW(install, feature, static_cast<MSICOSTTREE>(tree), static_cast<INSTALLSTATE>(state), &c);
    *cost = c;
    return rc;
}

int WindowsMsiApi::EvaluateCondition(MsiHandle install, const wchar_t* condition) {
    return MsiEvaluateConditionW(install, condition);
}

std::uint32_t WindowsMsiApi::DoAction(MsiHandle install, const wchar_t* action) {
    return MsiDoActionW(install, action);
}

std::uint32_t WindowsMsiApi::VerifyDiskSpace(MsiHandle install) { return MsiVerifyDiskSpace(install); }

// Reads the thread's last error directly, so it is only meaningful right after the failing call,
// before any other call can overwrite it.
std::uint32_t WindowsMsiApi::LastSystemError() { return GetLastError(); }

std::wstring WindowsMsiApi::SystemMessage(std::uint32_t code) {
    LPWSTR text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its pointer
    // through the argument, hence the cast of &text; 512 is then the minimum number of characters
    // to allocate, not a limit.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 512, nullptr);
    // n counts the characters without the terminating null; the system's trailing line end stays
    // in the message, and a zero n gives an empty string.
    std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
    // The system-allocated buffer must be released with LocalFree, and it is released whenever one
    // was set, even if n is 0.
    if (text) LocalFree(text);
    return message;
}

}  // namespace perivox
