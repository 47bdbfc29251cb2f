// The operating system as a module under test sees it through its imports: the sensor driver
// behind DeviceIoControl, the Windows version, LocalAlloc and the C runtime's heap (counted,
// and failing on demand), and GetProcAddress (hiding one vein SDK export on demand).
//
// SimulatedOs installs the replacements into one loaded module's import address table and
// puts every slot back when it goes. One at a time: the replacements share one script.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wbf/service_host/import_patch.h"

namespace wbfhost {

// The sensor driver's private control codes.
inline constexpr DWORD kIoctlPassthrough801 = 0x442004;
inline constexpr DWORD kIoctlPassthrough802 = 0x442008;
inline constexpr DWORD kIoctlQueryAlgorithm = 0x44200C;
inline constexpr DWORD kIoctlSetIndicators = 0x442010;

// The handle the simulated driver answers on; any other handle fails with ERROR_INVALID_HANDLE.
HANDLE SimulatedSensorHandle();

// What 0x442008 answers: these bytes, cut to the caller's buffer.
inline constexpr std::uint8_t kPassthrough802Reply[6] = {0x4B, 0x53, 0x08, 0x02, 0x00, 0x01};

// How the driver answers. 0x442004 echoes its input reversed (as many bytes as fit), 0x442008
// answers kPassthrough802Reply; every other code fails with ERROR_INVALID_FUNCTION.
struct DriverScript {
    // 0x44200C: an 8-byte {status, kind} reply, or only the 4-byte status when short.
    std::uint32_t algorithmStatus = 0;
    std::uint32_t algorithmKind = 1;
    bool algorithmShortReply = false;
    DWORD algorithmError = 0;  // non-zero: the call fails with this last error
    // 0x442010: a 4-byte status reply, or only its first two bytes when short.
    std::uint32_t indicatorStatus = 0;
    bool indicatorShortReply = false;
    DWORD indicatorError = 0;
    // 0x442004 and 0x442008.
    DWORD passthroughError = 0;
    std::optional<DWORD> passthroughReplyLimit;  // at most this many bytes returned
};

// One DeviceIoControl call as the driver saw it.
struct DriverCall {
    HANDLE handle;
    DWORD code;
    bool inputNull;
    DWORD inputSize;
    std::vector<std::uint8_t> input;
    bool outputNull;
    DWORD outputSize;
    bool bytesReturnedNull;
    bool overlapped;
    BOOL result;
    DWORD bytesReturned;
};

struct VersionScript {
    std::optional<DWORD> major, minor;  // unset: the real answer
    DWORD error = 0;                    // non-zero: the call fails with this last error
};

class SimulatedOs {
public:
    // Replaces whatever of the set `module` imports (see Replaced) and starts from a fresh
    // script, log and counts.
    explicit SimulatedOs(HMODULE module);
    ~SimulatedOs();
    SimulatedOs(const SimulatedOs&) = delete;
    SimulatedOs& operator=(const SimulatedOs&) = delete;

    DriverScript& Driver();
    VersionScript& Version();
    // The k-th allocation from now fails (0: none); LocalAlloc and the C runtime's malloc,
    // calloc and realloc count apart. Only that one call fails.
    void FailLocalAlloc(unsigned k);
    void FailCrtAlloc(unsigned k);
    void HideSolmirraOrdinal100(bool hide);

    std::vector<DriverCall> DriverCalls() const;
    std::vector<DriverCall> DriverCallsOf(DWORD code) const;
    void ClearDriverCalls();
    // The sizes GetVersionExW was handed, one per call.
    std::vector<DWORD> VersionCalls() const;
    // Every GetProcAddress lookup that asked for an ordinal: {module, ordinal}.
    std::vector<std::pair<HMODULE, unsigned>> OrdinalLookups() const;

    // Blocks the module holds: allocated through its imports and not freed yet.
    std::size_t LocalBlocksHeld() const;
    std::size_t CrtBlocksHeld() const;
    unsigned LocalAllocCalls() const;
    unsigned CrtAllocCalls() const;
    // Frees, for the service, a LocalAlloc block that the module handed over.
    void ServiceLocalFree(void* block);

    // "dll!function" of every replaced import; the C runtime's DLL is whichever the module
    // imports malloc from.
    std::vector<std::string> Replaced() const { return replacements_.Replaced(); }
    // The DLL the module takes malloc from, empty when it imports none.
    std::string CrtDll() const { return crtDll_; }

private:
    ImportReplacements replacements_;
    std::string crtDll_;
};

}  // namespace wbfhost
