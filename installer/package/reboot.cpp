#include "installer/package/reboot.h"

namespace perivox {

namespace {

// Closes the token without losing the error that ended the attempt.
bool Fail(RebootApi& api, RebootApi::Token token) {
    const std::uint32_t error = api.LastError();
    api.CloseToken(token);
    api.SetLastError(error);
    return false;
}

}  // namespace

bool RebootSystem(RebootApi& api) {
    RebootApi::Token token = 0;
    if (!api.OpenProcessToken(&token)) return false;
    std::uint64_t luid = 0;
    if (!api.LookupShutdownPrivilege(&luid)) return Fail(api, token);
    if (!api.EnablePrivilege(token, luid)) return Fail(api, token);
    // A successful adjustment still reports a privilege the token does not hold.
    if (api.LastError() != 0) return Fail(api, token);
    api.CloseToken(token);
    return api.RequestRestart(kExitWindowsReboot, kRebootReason);
}

}  // namespace perivox
