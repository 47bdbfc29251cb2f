// Pack mode: a copy of the running program with another installer package as its embedded
// package and new version texts and numbers. The copy is made under a temporary name beside
// the output and takes the output's name only once it is complete, so a failed pack never
// leaves a runnable program with the old package. Portable: the system's calls go through a
// seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace perivox {

class CStartupOptions;

// The largest package that fits: 0x0FFFFFFE bytes.
inline constexpr std::uint64_t kMaxPackageSize = 0x0FFFFFFE;
// GetModuleFileNameW's buffer: a path that fills it may have been cut.
inline constexpr std::uint32_t kModulePathSize = 260;

// The codes of our own refusals (the system's calls leave theirs).
inline constexpr std::uint32_t kErrorInvalidData = 13;             // ERROR_INVALID_DATA
inline constexpr std::uint32_t kErrorHandleEof = 38;               // ERROR_HANDLE_EOF
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;     // ERROR_INSUFFICIENT_BUFFER
inline constexpr std::uint32_t kErrorFileTooLarge = 223;           // ERROR_FILE_TOO_LARGE
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;  // ERROR_RESOURCE_TYPE_NOT_FOUND

inline constexpr wchar_t kPackInvalidParameters[] =
    L"Invalid msi packer parameters. Should be -pack -msi MsiFileName -out ResultFileName "
    L"-prname ProductName -filedsc FileDescription -ver Version";
inline constexpr wchar_t kPackFailedFormat[] = L"Can't pack MSI file %s to %s.\nError: %d";

// What pack mode needs of the system, shaped like the calls it stands for. False or 0 is a
// failure that leaves its reason as the last error.
class PackApi {
public:
    using Handle = std::uintptr_t;  // 0: none

    virtual ~PackApi() = default;
    // GetModuleFileNameW of the program: characters written without the terminating zero.
    virtual std::uint32_t ModuleFileName(wchar_t* buffer, std::uint32_t size) = 0;
    // A new, empty file with a unique name in the folder of `path`.
    virtual bool CreateTempFileBeside(const std::wstring& path, std::wstring* temp) = 0;
    // Overwrites an existing `to`.
    virtual bool CopyOver(const std::wstring& from, const std::wstring& to) = 0;
    // Replaces an existing `to`.
    virtual bool MoveFileReplacing(const std::wstring& from, const std::wstring& to) = 0;
    virtual bool RemoveFile(const std::wstring& path) = 0;

    // A resource update that keeps the file's resources.
    virtual Handle BeginUpdate(const std::wstring& path) = 0;
    // Resource "MSI" 1027, language neutral.
    virtual bool QueuePackage(Handle update, const void* data, std::uint32_t size) = 0;
    // RT_VERSION 1 in `language`.
    virtual bool QueueVersion(Handle update, std::uint16_t language, const void* data, std::uint32_t size) = 0;
    virtual bool EndUpdate(Handle update, bool discard) = 0;

    // An existing file for reading, shared with nobody.
    virtual Handle OpenExclusive(const std::wstring& path) = 0;
    // GetFileSize: the low and high parts.
    virtual bool FileSize(Handle file, std::uint32_t* low, std::uint32_t* high) = 0;
    virtual bool Read(Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) = 0;
    virtual void Close(Handle file) = 0;

    virtual std::uint32_t VersionInfoSize(const std::wstring& path) = 0;
    virtual bool VersionInfo(const std::wstring& path, std::uint32_t size, void* block) = 0;
    // VerQueryValueW: the value's place in `block` and its length (characters for a text,
    // bytes otherwise).
    virtual bool QueryValue(const void* block, const std::wstring& path, void** value, std::uint32_t* length) = 0;
    // The languages in which the file has its version resource.
    virtual std::vector<std::uint16_t> VersionLanguages(const std::wstring& path) = 0;

    virtual std::uint32_t LastError() = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
};

// The four version numbers of a "-ver" text: tokens at ".", empty ones skipped, each its
// leading decimal digits (0 without any), missing ones 0, after the fourth ignored. False when
// one is above 65535, which would spill into its neighbour.
bool ParseVersionNumbers(const std::wstring& text, std::uint16_t numbers[4]);

// Writes the text's UTF-16 units over the value of `room` characters (terminating zero
// included) at `value`, keeping the rest of the room; false when it does not fit.
bool CopyIntoRoom(void* value, std::uint32_t room, const std::wstring& text);

// The version block of `path`, its four texts and numbers rewritten from the options, queued
// into `update` in every language the file has it in. Only the block itself is written back.
bool RewriteVersionInfo(PackApi& api, const CStartupOptions& options, PackApi::Handle update, const std::wstring& path);

// The failure box's text: kPackFailedFormat with the two paths and the code.
std::wstring PackFailedText(const std::wstring& msi, const std::wstring& out, std::uint32_t code);

// True when the packed program was written completely to the "-out" path; false leaves the
// reason as the last error and the "-out" path as it was.
bool PackPackage(PackApi& api, const CStartupOptions& options);

}  // namespace perivox
