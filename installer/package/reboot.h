// Restarting the computer when the user accepts the reboot question: the shutdown privilege
// enabled in the process's token, then the restart requested. Portable: the token and the
// request go through a seam whose real restart is linked into the program only.
#pragma once

#include <cstdint>

namespace perivox {

inline constexpr std::uint32_t kExitWindowsReboot = 0x00000002;  // EWX_REBOOT
// Planned, major reason application, minor reason other.
inline constexpr std::uint32_t kRebootReason = 0x80040000;
inline constexpr std::uint32_t kErrorNotAllAssigned = 1300;

class RebootApi {
public:
    using Token = std::uintptr_t;  // 0: none

    virtual ~RebootApi() = default;
    // The process's token for privilege adjustment and query; false leaves the last error.
    virtual bool OpenProcessToken(Token* token) = 0;
    // The shutdown privilege's local id.
    virtual bool LookupShutdownPrivilege(std::uint64_t* luid) = 0;
    // Enables exactly that privilege, no previous state kept.
    virtual bool EnablePrivilege(Token token, std::uint64_t luid) = 0;
    virtual void CloseToken(Token token) = 0;
    virtual bool RequestRestart(std::uint32_t flags, std::uint32_t reason) = 0;
    virtual std::uint32_t LastError() = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
};

// True when the system accepted the restart request. False leaves the reason as the thread's
// last error (1300 when the privilege is not held); the token is closed either way.
bool RebootSystem(RebootApi& api);

}  // namespace perivox
