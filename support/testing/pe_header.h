// The few fields of a program's or a DLL's PE file header that the tests and the installer road
// read: which machine it is built for and whether a COFF symbol table is referenced.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace support::test {

struct PeFileHeader {
    std::uint16_t machine = 0;      // 0x014C for 32-bit x86, 0x8664 for x64
    std::uint32_t symbolTable = 0;  // file offset of the COFF symbol table, 0 for none
};

// None when `image` is no PE file or is cut short inside the file header.
inline std::optional<PeFileHeader> ReadPeFileHeader(const std::string& image) {
    if (image.size() < 0x40 || image.compare(0, 2, "MZ") != 0) return std::nullopt;
    std::uint32_t at = 0;
    std::memcpy(&at, image.data() + 0x3C, sizeof at);
    // Signature (4), machine (2), section count (2), time stamp (4), symbol table pointer (4).
    if (at > image.size() || image.size() - at < 16 || image.compare(at, 4, std::string("PE\0\0", 4)) != 0)
        return std::nullopt;
    PeFileHeader header;
    std::memcpy(&header.machine, image.data() + at + 4, sizeof header.machine);
    std::memcpy(&header.symbolTable, image.data() + at + 12, sizeof header.symbolTable);
    return header;
}

// The machine field, 0 when the file cannot be read or is no PE file.
template <typename Path>
std::uint16_t PeMachineOfFile(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), {});
    const auto header = ReadPeFileHeader(image);
    return header ? header->machine : 0;
}

}  // namespace support::test
