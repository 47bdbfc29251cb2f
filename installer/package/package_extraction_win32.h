// The extraction's Win32 side: the package resource, the temporary folder, the files seam on
// the system's files and the unpack window's percentages.
#pragma once

#include <windows.h>

#include <string>

#include "installer/package/package_extraction.h"

class CProgressThread;

// A locked resource of a module. Nothing is released when the holder ends: the data lives as
// long as the module.
class CResourceBlock {
public:
    // True when the data pointer is valid; else the thread's last error says why.
    bool Load(HMODULE module, const wchar_t* name, const wchar_t* type);
    void Reset();

    HGLOBAL m_hData = nullptr;
    DWORD m_nSize = 0;
    const BYTE* m_pData = nullptr;
};

namespace perivox {

// The embedded package: resource "MSI" 1027 of the program's own module.
inline constexpr WORD kPackageResourceId = 1027;
inline constexpr wchar_t kPackageResourceType[] = L"MSI";

// The user's temporary folder, ending in a backslash; raises CMsiException with the system's
// code when there is none.
std::wstring GetTempFolder();

// The running program's file name without folder and extension.
std::wstring ProgramFileName();

// The seam on the system's files. Names are only ever created new or replaced by a rename,
// so a link at a name is never followed.
class WindowsPackageFiles : public PackageFiles {
public:
    std::uint32_t CreateBeside(const std::wstring& path, File* file) override;
    std::uint32_t Write(File file, const std::uint8_t* data, std::uint32_t size) override;
    std::uint32_t MoveInto(File file, const std::wstring& path) override;
    void Discard(File file) override;
    std::uint32_t OpenForReading(const std::wstring& path, File* file) override;
    std::uint32_t Read(File file, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read) override;
    void Close(File file) override;
};

// A new file beside `path` under a name of its own (CREATE_NEW, so nothing is followed),
// with `access` (DELETE is added: the file is renamed or removed through the handle) and
// `share`; INVALID_HANDLE_VALUE with the last error set when none can be made.
HANDLE CreateFileBeside(const std::wstring& path, DWORD access, DWORD share);
// Renames the file of `file` to `path`, replacing what sits there; 0 or the system's code.
DWORD RenameOpenFile(HANDLE file, const std::wstring& path);

// The process's instance.
WindowsPackageFiles& SystemPackageFiles();

// The percentages as WM_UNPACK_PROGRESS to the unpack window, answered on its thread.
class UnpackWindowProgress : public UnpackProgress {
public:
    explicit UnpackWindowProgress(HWND window) : window_(window) {}
    bool Report(int percent) override;

private:
    HWND window_;
};

// Writes resource `resourceId` of type `type` in `module` as `programName`.msi in `folder`,
// with the percentages to `unpackWindow` (null: a silent run). Raises CMsiException.
ExtractedPackage ExtractPackageResource(HMODULE module, const wchar_t* type, WORD resourceId,
                                        const std::wstring& folder, const std::wstring& programName, HWND unpackWindow,
                                        PackageFiles& files);

// The start-up's extraction: the program's own package into the temporary folder under the
// program's name, the unpack window of `thread` told (none in a silent run). Hold the result
// until the installer has opened the package.
ExtractedPackage ExtractPackage(CProgressThread* thread);

}  // namespace perivox
