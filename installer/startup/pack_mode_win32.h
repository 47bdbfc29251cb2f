// Pack mode on the system's files, resources and version information.
#pragma once

#include "installer/startup/pack_mode.h"

namespace perivox {

// Each override calls the matching Win32 function and gives its result in the seam's shape: false,
// 0 or a handle of 0 on failure, with GetLastError left as the reason.
class WindowsPackApi : public PackApi {
public:
    std::uint32_t ModuleFileName(wchar_t* buffer, std::uint32_t size) override;
    bool CreateTempFileBeside(const std::wstring& path, std::wstring* temp) override;
    bool CopyOver(const std::wstring& from, const std::wstring& to) override;
    bool MoveFileReplacing(const std::wstring& from, const std::wstring& to) override;
    bool RemoveFile(const std::wstring& path) override;
    Handle BeginUpdate(const std::wstring& path) override;
    bool QueuePackage(Handle update, const void* data, std::uint32_t size) override;
    bool QueueVersion(Handle update, std::uint16_t language, const void* data, std::uint32_t size) override;
    bool EndUpdate(Handle update, bool discard) override;
    Handle OpenExclusive(const std::wstring& path) override;
    // Splits the size the way GetFileSize does; pack mode refuses any package whose high part is
    // nonzero.
    bool FileSize(Handle file, std::uint32_t* low, std::uint32_t* high) override;
    bool Read(Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) override;
    void Close(Handle file) override;
    std::uint32_t VersionInfoSize(const std::wstring& path) override;
    bool VersionInfo(const std::wstring& path, std::uint32_t size, void* block) override;
    // Hands back the length VerQueryValueW gives: characters for a text value and bytes for other
    // values.
    bool QueryValue(const void* block, const std::wstring& path, void** value, std::uint32_t* length) override;
    // Empty when the file cannot be loaded as data, with the last error left by the load.
    std::vector<std::uint16_t> VersionLanguages(const std::wstring& path) override;
    std::uint32_t LastError() override;
    void SetLastError(std::uint32_t code) override;
};

// The start-up's pack: the running program packed around the "-msi" package.
bool PackPackage(const CStartupOptions& options);

}  // namespace perivox
