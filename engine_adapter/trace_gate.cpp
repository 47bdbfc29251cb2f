/*
 * Keeps what the trace session last enabled (logger, level, flags) in atomics and decides, per
 * message, whether to format and write it. Enable publishes level and flags before the logger, and
 * LoggerFor reads the logger first, so a reader never pairs a new logger with old settings. A
 * message is formatted on the stack only once the gate passes, then handed to the TraceWriter.
 */
#include "engine_adapter/trace_gate.h"

#include <cstdio>

namespace haskeld {

void TraceGate::Enable(std::uint64_t logger, std::uint8_t level, std::uint32_t flags) {
    // Level and flags before the logger: a reader that sees the new logger sees its settings.
    level_.store(level, std::memory_order_relaxed);
    flags_.store(flags, std::memory_order_relaxed);
    logger_.store(logger, std::memory_order_release);
}

// Level and flags stay as they were; a zero logger alone makes LoggerFor answer 0.
void TraceGate::Disable() { logger_.store(0, std::memory_order_release); }

std::uint64_t TraceGate::LoggerFor(std::uint8_t level) const {
    const std::uint64_t logger = logger_.load(std::memory_order_acquire);
    if (logger == 0) return 0;
    if ((flags_.load(std::memory_order_relaxed) & kTraceFlagAdapter) == 0) return 0;
    // Lower levels are more severe: enabled at 4, an error (2) or info (4) passes, a verbose
    // message (5) does not.
    if (level_.load(std::memory_order_relaxed) < level) return 0;
    return logger;
}

void WriteGatedTraceV(const TraceGate& gate, TraceWriter& writer, std::uint8_t level, const char* format,
                      va_list args) {
    const std::uint64_t logger = gate.LoggerFor(level);
    if (logger == 0) return;
    char text[kTraceTextBytes];
    // Longer text is cut to 255 characters plus its terminator; an encoding failure writes
    // nothing.
    if (std::vsnprintf(text, sizeof text, format, args) < 0) return;
    writer.WriteTrace(logger, level, text);
}

void WriteGatedTrace(const TraceGate& gate, TraceWriter& writer, std::uint8_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteGatedTraceV(gate, writer, level, format, args);
    va_end(args);
}

TraceGate& ProcessTraceGate() {
    static TraceGate gate;
    return gate;
}

}  // namespace haskeld
