/*
 * Writes the package bytes through the PackageFiles seam and returns the reader that holds the
 * result. WritePackageFile creates a file beside the target and writes it chunk by chunk with
 * progress. It then renames the file into place, reopens it by name and compares it byte for byte.
 * A failure discards the partial file or closes the reader, then raises CMsiException.
 * ExtractedPackage owns that reader and closes it through the same seam on Release, destruction or
 * move-assignment.
 */
#include "installer/package/package_extraction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "installer/core/msi_api.h"
#include "installer/core/msi_exception.h"

namespace perivox {

ExtractedPackage& ExtractedPackage::operator=(ExtractedPackage&& other) noexcept {
    if (this != &other) {
        // Closes any reader this holder had before taking over the other's, so no handle is left
        // open.
        Release();
        files_ = other.files_;
        path_ = std::move(other.path_);
        file_ = other.file_;
        // Zeroed so the moved-from holder's Release and destructor no longer close the handle now
        // owned here.
        other.file_ = 0;
    }
    return *this;
}

void ExtractedPackage::Release() {
    // Both a seam and a handle are needed; a default holder has neither and does nothing.
    if (file_ && files_) files_->Close(file_);
    file_ = 0;
}

int ExtractionPercent(std::uint64_t written, std::uint64_t size) {
    // An empty package counts as done, which also keeps the division below from dividing by zero.
    if (size == 0) return 100;
    // Example: 65536 of 100000 bytes gives 65.536, truncated to 65.
    return static_cast<int>(static_cast<double>(written) / static_cast<double>(size) * 100.0);
}

namespace {

// Ends a failed extraction: the partial file removed, the failure raised.
[[noreturn]] void Abandon(PackageFiles& files, PackageFiles::File file, std::uint32_t code) {
    files.Discard(file);
    throw CMsiException(code);
}

// Whether the file holds exactly `size` bytes of `data`.
std::uint32_t Compare(PackageFiles& files, PackageFiles::File file, const std::uint8_t* data, std::uint32_t size) {
    std::vector<std::uint8_t> buffer(kPackageChunkSize);
    std::uint64_t offset = 0;
    for (;;) {
        std::uint32_t got = 0;
        const std::uint32_t rc = files.Read(file, buffer.data(), kPackageChunkSize, &got);
        if (rc != kErrorSuccess) return rc;
        if (got == 0) break;
        // A file longer than `size` is caught here before memcmp could read past `data`; a shorter
        // one reaches got 0 early and fails the final check.
        if (offset + got > size || std::memcmp(buffer.data(), data + offset, got) != 0) return kErrorFileInvalid;
        offset += got;
    }
    return offset == size ? kErrorSuccess : kErrorFileInvalid;
}

}  // namespace

ExtractedPackage WritePackageFile(PackageFiles& files, const std::wstring& path, const std::uint8_t* data,
                                  std::uint32_t size, UnpackProgress* progress) {
    PackageFiles::File file = 0;
    std::uint32_t rc = files.CreateBeside(path, &file);
    if (rc != kErrorSuccess) throw CMsiException(rc);

    std::uint64_t written = 0;
    while (written < size) {
        const std::uint32_t chunk =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kPackageChunkSize, size - written));
        rc = files.Write(file, data + written, chunk);
        if (rc != kErrorSuccess) Abandon(files, file, rc);
        written += chunk;
        // A false answer means the user cancelled; the partial file is removed before the cancel
        // code is raised.
        if (progress && !progress->Report(ExtractionPercent(written, size)))
            Abandon(files, file, kErrorInstallUserExit);
    }
    // Whatever sits at the name (an old package, a planted link) is replaced, not followed.
    rc = files.MoveInto(file, path);
    if (rc != kErrorSuccess) Abandon(files, file, rc);
    files.Close(file);

    // Only a read handle may be held: a held write handle makes the installer's open fail.
    // What the name holds now must be what was written.
    PackageFiles::File reader = 0;
    rc = files.OpenForReading(path, &reader);
    if (rc != kErrorSuccess) throw CMsiException(rc);
    // The reader starts at offset 0, so Compare walks the whole file from its first byte.
    rc = Compare(files, reader, data, size);
    if (rc != kErrorSuccess) {
        files.Close(reader);
        throw CMsiException(rc);
    }
    return ExtractedPackage(&files, path, reader);
}

std::wstring ProgramBaseName(const std::wstring& modulePath) {
    const std::size_t slash = modulePath.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? modulePath : modulePath.substr(slash + 1);
    // Searched only in the part after the last slash, so a dot in a folder name is ignored; only
    // the last extension goes, so "C:\x.y\setup.tar.exe" gives "setup.tar".
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

std::wstring PackagePath(const std::wstring& tempFolder, const std::wstring& programName) {
    return tempFolder + programName + L".msi";
}

}  // namespace perivox
