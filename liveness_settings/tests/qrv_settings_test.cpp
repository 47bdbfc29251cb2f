/*
 * Checks QrvSettings against FakeRegistry, which records each call in `calls` and can be set to
 * fail a create or a given value's set. Load reads each value through its own open and close,
 * keeps a member's default when its value is missing or not a 4-byte REG_DWORD, and returns false
 * for a threshold above 10000 while still taking the mode. Save creates the key once per value,
 * writes the mode before the threshold and stops at the first failure without undoing earlier
 * writes. DefaultStoredThreshold scales the library's fraction by 10000 with truncation and gives
 * 0 on failure or outside 0 to 1.
 */
#include "liveness_settings/qrv_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "liveness_settings/tests/fake_registry.h"

namespace ondralt {
namespace {

using test::FakeRegistry;
using Calls = std::vector<std::string>;

// These match the registry type codes REG_SZ and REG_QWORD, used for values of the wrong type.
constexpr std::uint32_t kRegSz = 1, kRegQword = 11;
const QrvSettings kDefaults{7, 3500};

TEST(QrvSettingsLoad, MissingKeyKeepsDefaults) {
    FakeRegistry reg;
    QrvSettings s = kDefaults;
    EXPECT_TRUE(QrvSettings::Load(reg, s));
    EXPECT_EQ(s, kDefaults);
    // Each value is opened on its own; both opens fail on a missing key, so no close is recorded.
    EXPECT_EQ(reg.calls, (Calls{"open 0x20119", "open 0x20119"}));
}

TEST(QrvSettingsLoad, ReadsBothValuesEachThroughItsOwnOpenReadOnly64BitView) {
    FakeRegistry reg;
    reg.putDword(kQrvModeValue, 9);
    reg.putDword(kMqrvThresholdValue, 1234);
    QrvSettings s = kDefaults;
    EXPECT_TRUE(QrvSettings::Load(reg, s));
    EXPECT_EQ(s, (QrvSettings{9, 1234}));
    EXPECT_EQ(reg.calls, (Calls{"open 0x20119", "close", "open 0x20119", "close"}));
    EXPECT_EQ(reg.openKeys, 0);
}

struct UnusableValue {
    const char* what;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

class QrvSettingsUnusable : public ::testing::TestWithParam<UnusableValue> {};

// Each bad value replaces one of the two stored values in turn; only that member keeps its
// default, and Load still reports success.
TEST_P(QrvSettingsUnusable, KeepsTheDefaultOfThatMemberOnly) {
    for (const wchar_t* name : {kQrvModeValue, kMqrvThresholdValue}) {
        FakeRegistry reg;
        reg.putDword(kQrvModeValue, 1);
        reg.putDword(kMqrvThresholdValue, 42);
        reg.put(name, GetParam().type, GetParam().data);
        QrvSettings s = kDefaults;
        EXPECT_TRUE(QrvSettings::Load(reg, s));
        const bool modeBad = std::wstring(name) == kQrvModeValue;
        EXPECT_EQ(s.mode, modeBad ? kDefaults.mode : 1u);
        EXPECT_EQ(s.threshold, modeBad ? 42u : kDefaults.threshold);
        EXPECT_EQ(reg.openKeys, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, QrvSettingsUnusable,
                         ::testing::Values(UnusableValue{"string", kRegSz, {'5', 0, 0, 0}},
                                           UnusableValue{"qword", kRegQword, {5, 0, 0, 0, 0, 0, 0, 0}},
                                           UnusableValue{"dword_longer", kRegDword, {5, 0, 0, 0, 0}},
                                           // A 2-byte REG_DWORD must not be read as 4 bytes with two left unset.
                                           UnusableValue{"dword_short", kRegDword, {5, 0}},
                                           UnusableValue{"dword_empty", kRegDword, {}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(QrvSettingsLoad, ThresholdOf10000IsAcceptedAnd10001Refused) {
    FakeRegistry reg;
    reg.putDword(kMqrvThresholdValue, 10000);
    QrvSettings s = kDefaults;
    EXPECT_TRUE(QrvSettings::Load(reg, s));
    EXPECT_EQ(s.threshold, 10000u);

    // 10001 makes Load return false, yet the mode 8 stored beside it is still taken.
    reg.putDword(kMqrvThresholdValue, 10001);
    reg.putDword(kQrvModeValue, 8);
    s = kDefaults;
    EXPECT_FALSE(QrvSettings::Load(reg, s));
    EXPECT_EQ(s, (QrvSettings{8, kDefaults.threshold}));

    reg.putDword(kMqrvThresholdValue, 0xFFFFFFFF);  // compared unsigned
    s = kDefaults;
    EXPECT_FALSE(QrvSettings::Load(reg, s));
    EXPECT_EQ(s.threshold, kDefaults.threshold);
}

TEST(QrvSettingsLoad, AnyModeIsKept) {
    for (std::uint32_t mode : {0u, 5u, 0xFFFFFFFFu}) {
        FakeRegistry reg;
        reg.putDword(kQrvModeValue, mode);
        QrvSettings s = kDefaults;
        QrvSettings::Load(reg, s);
        EXPECT_EQ(s.mode, mode);
    }
}

TEST(QrvSettingsSave, CreatesTheKeyAndWritesModeThenThreshold) {
    FakeRegistry reg;
    EXPECT_TRUE(QrvSettings::Save(reg, {5, 2}));
    std::uint32_t mode = 0, threshold = 0;
    ASSERT_TRUE(reg.dword(kQrvModeValue, mode));
    ASSERT_TRUE(reg.dword(kMqrvThresholdValue, threshold));
    EXPECT_EQ(mode, 5u);
    EXPECT_EQ(threshold, 2u);
    // Each value gets its own create and close, mode first; options 0 is a non-volatile key.
    EXPECT_EQ(reg.calls, (Calls{"create 0x2011F options 0", "set QrvMode", "close", "create 0x2011F options 0",
                                "set MQRVThreshold", "close"}));
}

TEST(QrvSettingsSave, StopsAtTheFirstFailureLeavingWhatWasWritten) {
    FakeRegistry denied;
    denied.createError = 5;  // ERROR_ACCESS_DENIED
    EXPECT_FALSE(QrvSettings::Save(denied, {9, 100}));
    // A failed create stops the save before any set is tried.
    EXPECT_EQ(denied.calls, (Calls{"create 0x2011F options 0"}));
    EXPECT_TRUE(denied.values.empty());

    FakeRegistry modeFails;
    modeFails.setErrors[kQrvModeValue] = 5;
    EXPECT_FALSE(QrvSettings::Save(modeFails, {9, 100}));
    // A failed first set still closes its key and skips the threshold entirely.
    EXPECT_EQ(modeFails.calls, (Calls{"create 0x2011F options 0", "set QrvMode", "close"}));

    // The partial save stays: the new mode is written, nothing is rolled back.
    FakeRegistry thresholdFails;
    thresholdFails.putDword(kMqrvThresholdValue, 7);
    thresholdFails.setErrors[kMqrvThresholdValue] = 5;
    EXPECT_FALSE(QrvSettings::Save(thresholdFails, {9, 100}));
    std::uint32_t v = 0;
    ASSERT_TRUE(thresholdFails.dword(kQrvModeValue, v));
    EXPECT_EQ(v, 9u);
    ASSERT_TRUE(thresholdFails.dword(kMqrvThresholdValue, v));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(thresholdFails.openKeys, 0);
}

TEST(DefaultStoredThreshold, TruncatesTheLibraryValue) {
    // 0.12345 times 10000 is 1234.5, truncated to 1234 rather than rounded to 1235.
    EXPECT_EQ(DefaultStoredThreshold(true, 0.12345), 1234u);
    EXPECT_EQ(DefaultStoredThreshold(true, 0.35), 3500u);
    EXPECT_EQ(DefaultStoredThreshold(true, 1.0), 10000u);
    EXPECT_EQ(DefaultStoredThreshold(true, 0.0), 0u);
}

TEST(DefaultStoredThreshold, FailureOrAValueOutsideTheRangeGivesZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // Below 0, above 1, infinite or NaN all give 0, as does a failed library call whatever its
    // value.
    for (double v : {-0.001, 1.0001, 5e9, -inf, inf, std::nan("")}) {
        EXPECT_EQ(DefaultStoredThreshold(true, v), 0u) << v;
    }
    EXPECT_EQ(DefaultStoredThreshold(false, 0.5), 0u);
}

}  // namespace
}  // namespace ondralt
