// Solmirra.dll as a caller sees it: loaded with LoadLibraryW, exports bound by ordinal and by
// name, version block read back from the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/module_binding.h"
#include "support/testing/version_block.h"
#include "vein_sdk/fixtures/synthetic_vein_templates.h"

namespace solmirra {
namespace {

using MatchFn = std::int32_t(WINAPI*)(const void*, const void*, float*);
using FastMatchFn = std::int32_t(WINAPI*)(const void*, const void*, const float*, const float*, float*);
using MaxSizeFn = std::int32_t(WINAPI*)();
using SizeFn = std::int32_t(WINAPI*)(const void*, std::int32_t*);
using ReservedFn = void(WINAPI*)();

// Each test loads the library afresh and frees it afterwards.
class SolmirraDll : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(L"Solmirra.dll");
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

// Ordinals 100 to 109 must all resolve, and four names stay hidden. Each of the seven named
// exports must give the same address by name as by ordinal.
TEST_F(SolmirraDll, EveryOrdinalResolvesAndOnlyTheNamedOnesByName) {
    for (int ordinal = 100; ordinal <= 109; ++ordinal)
        EXPECT_NE(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;

    for (const char* hidden : {"SolmirraCreateTemplateFromImage", "SolmirraCreateTemplateFromImageEx",
                               "SolmirraReserved", "SolmirraGetMaxTemplateSize"})
        EXPECT_EQ(GetProcAddress(module_, hidden), nullptr) << hidden;

    const struct {
        const char* name;
        int ordinal;
    } named[] = {{"SolmirraCreateTemplateFromDevice", 101},
                 {"SolmirraMatchTemplates", 102},
                 {"SolmirraFastMatch", 103},
                 {"SolmirraMatchTemplatesEx", 105},
                 {"SolmirraCreateTemplateFromDeviceEx", 107},
                 {"SolmirraGetMaxTempalteSize", 108},
                 {"SolmirraGetTemplateSize", 109}};
    for (const auto& n : named) {
        FARPROC byName = GetProcAddress(module_, n.name);
        EXPECT_NE(byName, nullptr) << n.name;
        EXPECT_EQ(byName, GetProcAddress(module_, MAKEINTRESOURCEA(n.ordinal))) << n.name;
    }
}

TEST_F(SolmirraDll, SizesAndReserved) {
    // Ordinal 106 takes and returns nothing; the call only has to return.
    support::bindOrdinal<ReservedFn>(module_, 106)();
    // 6538 is the whole buffer: the payload plus a 256-byte descriptor. A template built without a
    // descriptor reports 6282.
    EXPECT_EQ(support::bindOrdinal<MaxSizeFn>(module_, 108)(), 6538);

    auto tmpl = solmirra::synthetic::makeTemplate(solmirra::synthetic::fingerImage({}), 0);
    auto sizeOf = support::bindName<SizeFn>(module_, "SolmirraGetTemplateSize");
    std::int32_t size = -1;
    EXPECT_EQ(sizeOf(tmpl.data(), &size), 0);
    EXPECT_EQ(size, 6282);
    EXPECT_EQ(sizeOf(nullptr, &size), 87);
    EXPECT_EQ(sizeOf(tmpl.data(), nullptr), 87);
    // A wrong first byte gives 0x20000015 and must leave the size output at its -1.
    tmpl[0] = 'X';
    size = -1;
    EXPECT_EQ(sizeOf(tmpl.data(), &size), 0x20000015);
    EXPECT_EQ(size, -1);
}

TEST_F(SolmirraDll, MatchesThroughTheExports) {
    using synthetic::Capture;
    const auto a = solmirra::synthetic::makeTemplate(solmirra::synthetic::fingerImage({}), 0);
    const auto b26 = solmirra::synthetic::makeTemplate(solmirra::synthetic::fingerImage({}), 26);
    const auto other = solmirra::synthetic::makeTemplate(solmirra::synthetic::fingerImage(Capture{.finger = 7}), 0);

    auto match = support::bindOrdinal<MatchFn>(module_, 102);
    float score = -1;
    ASSERT_EQ(match(a.data(), a.data(), &score), 0);
    // Identical templates score 1000. With device code 26 on one side, the reference scoring gives
    // (1000 + 0.499) * 1.013 = 1013.505, truncated to 1013.
    EXPECT_EQ(score, 1000.0f);
    ASSERT_EQ(match(a.data(), b26.data(), &score), 0);
    EXPECT_EQ(score, 1013.0f);
    float ab = -1, ba = -1;
    ASSERT_EQ(match(a.data(), other.data(), &ab), 0);
    ASSERT_EQ(match(other.data(), a.data(), &ba), 0);
    // The score is the same in either argument order, and below 1000 for a different finger.
    EXPECT_EQ(ab, ba);
    EXPECT_LT(ab, 1000.0f);

    // A null template gives 87 and still sets the score to 0, so the -1 written first must be
    // gone.
    score = -1;
    EXPECT_EQ(match(nullptr, a.data(), &score), 87);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(match(a.data(), a.data(), nullptr), 87);

    // Each descriptor holds 64 floats. Against zeros, 0.25 each gives a squared distance of 64 *
    // 0.0625 = 4, and 1.0 each gives 64, one on each side of the prefilter's cut.
    std::vector<float> closeBy(64, 0.25f), distant(64, 1.0f), zero(64, 0.0f);
    auto fast = support::bindOrdinal<FastMatchFn>(module_, 103);
    ASSERT_EQ(fast(a.data(), a.data(), zero.data(), closeBy.data(), &score), 0);
    EXPECT_EQ(score, 1000.0f) << "squared distance 4: close";
    score = -1;
    ASSERT_EQ(fast(nullptr, a.data(), zero.data(), zero.data(), &score), 87);
    ASSERT_EQ(fast(a.data(), a.data(), zero.data(), distant.data(), &score), 0);
    EXPECT_EQ(score, 0.0f) << "squared distance 64: far";
    // A NaN distance must count as far, giving 0 rather than the full match.
    std::vector<float> nan(64, std::nanf(""));
    ASSERT_EQ(fast(a.data(), a.data(), zero.data(), nan.data(), &score), 0);
    EXPECT_EQ(score, 0.0f) << "NaN is far";

    auto ex = support::bindOrdinal<MatchFn>(module_, 105);
    auto bad = a;
    // A zero byte 3 spoils the header. Ordinal 105 then returns 0x20000015 without writing the
    // score, so 5 remains.
    bad[3] = 0;
    score = 5;
    EXPECT_EQ(ex(a.data(), bad.data(), &score), 0x20000015);
    EXPECT_EQ(score, 5.0f);
    ASSERT_EQ(ex(a.data(), a.data(), &score), 0);
    EXPECT_EQ(score, 1000.0f) << "no descriptors: a plain match";
}

// Reads a string from the first translation only; the placeholder texts make a missing table or
// key show up in the failure message.
std::wstring versionString(const support::test::VersionBlock& block, const wchar_t* key) {
    const auto translations = block.Translations();
    if (translations.empty()) return L"<no translation>";
    const auto value = block.String(translations[0], key);
    return value ? value->text : L"<missing>";
}

TEST_F(SolmirraDll, VersionBlockReadsBack) {
    const auto block = support::test::VersionBlock::OfModule(module_);
    ASSERT_FALSE(block.empty());

    EXPECT_EQ(versionString(block, L"FileDescription"), L"Solmirra (64-bit version)");
    EXPECT_EQ(versionString(block, L"InternalName"), L"Solmirra");
    EXPECT_EQ(versionString(block, L"OriginalFilename"), L"Solmirra.dll");
    EXPECT_EQ(versionString(block, L"FileVersion"), L"1.1.4970.111");
    EXPECT_EQ(versionString(block, L"ProductVersion"), L"1.1.4970.111");

    const auto fixed = block.Fixed();
    ASSERT_TRUE(fixed);
    // The fixed block packs major << 16 | minor into the MS word and build << 16 | revision into
    // the LS word. So 1.1.4970.111 gives 0x00010001 and (4970 << 16) | 111.
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileVersionLS, (4970u << 16) | 111u);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

}  // namespace
}  // namespace solmirra
