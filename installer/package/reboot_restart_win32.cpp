// The one place that asks the system to restart. Linked into the program only, never into a
// test program.
#include <windows.h>

#include "installer/package/reboot_win32.h"

namespace perivox {

namespace {

class WindowsRebootApi final : public WindowsTokenApi {
public:
    bool RequestRestart(std::uint32_t flags, std::uint32_t reason) override {
        return ExitWindowsEx(flags, reason) != FALSE;
    }
};

}  // namespace

bool RebootSystem() {
    WindowsRebootApi api;
    return RebootSystem(api);
}

}  // namespace perivox
