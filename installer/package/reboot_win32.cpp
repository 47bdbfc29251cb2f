/*
 * Carries out the reboot's token steps with the Win32 security calls. The seam's integer token and
 * 64-bit privilege id are converted to and from HANDLE and LUID.
 */
#include "installer/package/reboot_win32.h"

#include <windows.h>

namespace perivox {

// Compile-time checks that the portable constants in reboot.h equal the SDK's values.
static_assert(kExitWindowsReboot == EWX_REBOOT);
static_assert(kRebootReason == (SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_OTHER));
static_assert(kErrorNotAllAssigned == ERROR_NOT_ALL_ASSIGNED);

bool WindowsTokenApi::OpenProcessToken(Token* token) {
    HANDLE h = nullptr;
    if (!::OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &h)) return false;
    *token = reinterpret_cast<Token>(h);
    return true;
}

bool WindowsTokenApi::LookupShutdownPrivilege(std::uint64_t* luid) {
    LUID id{};
    if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &id)) return false;
    *luid = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id.HighPart)) << 32) | id.LowPart;
    return true;
}

bool WindowsTokenApi::EnablePrivilege(Token token, std::uint64_t luid) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid.LowPart = static_cast<DWORD>(luid);
    privileges.Privileges[0].Luid.HighPart = static_cast<LONG>(luid >> 32);
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Returns true even when the privilege was not assigned; RebootSystem then reads the last
    // error, 1300 in that case.
    return AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
}

void WindowsTokenApi::CloseToken(Token token) { CloseHandle(reinterpret_cast<HANDLE>(token)); }

std::uint32_t WindowsTokenApi::LastError() { return GetLastError(); }

void WindowsTokenApi::SetLastError(std::uint32_t code) { ::SetLastError(code); }

}  // namespace perivox
