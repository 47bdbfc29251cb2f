// How long the window tests wait: as long as natively, times the factor an emulated run names.
#include "platform/app_framework/testing/dialog_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace appfw::test {
namespace {

// The factor as the run set it (the emulated runner does), put back afterwards.
class TimeFactor : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t text[64] = {};
        const DWORD length = GetEnvironmentVariableW(kName, text, 64);
        if (length > 0 && length < 64) saved_ = text;
    }
    void TearDown() override { SetEnvironmentVariableW(kName, saved_ ? saved_->c_str() : nullptr); }

    static constexpr const wchar_t* kName = L"KESTROVA_TIME_FACTOR";
    std::optional<std::wstring> saved_;
};

TEST_F(TimeFactor, StretchesEveryWaitByAWholeFactorAndIgnoresAnythingElse) {
    const struct {
        const wchar_t* value;  // null: unset
        DWORD ms, expected;
    } cases[] = {
        {nullptr, 15000, 15000}, {L"1", 15000, 15000}, {L"4", 15000, 60000}, {L"100", 300, 30000},
        {L"0", 15000, 15000},    {L"101", 300, 300},   {L"-4", 300, 300},    {L"4x", 300, 300},
        {L"", 300, 300},         {L" 4", 300, 300},    {L"0000004", 300, 1200},
        {L"40000000", 300, 300},  // too long to be a factor
        {L"100", 0xFFFFFFF0u, 0xFFFFFFFEu},  // never wraps round, never becomes INFINITE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string(c.value, c.value + wcslen(c.value)) : std::string("(unset)"));
        SetEnvironmentVariableW(kName, c.value);
        EXPECT_EQ(Patient(c.ms), c.expected);
    }
}

TEST_F(TimeFactor, AWaitForAWindowThatNeverComesLastsTheStretchedTime) {
    SetEnvironmentVariableW(kName, L"3");
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForDialog(GetCurrentProcessId(), L"no such dialog", nullptr, 100), nullptr);
    EXPECT_GE(GetTickCount64() - start, 300u);
}

}  // namespace
}  // namespace appfw::test
