/*
 * Builds the log's path by joining folder, program name, an underscore, the time's low 32 bits and
 * ".log".
 */
#include "installer/package/log_file.h"

namespace perivox {

std::wstring LogPath(const std::wstring& tempFolder, const std::wstring& programName, std::uint64_t secondsSince1970) {
    const std::uint32_t low = static_cast<std::uint32_t>(secondsSince1970);
    return tempFolder + programName + L"_" + std::to_wstring(low) + L".log";
}

}  // namespace perivox
