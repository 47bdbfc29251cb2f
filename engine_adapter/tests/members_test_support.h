// The fixtures of the member tests: a pipeline as the service hands it to Attach (a sensor
// handle, no engine handle yet), the fake system reset and tracing off, and no local block left
// at the end; with the in-memory storage installed for the members that reach it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine_adapter/adapter_context.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/tests/fake_adapter_system.h"
#include "engine_adapter/tests/stored_records.h"
#include "engine_adapter/trace_gate.h"
#include "engine_adapter/vein_engine.h"
#include "platform/wbf/storage_standin.h"

namespace haskeld::test {

inline constexpr KstHResult kStorageDenied = static_cast<KstHResult>(0x80070005u);

// The indicator patterns the driver was asked for: {failure level, success level}.
using Lights = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
inline const Lights kNoLights{};
inline const Lights kFailureLights{{100, 0}};
inline const Lights kSuccessLights{{0, 100}};

class MembersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fake().Reset();
        ProcessTraceGate().Disable();
        pipeline.SensorHandle = reinterpret_cast<void*>(0x5E50);
        pipeline.EngineHandle = KstWinBioInvalidHandle();
    }
    void ExpectNoLocalBlocks() { EXPECT_TRUE(Fake().live.empty()) << "local blocks left behind"; }
    AdapterContext* context() { return ContextOf(&pipeline); }

    WINBIO_PIPELINE pipeline{};
};

// The fake vein SDK scores two images of the same mark 600, of different marks 100; a unit
// still attached at the end must detach cleanly.
class StoredMembersTest : public MembersTest {
protected:
    void SetUp() override {
        MembersTest::SetUp();
        storage.Bind(pipeline);
        Fake().veinSdk.createResult = 0;
        Fake().veinSdk.scoreSameMark = 600.0f;
        Fake().veinSdk.scoreOtherMark = 100.0f;
    }
    void TearDown() override {
        if (pipeline.EngineContext != nullptr) {
            EXPECT_EQ(Detach(&pipeline), S_OK);
        }
        ExpectNoLocalBlocks();
    }

    void AttachKind(std::uint32_t kind) {
        Fake().AnswerAlgorithm(0, kind);
        ASSERT_EQ(Attach(&pipeline), S_OK);
    }
    // The unit keeps its kind; the engine behind it is scripted.
    ScriptedEngine* AttachScripted(std::uint32_t kind) {
        AttachKind(kind);
        delete context()->Engine;
        auto* engine = new ScriptedEngine;
        context()->Engine = engine;
        return engine;
    }
    KstHResult AcceptPixels(const std::vector<std::uint8_t>& pixels) { return AcceptBytes(FrameSample(pixels)); }
    KstHResult AcceptBytes(std::vector<std::uint8_t> sample) {
        std::uint32_t reject = 0;
        return AcceptSampleData(&pipeline, reinterpret_cast<WINBIO_BIR*>(sample.data()), sample.size(), 1, &reject);
    }
    KstHResult AcceptVein(std::uint8_t mark) { return AcceptPixels(std::vector<std::uint8_t>(kVeinImageBytes, mark)); }

    // A record of GuidIdentity(identity) under {kind, 0}, behind those held.
    wbfhost::StoredRecord& Add(std::uint32_t identity, std::uint32_t kind, std::vector<std::uint8_t> blob,
                               std::uint8_t subFactor = 1) {
        return storage.Seed(Record(identity, kind, std::move(blob), subFactor));
    }

    wbfhost::StorageStandIn storage;
};

}  // namespace haskeld::test
