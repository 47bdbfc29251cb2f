// A scan library stand-in for the SDK's scanner component: frames and sizes set by the test,
// failures injected per operation, and a log of every call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fpsdk::test {

struct FakeScanLibrary {
    std::uint32_t size[3] = {320, 480, 320 * 480};
    std::vector<std::uint8_t> frame;             // served by getImage; grey 128 when empty
    std::map<std::string, std::uint32_t> fails;  // operation name -> last error it leaves
    bool openFails = false;
    std::uint32_t fakeCount = 0;   // device parameter 6
    std::vector<std::string> log;  // "open", "size", "options 0x1 0x0", ...
    std::uint32_t lastError = 0;
    int openHandles = 0;
};

// Registers the stand-in as the scanner calls and the built-in table as the one parameter 4
// installs; null takes both away again.
void InstallFakeScanLibrary(FakeScanLibrary* fake);

}  // namespace fpsdk::test
