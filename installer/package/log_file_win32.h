// The installer's log file: its name in the temporary folder, and the file made there before
// the installer is told to write to it, so that a link planted at the name is never followed.
#pragma once

#include <windows.h>

#include <string>

namespace perivox {

// The temporary folder, the program's name and the current time; raises CMsiException when
// there is no temporary folder.
std::wstring MakeLogPath();

// A new, empty file at the log's name, held so that nobody can remove, rename or replace it
// while the installer writes to it (writers and readers may still open it).
class HeldLogFile {
public:
    HeldLogFile() = default;
    HeldLogFile(const HeldLogFile&) = delete;
    HeldLogFile& operator=(const HeldLogFile&) = delete;
    ~HeldLogFile() { Release(); }

    // The file is made new and renamed over whatever sits at the name (a link is replaced, not
    // followed). 0 or the system's code; enable the installer's log only on 0.
    DWORD Create(const std::wstring& path);
    void Release();
    bool Held() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace perivox
