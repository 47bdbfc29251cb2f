/*
 * Carries out PackApi with Win32 file, resource and version-information calls. Each method hands
 * back the call's result as a bool, a count or a handle of 0 for failure, and leaves GetLastError
 * as the reason. Static asserts tie pack mode's own error codes and handle size to the system's.
 * The free PackPackage at the end runs the portable pack on a WindowsPackApi built for that call.
 */
#include "installer/startup/pack_mode_win32.h"

#include <windows.h>

namespace perivox {

// The portable codes must equal the system's, so the text of a failure shows the same number
// either way.
static_assert(kErrorInvalidData == ERROR_INVALID_DATA && kErrorHandleEof == ERROR_HANDLE_EOF &&
              kErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER && kErrorFileTooLarge == ERROR_FILE_TOO_LARGE &&
              kErrorResourceTypeNotFound == ERROR_RESOURCE_TYPE_NOT_FOUND);
// A HANDLE must fit into Handle and come back out unchanged through AsHandle.
static_assert(sizeof(PackApi::Handle) == sizeof(HANDLE));

namespace {

// The embedded package, where the extraction finds it.
constexpr wchar_t kPackageType[] = L"MSI";
constexpr WORD kPackageId = 1027;

HANDLE AsHandle(PackApi::Handle h) { return reinterpret_cast<HANDLE>(h); }

// EnumResourceLanguagesW callback: adds each language to the vector passed through `list`; TRUE
// keeps the enumeration going.
BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<std::uint16_t>*>(list)->push_back(language);
    return TRUE;
}

}  // namespace

std::uint32_t WindowsPackApi::ModuleFileName(wchar_t* buffer, std::uint32_t size) {
    return GetModuleFileNameW(nullptr, buffer, size);
}

bool WindowsPackApi::CreateTempFileBeside(const std::wstring& path, std::wstring* temp) {
    const std::size_t slash = path.find_last_of(L"\\/");
    // The folder keeps its trailing separator: "out\Setup.exe" gives "out\", and a bare file name
    // gives ".".
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    wchar_t name[MAX_PATH];
    // A unique number of 0 makes GetTempFileNameW create the empty file, so the name stays
    // reserved until CopyOver replaces it.
    if (!GetTempFileNameW(folder.c_str(), L"pvx", 0, name)) return false;
    *temp = name;
    return true;
}

bool WindowsPackApi::CopyOver(const std::wstring& from, const std::wstring& to) {
    // FALSE lets the copy overwrite the empty temporary file.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

bool WindowsPackApi::MoveFileReplacing(const std::wstring& from, const std::wstring& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool WindowsPackApi::RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

PackApi::Handle WindowsPackApi::BeginUpdate(const std::wstring& path) {
    // FALSE keeps the file's existing resources; only the queued ones change.
    return reinterpret_cast<Handle>(BeginUpdateResourceW(path.c_str(), FALSE));
}

bool WindowsPackApi::QueuePackage(Handle update, const void* data, std::uint32_t size) {
    return UpdateResourceW(AsHandle(update), kPackageType, MAKEINTRESOURCEW(kPackageId),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<void*>(data), size) != 0;
}

bool WindowsPackApi::QueueVersion(Handle update, std::uint16_t language, const void* data, std::uint32_t size) {
    return UpdateResourceW(AsHandle(update), RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), language,
                           const_cast<void*>(data), size) != 0;
}

bool WindowsPackApi::EndUpdate(Handle update, bool discard) {
    return EndUpdateResourceW(AsHandle(update), discard) != 0;
}

PackApi::Handle WindowsPackApi::OpenExclusive(const std::wstring& path) {
    // A share mode of 0 keeps anyone else from opening the package while it is read.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<Handle>(file);
}

bool WindowsPackApi::FileSize(Handle file, std::uint32_t* low, std::uint32_t* high) {
    DWORD h = 0;
    ::SetLastError(ERROR_SUCCESS);
    const DWORD l = GetFileSize(AsHandle(file), &h);
    // INVALID_FILE_SIZE is also a valid low part, for example in a file of 0x1FFFFFFFF bytes, so
    // the error is cleared first and only a set error counts as a failure.
    if (l == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    *low = l;
    *high = h;
    return true;
}

bool WindowsPackApi::Read(Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) {
    DWORD n = 0;
    const BOOL ok = ReadFile(AsHandle(file), buffer, size, &n, nullptr);
    *read = n;
    return ok != 0;
}

void WindowsPackApi::Close(Handle file) { CloseHandle(AsHandle(file)); }

std::uint32_t WindowsPackApi::VersionInfoSize(const std::wstring& path) {
    DWORD ignored = 0;
    return GetFileVersionInfoSizeW(path.c_str(), &ignored);
}

bool WindowsPackApi::VersionInfo(const std::wstring& path, std::uint32_t size, void* block) {
    return GetFileVersionInfoW(path.c_str(), 0, size, block) != 0;
}

bool WindowsPackApi::QueryValue(const void* block, const std::wstring& path, void** value, std::uint32_t* length) {
    UINT n = 0;
    const BOOL ok = VerQueryValueW(block, path.c_str(), value, &n);
    *length = n;
    return ok != 0;
}

std::vector<std::uint16_t> WindowsPackApi::VersionLanguages(const std::wstring& path) {
    std::vector<std::uint16_t> languages;
    const HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return languages;
    EnumResourceLanguagesW(module, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // FreeLibrary may change the last error, so the error from the enumeration is kept across it.
    const DWORD error = GetLastError();
    FreeLibrary(module);
    ::SetLastError(error);
    return languages;
}

std::uint32_t WindowsPackApi::LastError() { return GetLastError(); }

void WindowsPackApi::SetLastError(std::uint32_t code) { ::SetLastError(code); }

// Runs the pack on the system; the WindowsPackApi lives only for this call.
bool PackPackage(const CStartupOptions& options) {
    WindowsPackApi api;
    return PackPackage(api, options);
}

}  // namespace perivox
