// What every engine member shares: the trace calls and the boundary that turns an escaping
// exception into an HRESULT. No member may throw into the service.
#pragma once

#include <new>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/trace_gate.h"
#include "platform/wbf/wbf_types.h"

namespace haskeld {

void Trace(std::uint8_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Entry and exit at the verbose level, the exit with the HRESULT; an exception ends the member
// with E_OUTOFMEMORY (allocation) or E_FAIL.
template <typename Body>
KstHResult RunMember(const char* name, Body&& body) noexcept {
    Trace(kTraceVerbose, "%s: enter", name);
    KstHResult hr;
    try {
        hr = body();
    } catch (const std::bad_alloc&) {
        Trace(kTraceError, "%s: out of memory", name);
        hr = E_OUTOFMEMORY;
    } catch (...) {
        Trace(kTraceError, "%s: unexpected exception", name);
        hr = E_FAIL;
    }
    Trace(kTraceVerbose, "%s: exit 0x%08X", name, static_cast<unsigned>(hr));
    return hr;
}

}  // namespace haskeld
