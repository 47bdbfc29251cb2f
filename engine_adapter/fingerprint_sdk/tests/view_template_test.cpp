/*
 * Tests the fingerprint SDK's format checks: ValidateView on single view records, the
 * little-endian template header accessors, and LoadCandidateTemplate on whole templates in a
 * matcher context. MakeView builds a view that passes validation, and each ViewValidation case
 * edits one field so it sits just inside or just outside an accepted range. MakeTemplate copies
 * that view behind a header of a chosen kind and length. The LoadCandidates fixture passes the
 * result to a fresh context through a descriptor whose size defaults to the buffer's, and each
 * case checks the result code, candidate view count, pair flag and copied bytes.
 */
#include "engine_adapter/fingerprint_sdk/view_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {
namespace {

using View = std::vector<std::uint8_t>;

// A well-formed view: empty border, inner cells holding orientation 30, `count` minutiae.
View MakeView(int count = 3) {
    // The view starts all zero, so every byte MakeView does not set stays 0, including the minutia
    // slots past `count`.
    View v(kViewRecordBytes, 0);
    SetViewProfile(v.data(), 3);
    v[kViewQualityOffset] = 0x20;
    v[kViewGridWidthOffset] = 18;
    v[kViewGridHeightOffset] = 25;
    v[kViewMinutiaCountOffset] = static_cast<std::uint8_t>(count);
    // Cells are stored row by row, 18 per row; only the outer ring gets kEmptyCell, and the
    // validation cases show that a border cell holding anything else is refused.
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 18; ++c) {
            const bool border = r == 0 || r == 24 || c == 0 || c == 17;
            v[kViewGridOffset + 18 * r + c] = border ? kEmptyCell : 30;
        }
    }
    // For up to 70 minutiae the modulos never wrap: minutia i has x = 8 + i and y = 195 - i. For
    // example, i = 69 gives x 77, y 126 and direction 19, all inside the accepted ranges.
    for (int i = 0; i < count; ++i) {
        v[kViewXOffset + i] = static_cast<std::uint8_t>(8 + i % 132);
        v[kViewYOffset + i] = static_cast<std::uint8_t>(195 - i % 188);
        v[kViewDirectionOffset + i] = static_cast<std::uint8_t>(i % 25);
    }
    return v;
}

struct ViewCase {
    const char* what;
    std::function<void(View&)> change;
    // 0 means accepted and 1 means refused in every case below.
    int valid;  // ValidateView's answer
};

// GoogleTest calls this overload to print a parameter, so a failing case is reported by its
// description rather than by raw bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.what; }

class ViewValidation : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewValidation, Answers) {
    View v = MakeView();
    GetParam().change(v);
    EXPECT_EQ(ValidateView(v.data(), nullptr), GetParam().valid);
}

std::uint8_t& Cell(View& v, int r, int c) { return v[kViewGridOffset + 18 * r + c]; }

// Together the cases fix the accepted ranges: width 17 or height 24 fails; 1 to 70 minutiae pass;
// inner cells 0, 59 and 119 pass while 60, 118 and 120 fail; border cells other than kEmptyCell
// fail; x 8 and 139 pass, 7 and 140 fail; y 7 and 196 fail; direction 24 passes and 25 fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewValidation,
    ::testing::Values(ViewCase{"as made", [](View&) {}, 0},
                      ViewCase{"grid width 17", [](View& v) { v[kViewGridWidthOffset] = 17; }, 1},
                      ViewCase{"grid height 24", [](View& v) { v[kViewGridHeightOffset] = 24; }, 1},
                      ViewCase{"no minutiae", [](View& v) { v[kViewMinutiaCountOffset] = 0; }, 1},
                      ViewCase{"70 minutiae", [](View& v) { v = MakeView(70); }, 0},
                      ViewCase{"71 minutiae",
                               [](View& v) {
                                   // Starts from a valid 70-minutia view so that only the count,
                                   // not the minutia data, can cause the refusal.
                                   v = MakeView(70);
                                   v[kViewMinutiaCountOffset] = 71;
                               },
                               1},
                      ViewCase{"inner cell 119", [](View& v) { Cell(v, 12, 9) = 119; }, 0},
                      ViewCase{"inner cells 0 and 59",
                               [](View& v) {
                                   Cell(v, 1, 1) = 0;
                                   Cell(v, 23, 16) = 59;
                               },
                               0},
                      ViewCase{"inner cell 60", [](View& v) { Cell(v, 12, 9) = 60; }, 1},
                      ViewCase{"inner cell 118", [](View& v) { Cell(v, 1, 16) = 118; }, 1},
                      ViewCase{"inner cell 120", [](View& v) { Cell(v, 5, 5) = 120; }, 1},
                      ViewCase{"border cell 118 in row 0", [](View& v) { Cell(v, 0, 5) = 118; }, 1},
                      ViewCase{"border cell 30 in row 24", [](View& v) { Cell(v, 24, 5) = 30; }, 1},
                      ViewCase{"border cell 0 in column 0", [](View& v) { Cell(v, 7, 0) = 0; }, 1},
                      ViewCase{"border cell 59 in column 17", [](View& v) { Cell(v, 7, 17) = 59; }, 1},
                      ViewCase{"x 7", [](View& v) { v[kViewXOffset + 1] = 7; }, 1},
                      ViewCase{"x 139", [](View& v) { v[kViewXOffset + 1] = 139; }, 0},
                      ViewCase{"x 140", [](View& v) { v[kViewXOffset + 2] = 140; }, 1},
                      ViewCase{"y 7", [](View& v) { v[kViewYOffset] = 7; }, 1},
                      ViewCase{"y 196", [](View& v) { v[kViewYOffset] = 196; }, 1},
                      ViewCase{"direction 24", [](View& v) { v[kViewDirectionOffset] = 24; }, 0},
                      ViewCase{"direction 25", [](View& v) { v[kViewDirectionOffset + 2] = 25; }, 1},
                      ViewCase{"bytes beyond the count",
                               [](View& v) {
                                   // Both bytes lie past the default count of 3, and changing them
                                   // leaves the view valid.
                                   v[kViewXOffset + 3] = 255;
                                   v[kViewDirectionOffset + 69] = 99;
                               },
                               0},
                      ViewCase{"profile and quality",
                               [](View& v) {
                                   // SetViewProfile writes bytes 0 and 1, low byte first as the
                                   // accessor test shows; filling the first three bytes with 0xFF
                                   // still leaves the view valid.
                                   v[0] = 0xFF;
                                   v[1] = 0xFF;
                                   v[2] = 0xFF;
                               },
                               0}));

// The numbers pin down the layout: length in bytes 0 and 1 low byte first, kind in byte 2 (the
// pair kind is 4), and view 1 at offset 669. So a two-view template of length 1335 is a 3-byte
// header plus two 666-byte views.
TEST(TemplateAccessors, FieldsAreLittleEndianAtTheirOffsets) {
    std::uint8_t t[TemplateBytes(2)] = {};
    SetTemplateLength(t, 1335);
    SetTemplateKind(t, kTemplateKindPair);
    EXPECT_EQ(t[0], 1335 & 0xFF);
    EXPECT_EQ(t[1], 1335 >> 8);
    EXPECT_EQ(t[2], 4);
    EXPECT_EQ(TemplateLength(t), 1335);
    EXPECT_EQ(TemplateView(t, 1) - t, 669);
    SetViewProfile(TemplateView(t, 1), 0x0103);
    EXPECT_EQ(t[669], 0x03);
    EXPECT_EQ(t[670], 0x01);
}

// A template of `views` copies of a view, with the header given.
std::vector<std::uint8_t> MakeTemplate(std::uint8_t kind, std::size_t views, std::size_t length,
                                       const View& view = MakeView()) {
    // The buffer is at least `length` bytes, so a length field larger than the written views still
    // lies inside it, and at least TemplateBytes(views), so every view fits; the cast keeps only
    // the low 16 bits of length.
    std::vector<std::uint8_t> t(std::max(length, TemplateBytes(views)), 0);
    SetTemplateLength(t.data(), static_cast<std::uint16_t>(length));
    SetTemplateKind(t.data(), kind);
    for (std::size_t k = 0; k < views; ++k) std::memcpy(TemplateView(t.data(), k), view.data(), view.size());
    return t;
}

class LoadCandidates : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMatcherContext(&ctx_), kSdkOk); }
    void TearDown() override { FreeMatcherContext(ctx_); }
    SdkResult Load(std::vector<std::uint8_t>& t, std::uint32_t size) {
        // Taking the size apart from the buffer lets a test declare a descriptor smaller or larger
        // than the bytes actually present.
        TemplateDescriptor d{size, t.data()};
        return LoadCandidateTemplate(ctx_, &d);
    }
    SdkResult Load(std::vector<std::uint8_t>& t) { return Load(t, static_cast<std::uint32_t>(t.size())); }
    MatcherContext* ctx_ = nullptr;
};

struct LoadCase {
    const char* what;
    std::uint8_t kind;
    std::size_t views;   // views written into the buffer
    std::size_t length;  // the template's length field
    std::uint32_t maxViews;
    SdkResult result;
    std::uint32_t loaded;  // candidate view count afterwards
    std::uint32_t pair;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class LoadCase_ : public LoadCandidates, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCase_, Loads) {
    const LoadCase& c = GetParam();
    // maxViews caps enrollment templates: six views load with a cap of 10 but are refused with a
    // cap of 5.
    ctx_->maxViews = c.maxViews;
    ctx_->pairLoaded = 7;  // shows whether the flag was written
    auto t = MakeTemplate(c.kind, c.views, c.length);
    EXPECT_EQ(Load(t), c.result);
    EXPECT_EQ(ctx_->candidateViewCount, c.loaded);
    EXPECT_EQ(ctx_->pairLoaded, c.pair);
    // Loaded views must be byte-for-byte copies of the template's views, starting at view 0.
    if (c.loaded > 0) {
        EXPECT_EQ(std::memcmp(ctx_->candidateViews, TemplateView(t.data(), 0), c.loaded * kViewRecordBytes), 0);
    }
}

// Kind 2 takes exactly one view: lengths 669 and 1000 pass while 668 and 1335 fail. Kind 3 takes 1
// up to maxViews, and kind 4 takes two views and sets pairLoaded to 1. Kinds 1 and 5 give result
// 5. A length below the header gives 3 even for kind 9, so length is checked before kind, and
// every refusal leaves pairLoaded at 7.
INSTANTIATE_TEST_SUITE_P(Cases, LoadCase_,
                         ::testing::Values(LoadCase{"single view", 2, 1, 669, 5, 0, 1, 0},
                                           LoadCase{"single view, length 1000", 2, 1, 1000, 5, 0, 1, 0},
                                           LoadCase{"single view, two views long", 2, 2, 1335, 5, 3, 0, 7},
                                           LoadCase{"single view, short", 2, 1, 668, 5, 3, 0, 7},
                                           LoadCase{"six views, maximum 10", 3, 6, TemplateBytes(6), 10, 0, 6, 0},
                                           LoadCase{"six views, maximum 5", 3, 6, TemplateBytes(6), 5, 3, 0, 7},
                                           LoadCase{"enrollment without views", 3, 0, 3, 5, 3, 0, 7},
                                           LoadCase{"enrollment of 11 views", 3, 11, TemplateBytes(11), 10, 3, 0, 7},
                                           LoadCase{"pair", 4, 2, 1335, 5, 0, 2, 1},
                                           LoadCase{"pair with one view", 4, 1, 669, 5, 3, 0, 7},
                                           LoadCase{"kind 5", 5, 1, 669, 5, 5, 0, 7},
                                           LoadCase{"kind 1", 1, 1, 669, 5, 5, 0, 7},
                                           LoadCase{"length below the header", 2, 1, 2, 5, 3, 0, 7},
                                           LoadCase{"length 0 of an unknown kind", 9, 0, 0, 5, 3, 0, 7}));

TEST_F(LoadCandidates, NullDescriptorOrTemplateIsRefused) {
    EXPECT_EQ(LoadCandidateTemplate(ctx_, nullptr), kSdkBadArgument);
    TemplateDescriptor d{669, nullptr};
    EXPECT_EQ(LoadCandidateTemplate(ctx_, &d), kSdkBadArgument);
    auto t = MakeTemplate(2, 1, 669);
    TemplateDescriptor ok{669, t.data()};
    EXPECT_EQ(LoadCandidateTemplate(nullptr, &ok), kSdkBadArgument);
}

// The length field is believed only inside the offered buffer: nothing is copied otherwise.
TEST_F(LoadCandidates, LengthBeyondTheDescriptorIsRefusedBeforeCopying) {
    auto good = MakeTemplate(3, 2, TemplateBytes(2));
    // This load leaves two views in the context, so a count still at 2 after the refused loads
    // shows that none of them copied anything.
    ASSERT_EQ(Load(good), kSdkOk);
    auto t = MakeTemplate(3, 3, TemplateBytes(3));
    // Sizes one byte short of the length field, below the header, and zero are all refused.
    EXPECT_EQ(Load(t, static_cast<std::uint32_t>(TemplateBytes(3) - 1)), kSdkBadArgument);
    EXPECT_EQ(Load(t, 2), kSdkBadArgument);
    EXPECT_EQ(Load(t, 0), kSdkBadArgument);
    EXPECT_EQ(ctx_->candidateViewCount, 2u);
    // A larger buffer than the length is fine.
    EXPECT_EQ(Load(t, static_cast<std::uint32_t>(TemplateBytes(3) + 500)), kSdkOk);
    EXPECT_EQ(ctx_->candidateViewCount, 3u);
}

TEST_F(LoadCandidates, InvalidViewIsFoundAfterTheCopy) {
    // A cap of 3 lets exactly the three written views past the view count check, so only the bad
    // cell can cause a refusal.
    ctx_->maxViews = 3;
    View bad = MakeView();
    Cell(bad, 10, 10) = 90;  // a cell between 60 and 118
    auto t = MakeTemplate(3, 3, TemplateBytes(3));
    std::memcpy(TemplateView(t.data(), 1), bad.data(), bad.size());
    // The load is refused, yet the context holds all three views including the cell of 90. So
    // views are validated after they are copied, and a refused load can leave partly replaced
    // candidates behind.
    EXPECT_EQ(Load(t), kSdkBadArgument);
    EXPECT_EQ(ctx_->candidateViewCount, 3u);
    EXPECT_EQ(ViewGridCell(ctx_->candidateViews + kViewRecordBytes, 10, 10), 90);
}

}  // namespace
}  // namespace fpsdk
