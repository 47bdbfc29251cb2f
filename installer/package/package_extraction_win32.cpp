/*
 * Carries out the extraction's system side on Win32 files, resources and windows. ExtractPackage
 * gathers the module, temporary folder and program name. ExtractPackageResource then loads the
 * locked resource and passes its bytes, with an optional progress sink, to WritePackageFile.
 * WindowsPackageFiles does each file step on raw handles stored as integers. CreateFileBeside and
 * RenameOpenFile, also used by the log file, make a file under a fresh name with CREATE_NEW and
 * rename it over the target through its handle.
 */
#include "installer/package/package_extraction_win32.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "installer/core/msi_exception.h"
#include "installer/look/unpack_progress.h"

bool CResourceBlock::Load(HMODULE module, const wchar_t* name, const wchar_t* type) {
    // Cleared first so a failed load leaves no pointer from an earlier resource.
    Reset();
    const HRSRC found = FindResourceW(module, name, type);
    if (!found) return false;
    m_hData = LoadResource(module, found);
    if (!m_hData) return false;
    m_nSize = SizeofResource(module, found);
    m_pData = static_cast<const BYTE*>(LockResource(m_hData));
    return m_pData != nullptr;
}

void CResourceBlock::Reset() {
    m_hData = nullptr;
    m_nSize = 0;
    m_pData = nullptr;
}

namespace perivox {

namespace {

// The exception of the thread's last error, taken before anything can change it.
[[noreturn]] void RaiseLastError() {
    const DWORD error = GetLastError();
    throw CMsiException(error);
}

HANDLE AsHandle(PackageFiles::File file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

std::wstring GetTempFolder() {
    wchar_t probe[1];
    // With a one-character buffer the call returns the size needed, terminator included, and
    // values up to 1 are treated as failure. For "C:\Temp\" it returns 9; the second call gets 10
    // characters and returns 8.
    const DWORD needed = GetTempPathW(1, probe);
    if (needed <= 1) RaiseLastError();
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[needed + 1]);
    const DWORD length = GetTempPathW(needed + 1, buffer.get());
    if (length == 0) RaiseLastError();
    return std::wstring(buffer.get(), length);
}

std::wstring ProgramFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the name was cut short, so the buffer doubles
        // and the call repeats; a failure returns 0 and ends the loop with an empty path.
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return ProgramBaseName(path);
}

HANDLE CreateFileBeside(const std::wstring& path, DWORD access, DWORD share) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const unsigned long long seed = static_cast<unsigned long long>(counter.QuadPart) ^
                                    (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        wchar_t suffix[32];
        // The attempt is multiplied by an odd constant, so each of the 16 attempts yields a
        // different 16-digit hex suffix.
        swprintf(suffix, 32, L".%016llx.tmp", seed * 6364136223846793005ULL + attempt * 1442695040888963407ULL);
        const HANDLE h = CreateFileW((path + suffix).c_str(), access | DELETE, share, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name collision retries; any other failure returns at once. After 16 collisions
        // the last error is still ERROR_FILE_EXISTS.
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

DWORD RenameOpenFile(HANDLE file, const std::wstring& path) {
    // FILE_RENAME_INFO already holds one wide character, so the zero-filled buffer has room for
    // the name plus a terminator that the name length excludes.
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t);
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes]());
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, path.c_str(), info->FileNameLength);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) ? ERROR_SUCCESS
                                                                                             : GetLastError();
}

std::uint32_t WindowsPackageFiles::CreateBeside(const std::wstring& path, File* file) {
    // Share mode 0 keeps every other open out while the bytes are written.
    const HANDLE h = CreateFileBeside(path, GENERIC_READ | GENERIC_WRITE, 0);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    *file = reinterpret_cast<File>(h);
    return ERROR_SUCCESS;
}

std::uint32_t WindowsPackageFiles::Write(File file, const std::uint8_t* data, std::uint32_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(AsHandle(file), data, size, &written, nullptr)) return GetLastError();
        // A successful call that wrote nothing is reported as a full disk, so the loop cannot
        // spin.
        if (written == 0) return ERROR_HANDLE_DISK_FULL;
        data += written;
        size -= written;
    }
    return ERROR_SUCCESS;
}

std::uint32_t WindowsPackageFiles::MoveInto(File file, const std::wstring& path) {
    return RenameOpenFile(AsHandle(file), path);
}

void WindowsPackageFiles::Discard(File file) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    // The delete takes effect when the handle closes and relies on the DELETE access
    // CreateFileBeside adds.
    SetFileInformationByHandle(AsHandle(file), FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(AsHandle(file));
}

std::uint32_t WindowsPackageFiles::OpenForReading(const std::wstring& path, File* file) {
    // No write or delete sharing: the name keeps this file until the installer has opened it.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    // FILE_FLAG_OPEN_REPARSE_POINT opened a link itself rather than its target, so the attributes
    // read here show the link.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return error;
    }
    // Only the regular file that was written is accepted: no link, no folder.
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return kErrorFileInvalid;
    }
    *file = reinterpret_cast<File>(h);
    return ERROR_SUCCESS;
}

std::uint32_t WindowsPackageFiles::Read(File file, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read) {
    DWORD got = 0;
    // A successful read of 0 bytes marks the end of the file, which is what stops Compare's loop.
    if (!ReadFile(AsHandle(file), buffer, size, &got, nullptr)) return GetLastError();
    *read = got;
    return ERROR_SUCCESS;
}

void WindowsPackageFiles::Close(File file) { CloseHandle(AsHandle(file)); }

WindowsPackageFiles& SystemPackageFiles() {
    // Built on first use and shared by every extraction in the process.
    static WindowsPackageFiles files;
    return files;
}

// SendMessageW blocks until the window procedure answers; any nonzero answer lets the extraction
// continue.
bool UnpackWindowProgress::Report(int percent) {
    // Answered on the window's thread; the answer carries a cancel made since the last one.
    return SendMessageW(window_, WM_UNPACK_PROGRESS, static_cast<WPARAM>(percent), 0) != 0;
}

ExtractedPackage ExtractPackageResource(HMODULE module, const wchar_t* type, WORD resourceId,
                                        const std::wstring& folder, const std::wstring& programName, HWND unpackWindow,
                                        PackageFiles& files) {
    CResourceBlock block;
    // A missing resource raises the last error that FindResourceW, LoadResource or LockResource
    // left.
    if (!block.Load(module, MAKEINTRESOURCEW(resourceId), type)) RaiseLastError();
    UnpackWindowProgress window(unpackWindow);
    return WritePackageFile(files, PackagePath(folder, programName), block.m_pData, block.m_nSize,
                            unpackWindow ? &window : nullptr);
}

ExtractedPackage ExtractPackage(CProgressThread* thread) {
    // No progress thread means a silent run, and the null window turns progress reporting off.
    const HWND window = thread ? thread->DialogWindow() : nullptr;
    return ExtractPackageResource(GetModuleHandleW(nullptr), kPackageResourceType, kPackageResourceId, GetTempFolder(),
                                  ProgramFileName(), window, SystemPackageFiles());
}

}  // namespace perivox
