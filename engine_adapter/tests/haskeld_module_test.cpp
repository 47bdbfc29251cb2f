// Haskeld.dll as a file the service loads: what it exports and imports, the table its one
// export hands out, and the Windows version rule on private copies (each with its own table).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine_adapter/tests/haskeld_test_host.h"
#include "platform/wbf/service_host/pe_image.h"

namespace haskeld {
namespace {

using test::ShippedAdapter;

TEST(HaskeldModule, ExportsOnlyTheQueryFunctionAsOrdinal1) {
    ASSERT_NE(ShippedAdapter().Module(), nullptr) << ShippedAdapter().LoadError();
    const auto exports = wbfhost::ModuleExports(ShippedAdapter().Module());
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].ordinal, 1u);
    EXPECT_EQ(exports[0].name, "WbioQueryEngineInterface");
}

std::set<std::uint32_t> OrdinalsOf(const wbfhost::ImportedModule& m, bool* allByOrdinal) {
    std::set<std::uint32_t> out;
    *allByOrdinal = true;
    for (const auto& e : m.entries) {
        if (!e.byOrdinal) *allByOrdinal = false;
        out.insert(e.ordinal);
    }
    return out;
}

TEST(HaskeldModule, ImportsTheVeinSdkAndTheScannerLibraryByOrdinalOnly) {
    ASSERT_NE(ShippedAdapter().Module(), nullptr);
    const auto imports = wbfhost::ModuleImports(ShippedAdapter().Module());
    bool byOrdinal = false;

    const wbfhost::ImportedModule* vein = wbfhost::FindImports(imports, "Solmirra.dll");
    ASSERT_NE(vein, nullptr);
    EXPECT_EQ(OrdinalsOf(*vein, &byOrdinal), (std::set<std::uint32_t>{102}));
    EXPECT_TRUE(byOrdinal);
    EXPECT_EQ(vein->entries.size(), 1u);

    const wbfhost::ImportedModule* scanner = wbfhost::FindImports(imports, "Brivane.dll");
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(OrdinalsOf(*scanner, &byOrdinal), (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6, 21, 141, 144, 146, 500}));
    EXPECT_TRUE(byOrdinal);
    EXPECT_EQ(scanner->entries.size(), 11u);
}

TEST(HaskeldModule, QueryRefusesANullAddressAndHandsOutOneTable) {
    auto query = ShippedAdapter().Query();
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query(nullptr), E_POINTER);
    WINBIO_ENGINE_INTERFACE* a = nullptr;
    WINBIO_ENGINE_INTERFACE* b = nullptr;
    ASSERT_EQ(query(&a), S_OK);
    ASSERT_EQ(query(&b), S_OK);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);

    EXPECT_EQ(a->Type, WINBIO_ADAPTER_TYPE_ENGINE);
    EXPECT_EQ(a->Size, 216u);
    const WINBIO_UUID id = {0xB876FDC8, 0x34E7, 0x471A, {0x82, 0xC8, 0x9C, 0xBA, 0x6A, 0x35, 0x38, 0xEC}};
    EXPECT_EQ(std::memcmp(&a->AdapterId, &id, sizeof id), 0);
    EXPECT_EQ(a->Reserved_1, nullptr);
    // Every member from Attach to NotifyPowerChange is there.
    const auto* members = reinterpret_cast<void* const*>(&a->Attach);
    for (std::size_t i = 0; i < 22; ++i) EXPECT_NE(members[i], nullptr) << "member " << i;
    EXPECT_EQ(reinterpret_cast<const void*>(&members[22]), reinterpret_cast<const void*>(&a->Reserved_1));
}

struct VersionCase {
    const char* name;
    std::optional<DWORD> major, minor;
    DWORD error;  // GetVersionExW fails with it when non-zero
    std::uint16_t expectMajor, expectMinor;
};

const VersionCase kVersions[] = {
    {"Vista", 6, 0, 0, 1, 0}, {"Seven", 6, 1, 0, 1, 0},
    {"Eight", 6, 2, 0, 2, 0}, {"Ten", 10, 0, 0, 2, 0},
    {"Xp", 5, 1, 0, 2, 0},    {"CallFails", std::nullopt, std::nullopt, ERROR_INVALID_PARAMETER, 2, 0},
};

class HaskeldVersionRule : public ::testing::TestWithParam<VersionCase> {};

// A fresh copy for each case: the rule writes into the static table, which keeps the change.
TEST_P(HaskeldVersionRule, OnAFreshLoad) {
    const VersionCase& c = GetParam();
    auto lib = wbfhost::AdapterLibrary::LoadPrivateCopy(L"Haskeld.dll");
    ASSERT_NE(lib->Module(), nullptr) << lib->LoadError();
    wbfhost::SimulatedOs os(lib->Module());
    os.Version().major = c.major;
    os.Version().minor = c.minor;
    os.Version().error = c.error;
    WINBIO_ENGINE_INTERFACE* table = nullptr;
    ASSERT_EQ(lib->Query()(&table), S_OK);
    EXPECT_EQ(table->Version.MajorVersion, c.expectMajor);
    EXPECT_EQ(table->Version.MinorVersion, c.expectMinor);
    EXPECT_EQ(table->Size, 216u);
    // The plain record, not the extended one.
    EXPECT_EQ(os.VersionCalls(), (std::vector<DWORD>{276}));
    // A service that trusts Version 2.0 reads on past the 216 bytes: it must find nothing there.
    const auto* behind = reinterpret_cast<const std::uint8_t*>(table) + sizeof(WINBIO_ENGINE_INTERFACE);
    EXPECT_TRUE(std::all_of(behind, behind + 16 * sizeof(void*), [](std::uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Versions, HaskeldVersionRule, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// Both orders on one load each: a later call applies the rule again, and a table rewritten to
// 1.0 stays so (the service process never sees its version change; the table is static).
TEST(HaskeldVersionRuleOrder, TwoPointZeroThenOnePointZero) {
    auto lib = wbfhost::AdapterLibrary::LoadPrivateCopy(L"Haskeld.dll");
    ASSERT_NE(lib->Module(), nullptr) << lib->LoadError();
    wbfhost::SimulatedOs os(lib->Module());
    WINBIO_ENGINE_INTERFACE* table = nullptr;
    os.Version().major = 10;
    os.Version().minor = 0;
    ASSERT_EQ(lib->Query()(&table), S_OK);
    EXPECT_EQ(table->Version.MajorVersion, 2);
    os.Version().major = 6;
    os.Version().minor = 1;
    ASSERT_EQ(lib->Query()(&table), S_OK);
    EXPECT_EQ(table->Version.MajorVersion, 1);
    EXPECT_EQ(table->Version.MinorVersion, 0);
    EXPECT_EQ(table->Size, 216u);
}

TEST(HaskeldVersionRuleOrder, OnePointZeroStays) {
    auto lib = wbfhost::AdapterLibrary::LoadPrivateCopy(L"Haskeld.dll");
    ASSERT_NE(lib->Module(), nullptr) << lib->LoadError();
    wbfhost::SimulatedOs os(lib->Module());
    WINBIO_ENGINE_INTERFACE* table = nullptr;
    os.Version().major = 6;
    os.Version().minor = 0;
    ASSERT_EQ(lib->Query()(&table), S_OK);
    EXPECT_EQ(table->Version.MajorVersion, 1);
    os.Version().major = 10;
    ASSERT_EQ(lib->Query()(&table), S_OK);
    EXPECT_EQ(table->Version.MajorVersion, 1);
    EXPECT_EQ(table->Version.MinorVersion, 0);
}

}  // namespace
}  // namespace haskeld
