// The seed tools' files: seed-000, seed-001, ... numbered across all the folders a tool fills,
// with any failure kept for the tool's exit status. Header only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace support::fuzz {

class SeedFiles {
public:
    void Write(const std::filesystem::path& folder, const std::vector<std::uint8_t>& bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%03d", written_++);
        std::ofstream f(folder / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ok_ &= static_cast<bool>(f);
    }
    void Fail() { ok_ = false; }
    bool ok() const { return ok_; }
    int written() const { return written_; }

private:
    int written_ = 0;
    bool ok_ = true;
};

}  // namespace support::fuzz
