// Writing the embedded installer package into the temporary folder. The folder belongs to the
// user while the program runs elevated, so nothing that sits at the package's name is
// followed: it is removed, the file is made new, written, reopened for reading with writers
// excluded and checked against the resource, and that read handle is held until the installer
// has opened the package. Portable: the files go through a seam.
#pragma once

#include <cstdint>
#include <string>

namespace perivox {

inline constexpr std::uint32_t kPackageChunkSize = 65536;
// The file at the package's name is not the one written (ERROR_FILE_INVALID).
inline constexpr std::uint32_t kErrorFileInvalid = 1006;

// The files of the temporary folder as the extraction uses them. Results are system codes.
// Nothing is ever removed or opened for writing by name: a link planted at a name would be
// followed.
class PackageFiles {
public:
    using File = std::uintptr_t;  // 0: none

    virtual ~PackageFiles() = default;
    // A new file beside `path` under a name of its own, for writing, shared with nobody.
    virtual std::uint32_t CreateBeside(const std::wstring& path, File* file) = 0;
    virtual std::uint32_t Write(File file, const std::uint8_t* data, std::uint32_t size) = 0;
    // Gives the open file the name `path`, replacing whatever sits there (a link is replaced,
    // never followed).
    virtual std::uint32_t MoveInto(File file, const std::wstring& path) = 0;
    // Removes the open file (whatever its name is now) and closes it.
    virtual void Discard(File file) = 0;
    // Opens a regular file for reading, readers allowed and writers and removers excluded.
    virtual std::uint32_t OpenForReading(const std::wstring& path, File* file) = 0;
    // Up to `size` bytes; 0 read at the end.
    virtual std::uint32_t Read(File file, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read) = 0;
    virtual void Close(File file) = 0;
};

// The unpack window's side of the extraction: the percentage after each chunk.
class UnpackProgress {
public:
    virtual ~UnpackProgress() = default;
    // False: the user cancelled.
    virtual bool Report(int percent) = 0;
};

// The written package: its path and the read handle that keeps writers out until the
// installer has opened it (then Release, or let the holder go).
class ExtractedPackage {
public:
    ExtractedPackage() = default;
    ExtractedPackage(PackageFiles* files, std::wstring path, PackageFiles::File file)
        : files_(files), path_(std::move(path)), file_(file) {}
    ExtractedPackage(ExtractedPackage&& other) noexcept { *this = std::move(other); }
    ExtractedPackage& operator=(ExtractedPackage&& other) noexcept;
    ExtractedPackage(const ExtractedPackage&) = delete;
    ExtractedPackage& operator=(const ExtractedPackage&) = delete;
    ~ExtractedPackage() { Release(); }

    const std::wstring& Path() const { return path_; }
    bool Held() const { return file_ != 0; }
    void Release();

private:
    PackageFiles* files_ = nullptr;
    std::wstring path_;
    PackageFiles::File file_ = 0;
};

// Percent done after `written` of `size` bytes, truncated (the last chunk gives 100).
int ExtractionPercent(std::uint64_t written, std::uint64_t size);

// Writes `size` bytes of `data` to `path` in chunks of 64 KiB, reporting each to `progress`
// (none in a silent run). The file is written under a name of its own and moved to `path`
// when complete. Raises CMsiException: the system's code when the file cannot be made,
// written, moved or reopened (a partial file is removed), kErrorFileInvalid when what is
// reopened is not what was written, 1602 on cancel (the partial file is removed).
ExtractedPackage WritePackageFile(PackageFiles& files, const std::wstring& path, const std::uint8_t* data,
                                  std::uint32_t size, UnpackProgress* progress);

// The program's file name without folder and extension.
std::wstring ProgramBaseName(const std::wstring& modulePath);

// The package's name in `tempFolder` (which ends in a backslash).
std::wstring PackagePath(const std::wstring& tempFolder, const std::wstring& programName);

}  // namespace perivox
