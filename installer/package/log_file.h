// The name of the installer's log in the temporary folder: the program's name, the time in
// seconds since 1970 (its low 32 bits) and ".log", so the name changes every second.
#pragma once

#include <cstdint>
#include <string>

namespace perivox {

// `tempFolder` ends in a backslash.
std::wstring LogPath(const std::wstring& tempFolder, const std::wstring& programName, std::uint64_t secondsSince1970);

}  // namespace perivox
