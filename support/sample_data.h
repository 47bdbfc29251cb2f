// Where the real captures beside the project live, for the few tests that use them.
#pragma once

#include <string>

namespace support {

// The shared data folder as the running program must name it (a Z: path under Wine).
std::string sampleDataDir();

// sampleDataDir() + "/" + relative when that folder exists, else an empty string.
std::string sampleDataPath(const std::string& relative);

}  // namespace support

// Skips the current test with a message when a data folder is absent.
#define SKIP_WITHOUT_SAMPLE_DATA(var, relative)                  \
    const std::string var = ::support::sampleDataPath(relative); \
    if (var.empty()) GTEST_SKIP() << "sample data folder " << (relative) << " is absent"
