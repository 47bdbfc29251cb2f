/*
 * Tests how engine settings are read from a SettingsStore. ReadDwordSetting takes a value only
 * from a successful answer typed REG_DWORD, read little-endian. The three readers
 * ReadVeinFarIndex, ReadFarIndex and ReadMaxModels each query their own value name and fall back
 * to a default when the key or value is missing, the value is of the wrong type or size, or it
 * lies out of range. FakeSettingsStore records every queried name, which lets the tests check that
 * each reader asks once, in call order.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_adapter/engine_settings.h"
#include "engine_adapter/fingerprint_engine.h"
#include "engine_adapter/tests/engine_fakes.h"
#include "engine_adapter/vein_engine.h"

namespace haskeld {
namespace {

using test::FakeSettingsStore;

TEST(ReadDwordSetting, TakesFourBytesOfDwordLittleEndian) {
    FakeSettingsStore store;
    // Bytes 01 02 03 04 taken least significant first give 0x04030201.
    store.values[L"FARIndex"] = {kRegDword, {0x01, 0x02, 0x03, 0x04}};
    EXPECT_EQ(ReadDwordSetting(store, L"FARIndex"), std::optional<std::uint32_t>(0x04030201u));
    EXPECT_EQ(store.queried, std::vector<std::wstring>{L"FARIndex"});
}

TEST(ReadDwordSetting, AnyOtherAnswerOfTheRegistryGivesNothing) {
    // QueryValue returns a nonzero status yet still writes a DWORD type and a data byte. The
    // reader must judge by the status alone and ignore whatever was written.
    class FailingStore final : public SettingsStore {
    public:
        long QueryValue(const wchar_t*, std::uint32_t* type, std::uint8_t* data, std::uint32_t*) override {
            // Access denied, with bytes that must not be taken.
            *type = kRegDword;
            data[0] = 3;
            // Any nonzero status counts as failure here, whatever type and data come with it.
            return 5;
        }
    } store;
    EXPECT_EQ(ReadDwordSetting(store, L"FARIndex"), std::nullopt);
}

// One value under each of the three names, and what each reader makes of it.
struct SettingCase {
    const char* what;
    bool keyPresent;
    std::optional<FakeSettingsStore::Value> value;
    std::int32_t veinFarIndex;
    std::uint32_t farIndex;
    std::uint32_t maxModels;
};

FakeSettingsStore::Value Dword(std::uint32_t v) {
    return {kRegDword,
            {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
             static_cast<std::uint8_t>(v >> 24)}};
}

// Reading down the table: 0 is kept by both FAR readers but gives MaxModels its default of 5. The
// values 1, 3 and 4 pass all three readers. Values of 5 and above, including 0xFFFFFFFF, give the
// defaults 2, 2 and 5. A missing key gives the defaults even with a value set, and so does any
// value that is not a four-byte REG_DWORD.
const SettingCase kSettingCases[] = {
    {"absent", true, std::nullopt, 2, 2, 5},
    {"key missing", false, Dword(3), 2, 2, 5},
    {"0", true, Dword(0), 0, 0, 5},
    {"1", true, Dword(1), 1, 1, 1},
    {"3", true, Dword(3), 3, 3, 3},
    {"4", true, Dword(4), 4, 4, 4},
    {"5", true, Dword(5), 2, 2, 5},
    {"6", true, Dword(6), 2, 2, 5},
    {"7", true, Dword(7), 2, 2, 5},
    {"11", true, Dword(11), 2, 2, 5},
    {"-1 as u32", true, Dword(0xFFFFFFFFu), 2, 2, 5},
    // "3" in UTF-16 with its terminator is exactly four bytes: only the type tells it apart.
    {"REG_SZ \"3\"", true, FakeSettingsStore::Value{test::kRegSz, {'3', 0, 0, 0}}, 2, 2, 5},
    {"REG_QWORD 3", true, FakeSettingsStore::Value{test::kRegQword, {3, 0, 0, 0, 0, 0, 0, 0}}, 2, 2, 5},
    {"2-byte REG_BINARY", true, FakeSettingsStore::Value{test::kRegBinary, {3, 0}}, 2, 2, 5},
    {"4-byte REG_BINARY", true, FakeSettingsStore::Value{test::kRegBinary, {3, 0, 0, 0}}, 2, 2, 5},
    {"2-byte REG_DWORD", true, FakeSettingsStore::Value{kRegDword, {3, 0}}, 2, 2, 5},
};

TEST(EngineSettings, EachReaderUsesOnlyAnInRangeDwordElseItsDefault) {
    for (const SettingCase& c : kSettingCases) {
        SCOPED_TRACE(c.what);
        FakeSettingsStore store;
        store.keyPresent = c.keyPresent;
        if (c.value) {
            // The same value goes under all three names, so one case checks every reader's range
            // at once.
            for (const wchar_t* name : {L"VeinFARIndex", L"FARIndex", L"MaxModels"}) store.values[name] = *c.value;
        }
        EXPECT_EQ(ReadVeinFarIndex(store), c.veinFarIndex);
        EXPECT_EQ(ReadFarIndex(store), c.farIndex);
        EXPECT_EQ(ReadMaxModels(store), c.maxModels);
        // Every reader queries its own name exactly once, in call order, even when the key is
        // missing.
        EXPECT_EQ(store.queried, (std::vector<std::wstring>{L"VeinFARIndex", L"FARIndex", L"MaxModels"}));
    }
}

// Distinct values under each name show no reader picks up another's value. Here 0 is accepted for
// VeinFARIndex, although 0 for MaxModels would fall back to 5.
TEST(EngineSettings, EachReaderReadsItsOwnValue) {
    FakeSettingsStore store;
    store.SetDword(L"VeinFARIndex", 0);
    store.SetDword(L"FARIndex", 4);
    store.SetDword(L"MaxModels", 3);
    EXPECT_EQ(ReadVeinFarIndex(store), 0);
    EXPECT_EQ(ReadFarIndex(store), 4u);
    EXPECT_EQ(ReadMaxModels(store), 3u);
}

}  // namespace
}  // namespace haskeld
