#include "engine_adapter/member_support.h"

#include <cstdarg>

namespace haskeld {

void Trace(std::uint8_t level, const char* format, ...) {
    // Cheap when no logger listens: the gate is asked before anything is formatted.
    if (ProcessTraceGate().LoggerFor(level) == 0) return;
    va_list args;
    va_start(args, format);
    WriteGatedTraceV(ProcessTraceGate(), CurrentSystem(), level, format, args);
    va_end(args);
}

}  // namespace haskeld
