/*
 * Builds paths under the folder named by KESTROVA_DATA_DIR and returns one only when stat finds
 * something at that path.
 */
#include "support/sample_data.h"

#include <sys/stat.h>

namespace support {

std::string sampleDataDir() { return KESTROVA_DATA_DIR; }

std::string sampleDataPath(const std::string& relative) {
    std::string path = sampleDataDir() + "/" + relative;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return path;
}

}  // namespace support
