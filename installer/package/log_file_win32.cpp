#include "installer/package/log_file_win32.h"

#include <ctime>

#include "installer/package/log_file.h"
#include "installer/package/package_extraction_win32.h"

namespace perivox {

std::wstring MakeLogPath() {
    const std::time_t now = std::time(nullptr);
    return LogPath(GetTempFolder(), ProgramFileName(), static_cast<std::uint64_t>(now));
}

namespace {

bool SameFile(const BY_HANDLE_FILE_INFORMATION& x, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION y{};
    return GetFileInformationByHandle(b, &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

DWORD HeldLogFile::Create(const std::wstring& path) {
    Release();
    // Made new under a name of its own and renamed over whatever sits at the log's name.
    const HANDLE made = CreateFileBeside(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (made == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD rc = RenameOpenFile(made, path);
    BY_HANDLE_FILE_INFORMATION madeInfo{};
    if (rc == ERROR_SUCCESS && !GetFileInformationByHandle(made, &madeInfo)) rc = GetLastError();
    if (rc != ERROR_SUCCESS) {
        FILE_DISPOSITION_INFO dispose{TRUE};
        SetFileInformationByHandle(made, FileDispositionInfo, &dispose, sizeof dispose);
        CloseHandle(made);
        return rc;
    }
    CloseHandle(made);
    // Held open for appending, with writers and readers allowed, so the installer's own opens
    // for writing succeed, and without delete sharing, so nobody can remove or rename it and
    // put a link in its place (the installer itself removes a log it is told to start anew).
    // It must still be the file just made.
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    rc = file_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (rc == ERROR_SUCCESS && !SameFile(madeInfo, file_)) rc = 1006;  // ERROR_FILE_INVALID
    if (rc != ERROR_SUCCESS) Release();
    return rc;
}

void HeldLogFile::Release() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

}  // namespace perivox
