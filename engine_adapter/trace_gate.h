// The trace provider's gate: what the enable callback last said (logger, level, flags) and the
// one rule for writing. Portable, so the rule is tested natively: Wine never calls the enable
// callback.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace haskeld {

inline constexpr std::uint8_t kTraceError = 2;
inline constexpr std::uint8_t kTraceInfo = 4;
inline constexpr std::uint8_t kTraceVerbose = 5;

// The provider's one enable flag.
inline constexpr std::uint32_t kTraceFlagAdapter = 0x2;

class TraceWriter {
public:
    virtual void WriteTrace(std::uint64_t logger, std::uint8_t level, const char* text) = 0;

protected:
    ~TraceWriter() = default;
};

// The enable callback runs on a thread of the trace service, the members on the service's
// callers: each field is read and written whole.
class TraceGate {
public:
    void Enable(std::uint64_t logger, std::uint8_t level, std::uint32_t flags);
    void Disable();

    // The logger to write to when a message of this level passes, else 0.
    std::uint64_t LoggerFor(std::uint8_t level) const;

private:
    std::atomic<std::uint64_t> logger_{0};
    std::atomic<std::uint8_t> level_{0};
    std::atomic<std::uint32_t> flags_{0};
};

// Longest message text; longer ones are cut. Formatted on the stack: tracing never allocates,
// so it cannot fail a member.
inline constexpr int kTraceTextBytes = 256;

// printf-style; nothing is formatted unless the gate lets the level through.
void WriteGatedTrace(const TraceGate& gate, TraceWriter& writer, std::uint8_t level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void WriteGatedTraceV(const TraceGate& gate, TraceWriter& writer, std::uint8_t level, const char* format, va_list args);

// The process's gate, fed by the provider's enable callback.
TraceGate& ProcessTraceGate();

}  // namespace haskeld
