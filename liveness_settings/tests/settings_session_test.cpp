/*
 * Checks RunSettingsSession against a fake registry and scripted seams. The checks cover which
 * mode and threshold the dialog is shown, taken from stored values or the library default, and
 * what is written and reported after Cancel or OK. ScriptedSeams records the settings handed to
 * the dialog and the save outcome, and returns the scripted answer as the user's choice.
 */
#include "liveness_settings/settings_session.h"

#include <gtest/gtest.h>

#include <optional>

#include "liveness_settings/tests/fake_registry.h"

namespace ondralt {
namespace {

using test::FakeRegistry;

// Stands in for the library, the dialog and the report; each test sets its fields before
// RunSettingsSession and reads shown or reported after it.
struct ScriptedSeams : SettingsSessionSeams {
    bool libraryOk = true;
    // Scaled by 10000 this gives the 3500 the first test expects.
    double libraryValue = 0.35;
    std::optional<QrvSettings> answer;  // nothing: Cancel
    std::optional<QrvSettings> shown;
    std::optional<bool> reported;

    // The output is written only on success, so a failure leaves the caller's value untouched.
    bool DefaultThreshold(double* value) override {
        if (libraryOk) *value = libraryValue;
        return libraryOk;
    }
    std::optional<QrvSettings> RunDialog(const QrvSettings& settings) override {
        shown = settings;
        return answer;
    }
    void ReportSave(bool saved) override { reported = saved; }
};

TEST(SettingsSession, EmptyRegistryShowsOffAndTheLibraryDefault) {
    FakeRegistry reg;
    ScriptedSeams seams;
    RunSettingsSession(reg, seams);
    EXPECT_EQ(seams.shown, (QrvSettings{0, 3500}));
}

TEST(SettingsSession, StoredValuesOverrideTheDefaultsAndAThresholdAbove10000DoesNot) {
    FakeRegistry reg;
    reg.putDword(kQrvModeValue, 9);
    // 10001 is above 10000, so the stored threshold is passed over and the library default is
    // shown; the stored mode 9 is kept as it is.
    reg.putDword(kMqrvThresholdValue, 10001);
    ScriptedSeams seams;
    // 0.12345 scales to about 1234.5 and is shown as 1234, not 1235.
    seams.libraryValue = 0.12345;
    RunSettingsSession(reg, seams);
    EXPECT_EQ(seams.shown, (QrvSettings{9, 1234}));

    // 42 lies within range, so this time the stored value wins over the library default.
    reg.putDword(kMqrvThresholdValue, 42);
    RunSettingsSession(reg, seams);
    EXPECT_EQ(seams.shown, (QrvSettings{9, 42}));
}

TEST(SettingsSession, LibraryFailureOrAnUnusableDefaultGivesZero) {
    FakeRegistry reg;
    ScriptedSeams failed;
    failed.libraryOk = false;
    RunSettingsSession(reg, failed);
    EXPECT_EQ(failed.shown, (QrvSettings{0, 0}));

    ScriptedSeams outOfRange;
    // 2.5 lies outside 0..1 and so is treated like a failed library call: the threshold shown is
    // 0.
    outOfRange.libraryValue = 2.5;
    RunSettingsSession(reg, outOfRange);
    EXPECT_EQ(outOfRange.shown, (QrvSettings{0, 0}));
}

TEST(SettingsSession, CancelWritesNothingAndReportsNothing) {
    FakeRegistry reg;
    ScriptedSeams seams;
    RunSettingsSession(reg, seams);
    EXPECT_FALSE(seams.reported.has_value());
    EXPECT_TRUE(reg.values.empty());
    // rfind with start 0 is a prefix test: every recorded registry call must be an open.
    for (const std::string& call : reg.calls) EXPECT_EQ(call.rfind("open ", 0), 0u) << call;
}

TEST(SettingsSession, OkSavesTheEditedPairAndReportsTheOutcome) {
    FakeRegistry reg;
    ScriptedSeams seams;
    seams.answer = QrvSettings{8, 2};
    RunSettingsSession(reg, seams);
    EXPECT_EQ(seams.reported, true);
    std::uint32_t v = 0;
    ASSERT_TRUE(reg.dword(kQrvModeValue, v));
    EXPECT_EQ(v, 8u);
    ASSERT_TRUE(reg.dword(kMqrvThresholdValue, v));
    EXPECT_EQ(v, 2u);

    FakeRegistry denied;
    // Creating the key fails here; the same seams are reused, so reported must change from true to
    // false.
    denied.createError = 5;
    RunSettingsSession(denied, seams);
    EXPECT_EQ(seams.reported, false);
}

}  // namespace
}  // namespace ondralt
