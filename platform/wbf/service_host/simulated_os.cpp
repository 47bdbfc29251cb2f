/*
 * Stands in for operating system and C runtime functions inside one loaded module by pointing its
 * import slots at fakes that share one process-wide State under one mutex. DeviceIoControl answers
 * from a driver script for the simulated sensor handle only, and GetVersionExW either reports a
 * scripted version or passes through. LocalAlloc and the CRT allocators count calls, can fail one
 * chosen call and track the blocks still held, and GetProcAddress records lookups by ordinal and
 * can hide one. Constructing a SimulatedOs resets the state, takes the real functions and then
 * installs the fakes; destroying it restores the slots and resets again, so only one instance at a
 * time gives meaningful results.
 */
#include "platform/wbf/service_host/simulated_os.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/wbf/service_host/pe_image.h"

namespace wbfhost {
namespace {

using DeviceIoControlFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using GetVersionExWFn = BOOL(WINAPI*)(LPOSVERSIONINFOW);
using LocalAllocFn = HLOCAL(WINAPI*)(UINT, SIZE_T);
using LocalFreeFn = HLOCAL(WINAPI*)(HLOCAL);
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using MallocFn = void*(__cdecl*)(std::size_t);
using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFn = void*(__cdecl*)(void*, std::size_t);
using FreeFn = void(__cdecl*)(void*);

// The real function pointers are written only by the constructor, before any fake is installed;
// everything else is read and written under `lock`.
struct State {
    std::mutex lock;
    DriverScript driver;
    VersionScript version;
    bool hide100 = false;
    std::vector<DriverCall> driverCalls;
    std::vector<DWORD> versionCalls;
    std::vector<std::pair<HMODULE, unsigned>> lookups;
    std::set<void*> localHeld, crtHeld;
    unsigned localCalls = 0, crtCalls = 0;
    unsigned localFailAt = 0, crtFailAt = 0;  // absolute call numbers; 0: none

    // The real functions, from the slots the replacements took over.
    GetVersionExWFn realGetVersionExW = nullptr;
    LocalAllocFn realLocalAlloc = nullptr;
    LocalFreeFn realLocalFree = nullptr;
    GetProcAddressFn realGetProcAddress = nullptr;
    MallocFn realMalloc = nullptr;
    CallocFn realCalloc = nullptr;
    ReallocFn realRealloc = nullptr;
    FreeFn realFree = nullptr;

    // The real function pointers are left alone, since restored slots no longer reach the fakes.
    void Reset() {
        driver = {};
        version = {};
        hide100 = false;
        driverCalls.clear();
        versionCalls.clear();
        lookups.clear();
        localHeld.clear();
        crtHeld.clear();
        localCalls = crtCalls = localFailAt = crtFailAt = 0;
    }
};

// A function-local static, built on first use.
State& S() {
    static State state;
    return state;
}

// Any other handle is rejected with ERROR_INVALID_HANDLE.
HANDLE const kSensorHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5E45));

// Called with the state lock held; records the rejected call with a FALSE result and a count of
// zero, then sets the error the caller sees.
BOOL Fail(DWORD error, LPDWORD bytesReturned, DriverCall& call) {
    if (bytesReturned) *bytesReturned = 0;
    call.result = FALSE;
    call.bytesReturned = 0;
    S().driverCalls.push_back(call);
    SetLastError(error);
    return FALSE;
}

// Every call is recorded, rejected ones included, and its input bytes are copied before any check;
// an OVERLAPPED is only noted, and the call still completes at once.
BOOL WINAPI FakeDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    DriverCall call{device,
                    code,
                    in == nullptr,
                    inSize,
                    {},
                    out == nullptr,
                    outSize,
                    bytesReturned == nullptr,
                    overlapped != nullptr,
                    FALSE,
                    0};
    if (in && inSize) {
        const auto* bytes = static_cast<const std::uint8_t*>(in);
        call.input.assign(bytes, bytes + inSize);
    }
    if (device != kSensorHandle) return Fail(ERROR_INVALID_HANDLE, bytesReturned, call);
    // Synchronous calls need somewhere to put the count.
    if (!bytesReturned) return Fail(ERROR_INVALID_PARAMETER, bytesReturned, call);
    auto* reply = static_cast<std::uint8_t*>(out);
    DWORD n = 0;
    switch (code) {
    case kIoctlQueryAlgorithm: {
        if (s.driver.algorithmError) return Fail(s.driver.algorithmError, bytesReturned, call);
        // A short reply carries only the status; the full one is 8 bytes, status then kind.
        n = s.driver.algorithmShortReply ? 4 : 8;
        if (!reply || outSize < n) return Fail(ERROR_INSUFFICIENT_BUFFER, bytesReturned, call);
        std::memcpy(reply, &s.driver.algorithmStatus, 4);
        if (n == 8) std::memcpy(reply + 4, &s.driver.algorithmKind, 4);
        break;
    }
    case kIoctlSetIndicators:
        if (s.driver.indicatorError) return Fail(s.driver.indicatorError, bytesReturned, call);
        // The input must hold at least 2 bytes; the reply is the first 2 or 4 bytes of the
        // scripted status.
        if (!in || inSize < 2) return Fail(ERROR_INVALID_PARAMETER, bytesReturned, call);
        n = s.driver.indicatorShortReply ? 2 : 4;
        if (!reply || outSize < n) return Fail(ERROR_INSUFFICIENT_BUFFER, bytesReturned, call);
        std::memcpy(reply, &s.driver.indicatorStatus, n);
        break;
    case kIoctlPassthrough801:
    case kIoctlPassthrough802: {
        if (s.driver.passthroughError) return Fail(s.driver.passthroughError, bytesReturned, call);
        if (code == kIoctlPassthrough801) {
            // The reply is the input reversed, cut to the smaller buffer: a 5-byte input and a
            // 3-byte output give in[4], in[3], in[2]. With a zero-size input, n is 0 and the empty
            // copy is never read.
            n = (in && reply) ? std::min(inSize, outSize) : 0;
            for (DWORD i = 0; i < n; ++i) reply[i] = call.input[inSize - 1 - i];
        } else {
            // A fixed reply, cut to the output size.
            n = reply ? std::min<DWORD>(sizeof kPassthrough802Reply, outSize) : 0;
            if (n) std::memcpy(reply, kPassthrough802Reply, n);
        }
        // The limit only lowers the reported count; bytes already copied stay in the buffer.
        if (s.driver.passthroughReplyLimit) n = std::min(n, *s.driver.passthroughReplyLimit);
        break;
    }
    default:
        return Fail(ERROR_INVALID_FUNCTION, bytesReturned, call);
    }
    *bytesReturned = n;
    call.result = TRUE;
    call.bytesReturned = n;
    s.driverCalls.push_back(call);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The script is read under the lock, but the real function runs outside it. A scripted error wins
// over both the pass-through and the fake; the recorded size is 0 for a null record.
BOOL WINAPI FakeGetVersionExW(LPOSVERSIONINFOW info) {
    State& s = S();
    DWORD size = 0;
    bool faked = false;
    DWORD error = 0, major = 0, minor = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        size = info ? info->dwOSVersionInfoSize : 0;
        s.versionCalls.push_back(size);
        faked = s.version.major.has_value();
        error = s.version.error;
        major = s.version.major.value_or(0);
        minor = s.version.minor.value_or(0);
    }
    if (error) {
        SetLastError(error);
        return FALSE;
    }
    if (!faked) return s.realGetVersionExW(info);
    // The system's own size rule: the plain or the extended record, nothing else.
    if (!info || (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Everything after dwOSVersionInfoSize is zeroed, so fields the fake does not set read as
    // zero, the extended ones included.
    std::memset(reinterpret_cast<std::uint8_t*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

// Counts every call, the failing one too, and fires once: with 3 calls so far, FailLocalAlloc(2)
// sets 5, call 4 succeeds, call 5 fails and the trigger clears.
bool TakeFailure(unsigned& calls, unsigned& failAt) {
    ++calls;
    if (failAt && calls == failAt) {
        failAt = 0;
        return true;
    }
    return false;
}

HLOCAL WINAPI FakeLocalAlloc(UINT flags, SIZE_T bytes) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (TakeFailure(s.localCalls, s.localFailAt)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The real allocator runs under the lock so the count and the held set change together.
    HLOCAL block = s.realLocalAlloc(flags, bytes);
    if (block) s.localHeld.insert(block);
    return block;
}

HLOCAL WINAPI FakeLocalFree(HLOCAL block) {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // An untracked block is simply not found; the real free still runs, outside the lock.
        s.localHeld.erase(block);
    }
    return s.realLocalFree(block);
}

// Only lookups by ordinal are recorded or can be hidden; lookups by name pass straight through.
FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
    State& s = S();
    if (IS_INTRESOURCE(name)) {
        const unsigned ordinal = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
        bool hide = false;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            s.lookups.emplace_back(module, ordinal);
            hide = s.hide100 && ordinal == 100;
        }
        // Hides ordinal 100 only for the module loaded as Solmirra.dll, and only while the switch
        // is on.
        if (hide && module && module == GetModuleHandleW(L"Solmirra.dll")) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    }
    return s.realGetProcAddress(module, name);
}

void* __cdecl FakeMalloc(std::size_t bytes) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (TakeFailure(s.crtCalls, s.crtFailAt)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = s.realMalloc(bytes);
    if (p) s.crtHeld.insert(p);
    return p;
}

void* __cdecl FakeCalloc(std::size_t count, std::size_t bytes) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (TakeFailure(s.crtCalls, s.crtFailAt)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = s.realCalloc(count, bytes);
    if (p) s.crtHeld.insert(p);
    return p;
}

void* __cdecl FakeRealloc(void* old, std::size_t bytes) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (TakeFailure(s.crtCalls, s.crtFailAt)) {
        errno = ENOMEM;
        return nullptr;  // the old block stays as it was
    }
    void* p = s.realRealloc(old, bytes);
    // Success moves tracking from `old` to the new block; a size of 0 with a null result counts
    // the old block as freed; any other null result leaves it held.
    if (p || bytes == 0) s.crtHeld.erase(old);
    if (p) s.crtHeld.insert(p);
    return p;
}

void __cdecl FakeFree(void* p) {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.crtHeld.erase(p);
    }
    s.realFree(p);
}

template <typename Fn>
Fn Kernel(HMODULE kernel, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

// Keeps the lookup made beforehand when the module does not import the function and Replace
// answers null.
template <typename Fn>
void Take(Fn& real, void* original) {
    if (original) real = reinterpret_cast<Fn>(original);
}

}  // namespace

HANDLE SimulatedSensorHandle() { return kSensorHandle; }

SimulatedOs::SimulatedOs(HMODULE module) {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.Reset();
    }
    // The real functions first, so that a replacement never calls a null one.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    s.realGetVersionExW = Kernel<GetVersionExWFn>(kernel, "GetVersionExW");
    s.realLocalAlloc = Kernel<LocalAllocFn>(kernel, "LocalAlloc");
    s.realLocalFree = Kernel<LocalFreeFn>(kernel, "LocalFree");
    s.realGetProcAddress = Kernel<GetProcAddressFn>(kernel, "GetProcAddress");
    s.realMalloc = &std::malloc;
    s.realCalloc = &std::calloc;
    s.realRealloc = &std::realloc;
    s.realFree = &std::free;

    const std::string k32 = "KERNEL32.dll";
    // No real DeviceIoControl is kept, because the fake never forwards a call.
    replacements_.Replace(module, k32, "DeviceIoControl", reinterpret_cast<void*>(&FakeDeviceIoControl));
    Take(s.realGetVersionExW,
         replacements_.Replace(module, k32, "GetVersionExW", reinterpret_cast<void*>(&FakeGetVersionExW)));
    Take(s.realLocalAlloc, replacements_.Replace(module, k32, "LocalAlloc", reinterpret_cast<void*>(&FakeLocalAlloc)));
    Take(s.realLocalFree, replacements_.Replace(module, k32, "LocalFree", reinterpret_cast<void*>(&FakeLocalFree)));
    Take(s.realGetProcAddress,
         replacements_.Replace(module, k32, "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress)));

    // The CRT is taken to be the first DLL that imports malloc by name, and all four heap
    // functions are replaced from it; with none found, no CRT function is replaced and the std::
    // functions stay as the reals.
    for (const ImportedModule& m : ModuleImports(module))
        for (const ImportEntry& e : m.entries)
            if (!e.byOrdinal && e.name == "malloc" && crtDll_.empty()) crtDll_ = m.dll;
    if (!crtDll_.empty()) {
        // The module's own heap functions, so that its blocks and ours come from one heap.
        Take(s.realMalloc, replacements_.Replace(module, crtDll_, "malloc", reinterpret_cast<void*>(&FakeMalloc)));
        Take(s.realCalloc, replacements_.Replace(module, crtDll_, "calloc", reinterpret_cast<void*>(&FakeCalloc)));
        Take(s.realRealloc, replacements_.Replace(module, crtDll_, "realloc", reinterpret_cast<void*>(&FakeRealloc)));
        Take(s.realFree, replacements_.Replace(module, crtDll_, "free", reinterpret_cast<void*>(&FakeFree)));
    }
}

SimulatedOs::~SimulatedOs() {
    // The slots go back before the state resets, so the module no longer reaches a fake while it
    // is being cleared.
    replacements_.Restore();
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.Reset();
}

// References into the shared state; changes apply from the next faked call.
DriverScript& SimulatedOs::Driver() { return S().driver; }
VersionScript& SimulatedOs::Version() { return S().version; }

void SimulatedOs::FailLocalAlloc(unsigned k) {
    std::lock_guard<std::mutex> guard(S().lock);
    // Relative to the calls so far: k = 1 fails the very next call, and 0 cancels a pending
    // failure.
    S().localFailAt = k ? S().localCalls + k : 0;
}

void SimulatedOs::FailCrtAlloc(unsigned k) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().crtFailAt = k ? S().crtCalls + k : 0;
}

void SimulatedOs::HideSolmirraOrdinal100(bool hide) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().hide100 = hide;
}

std::vector<DriverCall> SimulatedOs::DriverCalls() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().driverCalls;
}

// Copies the record under the lock through DriverCalls, then filters the copy.
std::vector<DriverCall> SimulatedOs::DriverCallsOf(DWORD code) const {
    std::vector<DriverCall> out;
    for (const DriverCall& c : DriverCalls())
        if (c.code == code) out.push_back(c);
    return out;
}

void SimulatedOs::ClearDriverCalls() {
    std::lock_guard<std::mutex> guard(S().lock);
    S().driverCalls.clear();
}

std::vector<DWORD> SimulatedOs::VersionCalls() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().versionCalls;
}

std::vector<std::pair<HMODULE, unsigned>> SimulatedOs::OrdinalLookups() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().lookups;
}

std::size_t SimulatedOs::LocalBlocksHeld() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().localHeld.size();
}

std::size_t SimulatedOs::CrtBlocksHeld() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().crtHeld.size();
}

unsigned SimulatedOs::LocalAllocCalls() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().localCalls;
}

unsigned SimulatedOs::CrtAllocCalls() const {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().crtCalls;
}

// Frees a block the module handed out the way the service would, removing it from the held set so
// LocalBlocksHeld stays right.
void SimulatedOs::ServiceLocalFree(void* block) {
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.localHeld.erase(block);
    }
    s.realLocalFree(block);
}

}  // namespace wbfhost
