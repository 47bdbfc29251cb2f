/*
 * Tests TraceGate and WriteGatedTrace by passing a RecordingWriter that keeps each written line
 * with its logger and level. The parameterised cases show a line comes out with a nonzero logger,
 * with flag 0x2 among the enabled flags, and with the message level no higher than the enabled
 * level. Further tests show the gate is closed before Enable and after Disable, that a second
 * Enable replaces the first, and that long text is cut to the buffer.
 */
#include "engine_adapter/trace_gate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace haskeld {
namespace {

class RecordingWriter final : public TraceWriter {
public:
    struct Line {
        std::uint64_t logger;
        std::uint8_t level;
        std::string text;
    };
    std::vector<Line> lines;
    void WriteTrace(std::uint64_t logger, std::uint8_t level, const char* text) override {
        // The text is copied into a std::string, so the recorded line stays valid after the writer
        // call returns.
        lines.push_back({logger, level, text});
    }
};

// Any nonzero value will do here; a logger of 0 stands for none attached, as the first gate case
// shows.
constexpr std::uint64_t kLogger = 0x1234'5678'9ABCull;

struct GateCase {
    const char* what;
    std::uint64_t logger;
    std::uint8_t enableLevel;
    std::uint32_t flags;
    std::uint8_t messageLevel;
    bool written;
};

// Named by its text: gtest would otherwise print the struct's padding bytes.
void PrintTo(const GateCase& c, std::ostream* out) { *out << c.what; }

class TraceGateRule : public ::testing::TestWithParam<GateCase> {};

TEST_P(TraceGateRule, WritesOnlyWithLoggerFlagAndLevel) {
    const GateCase c = GetParam();
    TraceGate gate;
    gate.Enable(c.logger, c.enableLevel, c.flags);
    RecordingWriter writer;
    WriteGatedTrace(gate, writer, c.messageLevel, "result %d", 7);
    ASSERT_EQ(writer.lines.size(), c.written ? 1u : 0u) << c.what;
    if (c.written) {
        EXPECT_EQ(writer.lines[0].logger, c.logger);
        EXPECT_EQ(writer.lines[0].level, c.messageLevel);
        EXPECT_EQ(writer.lines[0].text, "result 7");
    }
}

// Cases are named by index, because the what text holds spaces that cannot go into a test name.
// The enabled level must be at least the message level: level 4 admits info but not verbose, and
// level 2 still admits error.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraceGateRule,
    ::testing::Values(GateCase{"no logger attached", 0, 5, kTraceFlagAdapter, kTraceError, false},
                      GateCase{"flags without 0x2", kLogger, 5, 0x1 | 0x4, kTraceError, false},
                      GateCase{"level below the message's", kLogger, 4, kTraceFlagAdapter, kTraceVerbose, false},
                      GateCase{"level equal to the message's", kLogger, 4, kTraceFlagAdapter, kTraceInfo, true},
                      GateCase{"error under verbose", kLogger, 5, kTraceFlagAdapter, kTraceError, true},
                      GateCase{"other flags beside 0x2", kLogger, 2, 0xFFFFFFFFu, kTraceError, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TraceGate, ClosedBeforeAnyEnableAndAfterDisable) {
    TraceGate gate;
    EXPECT_EQ(gate.LoggerFor(kTraceError), 0u);
    gate.Enable(kLogger, 5, kTraceFlagAdapter);
    EXPECT_EQ(gate.LoggerFor(kTraceVerbose), kLogger);
    gate.Disable();
    EXPECT_EQ(gate.LoggerFor(kTraceError), 0u);
}

TEST(TraceGate, LaterEnableReplacesLevelAndFlags) {
    TraceGate gate;
    gate.Enable(kLogger, 5, kTraceFlagAdapter);
    gate.Enable(kLogger + 1, 2, kTraceFlagAdapter);
    // The second Enable's level 2 shuts out info while the first's 5 would have let it through.
    // The logger returned for error is the newer one, not kLogger.
    EXPECT_EQ(gate.LoggerFor(kTraceInfo), 0u);
    EXPECT_EQ(gate.LoggerFor(kTraceError), kLogger + 1);
}

TEST(TraceGate, LongMessageIsCutToTheStackBuffer) {
    TraceGate gate;
    gate.Enable(kLogger, 5, kTraceFlagAdapter);
    RecordingWriter writer;
    const std::string longText(3 * kTraceTextBytes, 'x');
    WriteGatedTrace(gate, writer, kTraceError, "%s", longText.c_str());
    ASSERT_EQ(writer.lines.size(), 1u);
    // Three buffers' worth of x comes out as kTraceTextBytes - 1 characters, with the last byte of
    // the buffer left for the terminating null.
    EXPECT_EQ(writer.lines[0].text, std::string(kTraceTextBytes - 1, 'x'));
}

}  // namespace
}  // namespace haskeld
