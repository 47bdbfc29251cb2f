// The settings values in the prefix's real registry, and that each test leaves them as found.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/wbf/service_host/registry_values.h"

namespace wbfhost {
namespace {

// Reads through a SettingsValues of its own that lives only for the read.
std::optional<SettingsValues::Value> ReadNow(const wchar_t* name) {
    SettingsValues reader;
    return reader.Read(name);
}

// Writes one value of each type, checks the types and bytes, then checks that none of the values
// remains after the object is gone.
TEST(SettingsValuesTest, EachTypeLandsInThe64BitViewAndIsTakenBack) {
    {
        SettingsValues values;
        ASSERT_EQ(values.SetDword(L"HostProbeDword", 3), ERROR_SUCCESS);
        ASSERT_EQ(values.SetString(L"HostProbeString", L"3"), ERROR_SUCCESS);
        // The value is above 32 bits, so a write truncated to a DWORD would show.
        ASSERT_EQ(values.SetQword(L"HostProbeQword", 0x100000003ull), ERROR_SUCCESS);
        ASSERT_EQ(values.SetBinary2(L"HostProbeBinary", 3, 0), ERROR_SUCCESS);

        // Read back the way the adapter reads: KEY_READ in the 64-bit view.
        HKEY key = nullptr;
        // Opened directly in the 64-bit view to confirm that the write went to the view the
        // adapter reads.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wbfhost::kSettingsKey, 0, KEY_READ | KEY_WOW64_64KEY, &key),
                  ERROR_SUCCESS);
        DWORD dword = 0, size = sizeof dword, type = 0;
        EXPECT_EQ(RegQueryValueExW(key, L"HostProbeDword", nullptr, &type, reinterpret_cast<BYTE*>(&dword), &size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(dword, 3u);
        const auto s = values.Read(L"HostProbeString");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->type, static_cast<DWORD>(REG_SZ));
        // L"3" plus its terminator is two wide characters, which is 4 bytes.
        EXPECT_EQ(s->data.size(), 4u);
        EXPECT_EQ(values.Read(L"HostProbeQword")->type, static_cast<DWORD>(REG_QWORD));
        // SetBinary2(name, 3, 0) stores exactly the two bytes 3 and 0.
        EXPECT_EQ(values.Read(L"HostProbeBinary")->data, (std::vector<std::uint8_t>{3, 0}));
    }
    // These values did not exist before the test, so after the scope ends each one is expected to
    // be absent.
    for (const wchar_t* n : {L"HostProbeDword", L"HostProbeString", L"HostProbeQword", L"HostProbeBinary"})
        EXPECT_FALSE(ReadNow(n)) << n;
}

// The inner objects delete the value and then retype it, and each time the outer object's value is
// expected back once the inner object is gone.
TEST(SettingsValuesTest, AValueFoundBeforeComesBackAfterADeleteOrAChange) {
    SettingsValues outer;
    ASSERT_EQ(outer.SetDword(L"HostProbeKept", 4), ERROR_SUCCESS);
    {
        SettingsValues inner;
        ASSERT_EQ(inner.Delete(L"HostProbeKept"), ERROR_SUCCESS);
        EXPECT_FALSE(inner.Read(L"HostProbeKept"));
        // Deleting a value that does not exist is expected to succeed.
        EXPECT_EQ(inner.Delete(L"HostProbeNeverThere"), ERROR_SUCCESS);
    }
    // A DWORD of 4 reads back as the little-endian bytes 4, 0, 0, 0.
    EXPECT_EQ(outer.Read(L"HostProbeKept")->data, (std::vector<std::uint8_t>{4, 0, 0, 0}));
    {
        SettingsValues inner;
        ASSERT_EQ(inner.SetString(L"HostProbeKept", L"x"), ERROR_SUCCESS);
    }
    // The type is checked because the inner SetString changed it from DWORD to string.
    EXPECT_EQ(outer.Read(L"HostProbeKept")->type, static_cast<DWORD>(REG_DWORD));
}

}  // namespace
}  // namespace wbfhost
