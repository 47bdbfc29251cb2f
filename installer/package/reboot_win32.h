// The reboot's token steps on the process's real token. The restart request itself is not
// here: it lives in the program's own source, so that no test program can reach it.
#pragma once

#include "installer/package/reboot.h"

namespace perivox {

class WindowsTokenApi : public RebootApi {
public:
    bool OpenProcessToken(Token* token) override;
    bool LookupShutdownPrivilege(std::uint64_t* luid) override;
    bool EnablePrivilege(Token token, std::uint64_t luid) override;
    void CloseToken(Token token) override;
    std::uint32_t LastError() override;
    void SetLastError(std::uint32_t code) override;
};

// The start-up's reboot: the real token and the real restart request (program only).
bool RebootSystem();

}  // namespace perivox
