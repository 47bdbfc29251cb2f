// Every entry point a caller reaches, fed malformed input: random bytes, valid templates with
// fields pushed to and past their limits, short buffers and odd frames. Each case must end in
// a documented result code, leave the bytes behind every output buffer alone and keep scores
// of valid views in 0..1000. Seeded and bounded, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/fixtures/matcher_views.h"
#include "engine_adapter/fingerprint_sdk/fixtures/synthetic_print.h"
#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/matching/enrollment_merge.h"
#include "engine_adapter/fingerprint_sdk/matching/identification.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {
namespace {

using test::View;

// Deterministic on every platform (the standard distributions are not).
class Random {
public:
    // The seed is the whole state, so two generators built from the same seed yield the same
    // stream of values.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // Each draw advances the state by a fixed odd step, wrapping modulo 2^64, and then mixes a
        // copy of the new state; the state itself is never mixed.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        // Two rounds of xor-shift and multiply spread every bit of the counter over the result;
        // unsigned overflow wraps, which is defined behaviour, so the output is the same on every
        // compiler.
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces a 64-bit draw to 0..n-1 by remainder; n must be positive, because Below(0) would
    // divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // True with a chance of about 1 in n; OneIn(1) is always true and OneIn(2) is a coin toss.
    bool OneIn(int n) { return Below(n) == 0; }
    template <typename T, std::size_t N>
    T Pick(const T (&values)[N]) {
        return values[Below(static_cast<int>(N))];
    }

private:
    // Grows by the fixed step on every Next() call; nothing else writes it.
    std::uint64_t state_;
};

// A caller's output buffer with canary bytes behind the bytes it offers.
constexpr std::size_t kCanaryBytes = 32;
// Fill byte for the guard bytes behind each buffer; any write past the offered length changes at
// least one of them.
constexpr std::uint8_t kCanary = 0xC3;

// Lays out `offered` bytes for the callee followed by kCanaryBytes guard bytes; data() points at
// the start and offered() is the size the callee is told.
class Guarded {
public:
    // The offered part is filled with 0xAB so an unwritten field is recognisable: a two-byte
    // length that is never written reads 0xABAB, which ExtractAndCheck relies on.
    explicit Guarded(std::size_t offered, std::uint8_t fill = 0xAB)
        : bytes_(offered + kCanaryBytes, kCanary), offered_(offered) {
        std::fill_n(bytes_.begin(), offered, fill);
    }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    // Narrowed to 32 bits to match the size field of a TemplateDescriptor.
    std::uint32_t offered() const { return static_cast<std::uint32_t>(offered_); }
    // Looks only at the tail from offered_ to the end; bytes inside the offered part may change
    // freely.
    bool CanaryIntact() const {
        return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(offered_), bytes_.end(),
                           [](std::uint8_t b) { return b == kCanary; });
    }

private:
    // Offered bytes first, then the guard bytes, in one allocation.
    std::vector<std::uint8_t> bytes_;
    // Boundary between what the callee may write and the guard.
    std::size_t offered_;
};

// A small output record of the caller's with canary bytes behind it.
template <typename T>
struct WithCanary {
    // Value-initialised, so a count or record starts at zero unless the test sets it.
    T value{};
    // Sits behind value in the struct, so a write past the end of value lands here.
    std::uint8_t canary[kCanaryBytes];
    // Guard bytes are filled on construction; value keeps its own initialiser.
    WithCanary() { std::memset(canary, kCanary, sizeof canary); }
    // Checks all kCanaryBytes guard bytes, not value.
    bool CanaryIntact() const {
        return std::all_of(canary, canary + kCanaryBytes, [](std::uint8_t b) { return b == kCanary; });
    }
};

// An input buffer of exactly the bytes a caller offers: the sanitizer sees any read beyond.
struct Exact {
    // A heap array with no slack after it, so a read even one byte past size is outside the
    // allocation and is reported by the address sanitizer.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size;
    // The bytes are left uninitialised; n = 0 still yields a valid pointer to an empty array.
    explicit Exact(std::size_t n) : bytes(new std::uint8_t[n]), size(n) {}
    // Copies n bytes from `from`, which must own at least n bytes.
    Exact(const std::uint8_t* from, std::size_t n) : Exact(n) { std::memcpy(bytes.get(), from, n); }
    // Size then data pointer, the order every TemplateDescriptor in this file is built with.
    TemplateDescriptor Descriptor() { return {static_cast<std::uint32_t>(size), bytes.get()}; }
};

// Inclusive at both ends: 0 and 1000 are both in range.
bool InRange(int score) { return score >= 0 && score <= 1000; }

// Scores the pair both ways in both matcher sets; the set in force afterwards is set 1.
::testing::AssertionResult ScoresInRange(MatcherContext& context, const std::uint8_t* a, const std::uint8_t* b) {
    // Set 1 is scored first, then set 0, and each pair is scored in both directions, because a
    // score need not be symmetric.
    for (std::uint32_t set : {1u, 0u}) {
        // Changes the matcher set held by the context; both ScoreViews calls below run with it.
        SwitchMatcherSet(&context, set);
        const int ab = ScoreViews(context.scoreWorkspace, a, b, context);
        const int ba = ScoreViews(context.scoreWorkspace, b, a, context);
        // A failure restores set 1 before returning, so that the next case starts with the same
        // set as after a success.
        if (!InRange(ab) || !InRange(ba)) {
            SwitchMatcherSet(&context, 1);
            return ::testing::AssertionFailure() << "set " << set << ": " << ab << ", " << ba;
        }
    }
    // Leaves set 1 in force after the set 0 pass.
    SwitchMatcherSet(&context, 1);
    return ::testing::AssertionSuccess();
}

// A valid view whose values crowd the ends of their ranges.
View ValidViewAtLimits(Random& random) {
    // Inner cell values at the edges of what kLimitCases accepts (0..59, or 119); 119 is listed
    // twice to double its chance, and 30 is a middle value.
    static const int kCells[] = {0, 1, 58, 59, 119, 119, 30};
    // The two lowest and two highest x values that kLimitCases accepts (8..139); the y table does
    // the same for 8..195 and the direction table for 0..24.
    static const int kX[] = {8, 9, 138, 139};
    static const int kY[] = {8, 9, 194, 195};
    static const int kDirections[] = {0, 23, 24};
    // Starts from an empty view, then fills the inner cells and the minutiae.
    View v = test::EmptyView();
    // One view in three is sparse: about seven inner cells in eight stay empty.
    const bool sparse = random.OneIn(3);
    // The callback runs once per inner cell and ignores the coordinates it is given.
    test::FillInner(v, [&](int, int) {
        // A sparse view leaves a cell empty unless a 1-in-8 draw keeps it.
        if (sparse && !random.OneIn(8)) return static_cast<int>(kEmptyCell);
        // Half the filled cells take an edge value, the rest a uniform value in 0..59.
        return random.OneIn(2) ? random.Pick(kCells) : random.Below(60);
    });
    // Counts next to the lower bound and 69 and 70, where 70 is the highest count kLimitCases
    // accepts.
    static const int kCounts[] = {1, 2, 3, 4, 69, 70};
    // Otherwise any count from 1 to kViewMaxMinutiae.
    const int count = random.OneIn(2) ? random.Pick(kCounts) : 1 + random.Below(kViewMaxMinutiae);
    std::vector<test::Minutia> minutiae(static_cast<std::size_t>(count));
    const bool clustered = random.OneIn(4);  // all on one spot
    // Drawn on every call, whether or not the view is clustered.
    const test::Minutia spot{random.Pick(kX), random.Pick(kY), random.Pick(kDirections)};
    for (auto& m : minutiae) {
        if (clustered) {
            m = spot;
            continue;
        }
        // 8 + Below(132) spans 8..139 and 8 + Below(188) spans 8..195, the full accepted x and y
        // ranges; Below(25) gives directions 0..24.
        m.x = random.OneIn(2) ? random.Pick(kX) : 8 + random.Below(132);
        m.y = random.OneIn(2) ? random.Pick(kY) : 8 + random.Below(188);
        m.direction = random.OneIn(2) ? random.Pick(kDirections) : random.Below(25);
    }
    // Writes the minutia count and the x, y and direction of each minutia into the view.
    test::SetMinutiae(v, minutiae);
    return v;
}

// --- the view check and the matcher ----------------------------------------------------------

enum class Field {
    // View fields that Apply can overwrite; each has at least one entry in kLimitCases.
    Count,
    GridWidth,
    GridHeight,
    InnerCell,
    BorderTop,
    BorderBottom,
    BorderLeft,
    BorderRight,
    X,
    Y,
    Direction,
    // The minutia slots behind the declared count.
    BeyondCount,
    Profile,
    Quality
};

// One field, the value written to it, and whether ValidateView must accept the view afterwards.
struct LimitCase {
    // The field Apply writes.
    Field field;
    // Cut to a byte by Apply, except for Profile, which takes 16 bits.
    int value;
    // True when ValidateView must return 0 for the changed view, false when it must return 1.
    bool valid;
};

// Each field at and just past its bounds: count 1..70, x 8..139, y 8..195, direction 0..24, inner
// cells 0..59 or 119; grid sizes 17, 19, 24 and 26 are refused, every listed border value is
// refused (even 0 and 59, which inner cells accept), and junk behind the count, a full profile or
// a full quality byte are accepted.
constexpr LimitCase kLimitCases[] = {
    {Field::Count, 0, false},
    {Field::Count, 1, true},
    {Field::Count, 70, true},
    {Field::Count, 71, false},
    {Field::Count, 255, false},
    {Field::GridWidth, 17, false},
    {Field::GridWidth, 19, false},
    {Field::GridHeight, 24, false},
    {Field::GridHeight, 26, false},
    {Field::InnerCell, 0, true},
    {Field::InnerCell, 59, true},
    {Field::InnerCell, 60, false},
    {Field::InnerCell, 118, false},
    {Field::InnerCell, 119, true},
    {Field::InnerCell, 120, false},
    {Field::InnerCell, 255, false},
    {Field::BorderTop, 118, false},
    {Field::BorderBottom, 0, false},
    {Field::BorderLeft, 59, false},
    {Field::BorderRight, 120, false},
    {Field::X, 7, false},
    {Field::X, 8, true},
    {Field::X, 139, true},
    {Field::X, 140, false},
    {Field::X, 255, false},
    {Field::Y, 7, false},
    {Field::Y, 8, true},
    {Field::Y, 195, true},
    {Field::Y, 196, false},
    {Field::Y, 0, false},
    {Field::Direction, 0, true},
    {Field::Direction, 24, true},
    {Field::Direction, 25, false},
    {Field::Direction, 255, false},
    {Field::BeyondCount, 255, true},
    {Field::Profile, 0xFFFF, true},
    {Field::Quality, 0xFF, true},
};

// Applies the case to minutia `index` (or to a cell picked by `where`) of the view.
void Apply(View& v, const LimitCase& c, int index, int where) {
    // The value is cut to one byte here; the Profile case reads c.value again for its 16 bits.
    const auto value = static_cast<std::uint8_t>(c.value);
    // Rows 1..23 and columns 1..16 keep inner cases off the border rows 0 and 24 and columns 0 and
    // 17; for example where = 15 gives row 16, column 16, and where = 5 gives row 6, column 6.
    const int row = 1 + where % 23, column = 1 + where % 16;
    switch (c.field) {
    case Field::Count:
        // Writes the count field only; the minutia slots stay as they were.
        SetViewMinutiaCount(v.data(), value);
        break;
    case Field::GridWidth:
        v[kViewGridWidthOffset] = value;
        break;
    case Field::GridHeight:
        v[kViewGridHeightOffset] = value;
        break;
    case Field::InnerCell:
        // Cell returns a reference into the view record, so this writes the record itself.
        test::Cell(v, row, column) = value;
        break;
    case Field::BorderTop:
        // Row 0 is the top border row.
        test::Cell(v, 0, column) = value;
        break;
    case Field::BorderBottom:
        // Row 24 is the bottom border row.
        test::Cell(v, 24, column) = value;
        break;
    case Field::BorderLeft:
        // Column 0 is the left border column.
        test::Cell(v, row, 0) = value;
        break;
    case Field::BorderRight:
        // Column 17 is the right border column.
        test::Cell(v, row, 17) = value;
        break;
    case Field::X:
        // x, y and direction are kept in separate arrays, one byte per minutia, so `index` selects
        // the minutia in each array.
        v[kViewXOffset + index] = value;
        break;
    case Field::Y:
        v[kViewYOffset + index] = value;
        break;
    case Field::Direction:
        v[kViewDirectionOffset + index] = value;
        break;
    case Field::BeyondCount:  // one minutia, junk in the slots behind it
        // The count drops to 1 and slot 1 is given x and direction 255, values that would be
        // refused inside the count; kLimitCases expects the view to stay valid.
        SetViewMinutiaCount(v.data(), 1);
        v[kViewXOffset + 1] = value;
        v[kViewDirectionOffset + 1] = value;
        break;
    case Field::Profile:
        // The full 16-bit value is used, so 0xFFFF reaches the field unchanged.
        SetViewProfile(v.data(), static_cast<std::uint16_t>(c.value));
        break;
    case Field::Quality:
        // A whole quality byte, both nibbles set.
        SetViewQuality(v.data(), value);
        break;
    }
}

// Each limit case is applied to four full views and checked against ValidateView; accepted views
// must also score in range.
TEST(HostileInput, ViewFieldsAtAndPastTheirLimits) {
    // One context serves every case; only its matcher set is switched, and ScoresInRange returns
    // it to set 1.
    auto context = test::NewContext();
    // Fixed partner view with 40 minutiae for scoring the changed views.
    const View reference = test::PrintLikeView(7, 40);
    for (const LimitCase& c : kLimitCases) {
        for (int trial = 0; trial < 4; ++trial) {
            // A full view, so that every count up to 70 covers real minutiae.
            View v = test::PrintLikeView(static_cast<unsigned>(trial + 1), kViewMaxMinutiae);
            // Odd trials change the last minutia slot and even trials the first, so both ends of
            // the arrays are covered.
            const int index = trial % 2 ? kViewMaxMinutiae - 1 : 0;
            // where = 0, 5, 10, 15 puts the cell cases at four different spots.
            Apply(v, c, index, trial * 5);
            SCOPED_TRACE("field " + std::to_string(static_cast<int>(c.field)) + " value " + std::to_string(c.value) +
                         " trial " + std::to_string(trial));
            const bool valid = c.valid;
            // ValidateView returns 0 for an accepted view and 1 for a refused one; no other value
            // passes.
            ASSERT_EQ(ValidateView(v.data(), context.get()), valid ? 0 : 1);
            if (valid) {
                ASSERT_TRUE(ScoresInRange(*context, v.data(), reference.data()));
                // Scoring a view against itself reaches the case where every minutia has an exact
                // partner.
                ASSERT_TRUE(ScoresInRange(*context, v.data(), v.data()));
            }
        }
    }
}

// 250 pairs of generated edge views, each of which must validate and score in range.
TEST(HostileInput, ValidViewsAtTheLimitsScoreInRange) {
    auto context = test::NewContext();
    // Fixed seed, so a failing case number repeats on every run.
    Random random(0x5EED0001);
    for (int i = 0; i < 250; ++i) {
        const View a = ValidViewAtLimits(random);
        // One pair in four compares a view with a copy of itself.
        const View b = random.OneIn(4) ? a : ValidViewAtLimits(random);
        // Both views are checked first, so a failure here points at ValidViewAtLimits and not at
        // the matcher.
        ASSERT_EQ(ValidateView(a.data(), context.get()), 0);
        ASSERT_EQ(ValidateView(b.data(), context.get()), 0);
        ASSERT_TRUE(ScoresInRange(*context, a.data(), b.data())) << "case " << i;
    }
}

// Random byte changes anywhere in a record: ValidateView may refuse the view, but any view it
// accepts must score in range.
TEST(HostileInput, RandomlyMutatedViewsAreRefusedOrScoreInRange) {
    auto context = test::NewContext();
    Random random(0x5EED0002);
    const View reference = test::PrintLikeView(3, 30);
    for (int i = 0; i < 400; ++i) {
        // Half the views come from the edge generator and half from PrintLikeView seeded with the
        // case number.
        View v = random.OneIn(2) ? ValidViewAtLimits(random) : test::PrintLikeView(static_cast<unsigned>(i));
        // One to four bytes, each at a random offset in the record, are overwritten with a random
        // byte; the same offset may be hit twice.
        const int flips = 1 + random.Below(4);
        for (int f = 0; f < flips; ++f)
            v[static_cast<std::size_t>(random.Below(kViewRecordBytes))] = static_cast<std::uint8_t>(random.Next());
        // Refused views need no further check; only accepted ones are scored.
        if (ValidateView(v.data(), context.get()) == 0) {
            ASSERT_TRUE(ScoresInRange(*context, v.data(), reference.data())) << "case " << i;
        }
    }
}

// --- LoadCandidateTemplate --------------------------------------------------------------------

// A valid template of the kind, with 1..10 views for kind 3.
std::vector<std::uint8_t> ValidTemplate(Random& random, std::uint8_t kind) {
    // A single template has one view, a pair two, and any other kind 1..10.
    const int views = kind == kTemplateKindSingle ? 1 : kind == kTemplateKindPair ? 2 : 1 + random.Below(10);
    std::vector<View> v;
    for (int k = 0; k < views; ++k) v.push_back(ValidViewAtLimits(random));
    // Pair views get profiles 3 and 1, first and second, as LoadProbe gives them.
    if (kind == kTemplateKindPair) {
        SetViewProfile(v[0].data(), 3);
        SetViewProfile(v[1].data(), 1);
    }
    // Builds the header and appends the views in order.
    return test::MakeTemplate(v, kind);
}

// Mutates the header, a view, or the bytes offered, at the values that matter.
std::vector<std::uint8_t> MutatedTemplate(Random& random, std::uint32_t& offered) {
    // The three kinds ValidTemplate can build; kEnrollCases names 3 and 4 as the enrollment and
    // pair kinds.
    static const std::uint8_t kKinds[] = {2, 3, 4};
    std::vector<std::uint8_t> t = ValidTemplate(random, random.Pick(kKinds));
    // Offered starts as the whole buffer; only the short or long offer below changes it, so a
    // length change alone leaves every byte offered.
    offered = static_cast<std::uint32_t>(t.size());
    // Six cases of equal chance; the last is reached through default.
    switch (random.Below(6)) {
    case 0: {  // length field
        // The unchanged buffer size, used for the neighbours of the true length.
        const std::uint32_t size = offered;
        // Lengths below the header, 668..670 around 669 (the one-view length that ExtractAndCheck
        // expects), the true size and its neighbours, the length of eleven views, 0xFFFF and a
        // random 16-bit value.
        const std::uint32_t lengths[] = {0,        1,
                                         2,        3,
                                         668,      669,
                                         670,      1335,
                                         size - 1, size,
                                         size + 1, static_cast<std::uint32_t>(TemplateBytes(11)),
                                         0xFFFF,   static_cast<std::uint32_t>(random.Below(0x10000))};
        // The length field holds 16 bits, so each value is cut to 16 bits before it is written.
        SetTemplateLength(t.data(), static_cast<std::uint16_t>(random.Pick(lengths)));
        break;
    }
    case 1: {  // kind
        // Each listed kind, or half the time any byte value.
        static const int kAnyKind[] = {0, 1, 2, 3, 4, 5, 255};
        SetTemplateKind(t.data(),
                        static_cast<std::uint8_t>(random.OneIn(2) ? random.Pick(kAnyKind) : random.Below(256)));
        break;
    }
    case 2: {  // the bytes offered: fewer than the length says, or more
        // Offers shorter than a header, or any size from 0 to the template size plus 699.
        static const std::uint32_t kShort[] = {0, 1, 2, 3};
        offered = random.OneIn(3) ? random.Pick(kShort)
                                  : static_cast<std::uint32_t>(random.Below(static_cast<int>(t.size()) + 700));
        // The buffer is cut or padded with 0x5A to match the offer, while the header length stays
        // as it was; it may then claim more bytes than are offered.
        t.resize(offered, 0x5A);
        break;
    }
    case 3: {  // a limit case in one of the views
        // Whole views in the buffer, which keeps its built size in this case, so there is at least
        // one.
        const std::size_t views = (t.size() - kTemplateHeaderBytes) / kViewRecordBytes;
        View v;
        // A pointer into t at the start of the chosen view.
        std::uint8_t* at = TemplateView(t.data(), static_cast<std::size_t>(random.Below(static_cast<int>(views))));
        // Copied out into a View so that Apply, which works on a View, can change it, then copied
        // back.
        std::memcpy(v.data(), at, kViewRecordBytes);
        const LimitCase& c = random.Pick(kLimitCases);
        // The minutia index stays below the view's count, floored at 1 so Below gets a positive
        // bound; `where` in 0..399 is wrapped by the modulo in Apply.
        Apply(v, c, random.Below(std::max<int>(1, ViewMinutiaCount(v.data()))), random.Below(400));
        std::memcpy(at, v.data(), kViewRecordBytes);
        break;
    }
    case 4:  // random bytes anywhere
        // f starts at 0..5 and the loop runs f + 1 times, so one to six bytes change.
        for (int f = random.Below(6); f >= 0; --f)
            t[static_cast<std::size_t>(random.Below(static_cast<int>(t.size())))] =
                static_cast<std::uint8_t>(random.Next());
        break;
    default:  // random bytes throughout, with a header that sends the reader deep
        // Every byte is random, the header included.
        for (auto& b : t) b = static_cast<std::uint8_t>(random.Next());
        // Half the time the header is rebuilt (length equal to the buffer size, a known kind) and
        // every whole view gets the grid size fields that ValidTemplate's views carry, so a reader
        // gets past those fields into the random bytes of each view.
        if (random.OneIn(2)) {
            SetTemplateLength(t.data(), static_cast<std::uint16_t>(t.size()));
            SetTemplateKind(t.data(), random.Pick(kKinds));
            // Only views that fit entirely are touched; trailing bytes stay random.
            for (std::size_t k = 0; kTemplateHeaderBytes + kViewRecordBytes * (k + 1) <= t.size(); ++k) {
                TemplateView(t.data(), k)[kViewGridWidthOffset] = kViewGridWidth;
                TemplateView(t.data(), k)[kViewGridHeightOffset] = kViewGridHeight;
            }
        }
        break;
    }
    return t;
}

// Loads ten views, so that every byte of the candidate area is one a test may compare.
void FillCandidateArea(MatcherContext& context) {
    // kContextViews views of 20 minutiae, seeded 40 and up.
    std::vector<View> views;
    for (unsigned k = 0; k < kContextViews; ++k) views.push_back(test::PrintLikeView(k + 40, 20));
    auto t = test::MakeTemplate(views);
    TemplateDescriptor d = test::DescriptorOf(t);
    // With parameter 10 at kContextViews, the load below must accept a template of that many
    // views.
    ASSERT_EQ(SetSdkParameter(&context, 10, kContextViews), kSdkOk);
    // An assertion failure here returns from this helper only; the calling test goes on running.
    ASSERT_EQ(LoadCandidateTemplate(&context, &d), kSdkOk);
}

// 1500 malformed templates loaded into one context: each must give a listed result, and the ones
// that load must leave only valid views.
TEST(HostileInput, LoadCandidateTemplateOnMalformedTemplates) {
    auto context = test::NewContext();
    Random random(0x5EED0003);
    const View probe = test::PrintLikeView(11, 30);
    // The whole candidate area in bytes, all of it written by FillCandidateArea.
    const std::size_t area = kContextViews * kViewRecordBytes;
    // Filled once; each case compares the area with what the previous case left.
    FillCandidateArea(*context);
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        std::uint32_t offered = 0;
        const std::vector<std::uint8_t> t = MutatedTemplate(random, offered);
        // Holds exactly the offered bytes, so a read past the offer is reported.
        Exact buffer(t.data(), offered);
        TemplateDescriptor d = buffer.Descriptor();
        // Half the cases first set parameter 10 to 1..10, so the largest count a load accepts
        // varies from case to case.
        if (random.OneIn(2)) {
            ASSERT_EQ(SetSdkParameter(context.get(), 10, 1 + random.Below(10)), kSdkOk);
        }

        // Snapshot of the whole area and the count, compared after a refusal.
        const std::vector<std::uint8_t> before(context->candidateViews, context->candidateViews + area);
        const std::uint32_t countBefore = context->candidateViewCount;
        const SdkResult r = LoadCandidateTemplate(context.get(), &d);
        // Only these three results are allowed.
        ASSERT_TRUE(r == kSdkOk || r == kSdkBadArgument || r == kSdkWrongKind) << r;

        // True when at least the header bytes are offered.
        const bool headerFits = offered >= kTemplateHeaderBytes;
        // Read from the exact buffer, and only when the header fits; 0 stands for no length.
        const std::uint32_t length = headerFits ? TemplateLength(buffer.bytes.get()) : 0;
        // No header, a length beyond the offer, a length below the header, or a wrong kind must
        // leave the area and count untouched; only the first two pin the result to
        // kSdkBadArgument.
        if (!headerFits || length > offered || length < kTemplateHeaderBytes || r == kSdkWrongKind) {
            // Refused before anything is copied.
            if (!headerFits || length > offered) {
                ASSERT_EQ(r, kSdkBadArgument);
            }
            ASSERT_EQ(context->candidateViewCount, countBefore);
            ASSERT_EQ(std::memcmp(before.data(), context->candidateViews, area), 0);
        }
        // Everything below checks a successful load.
        if (r != kSdkOk) continue;
        const std::uint8_t kind = TemplateKind(buffer.bytes.get());
        const std::uint32_t n = context->candidateViewCount;
        // The count is the number of whole views in the length; a length between view counts drops
        // the partial view by integer division.
        ASSERT_EQ(n, (length - kTemplateHeaderBytes) / kViewRecordBytes);
        ASSERT_TRUE(kind == kTemplateKindSingle || kind == kTemplateKindEnrollment || kind == kTemplateKindPair);
        // pairLoaded is 1 exactly when a pair template was loaded, and 0 otherwise.
        ASSERT_EQ(context->pairLoaded, kind == kTemplateKindPair ? 1u : 0u);
        ASSERT_GE(n, 1u);
        // A pair loads at most 2 views; any other kind at most maxViews.
        ASSERT_LE(n, kind == kTemplateKindPair ? 2u : context->maxViews);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* v = context->candidateViews + kViewRecordBytes * k;
            // Every loaded view must validate again, so nothing invalid is copied into the area.
            ASSERT_EQ(ValidateView(v, context.get()), 0);
            if (k == 0) {
                // Only the first loaded view is scored against the probe.
                ASSERT_TRUE(ScoresInRange(*context, v, probe.data()));
            }
        }
    }
}

// --- IdentifyAgainstCandidates ------------------------------------------------------------------

// A result list of some capacity with canary entries behind it.
struct GuardedResults {
    // Guard entries behind the capacity the list reports.
    static constexpr std::uint32_t kGuardEntries = 2;
    // Capacity plus kGuardEntries entries; the list offers only the first capacity of them.
    std::vector<ResultEntry> entries;
    // Pointed at entries, with capacity set to the number offered.
    ResultList list{};
    // The result count, passed to the callee as a pointer of its own beside the list.
    std::uint32_t count = 0;

    // Every entry, offered or not, starts as all 0xC3 bytes.
    explicit GuardedResults(std::uint32_t capacity) : entries(capacity + kGuardEntries) {
        for (auto& e : entries) std::memset(&e, kCanary, sizeof e);
        list.capacity = capacity;
        list.entries = entries.data();
    }
    bool CanaryIntact() const {
        // Checks only the entries past the capacity, byte by byte.
        for (std::size_t i = list.capacity; i < entries.size(); ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&entries[i]);
            if (!std::all_of(p, p + sizeof(ResultEntry), [](std::uint8_t b) { return b == kCanary; })) return false;
        }
        return true;
    }
};

// Candidate list members over buffers of exactly the offered size.
struct Members {
    // Moving an Exact keeps its heap array in place, so the pointers in descriptors stay valid
    // when this vector grows.
    std::vector<Exact> buffers;
    // Items point into this vector, so Finish must follow the last Add; a later push_back could
    // move the descriptors.
    std::vector<TemplateDescriptor> descriptors;
    // One item per descriptor, built by Finish.
    std::vector<CandidateItem> items;
    // The list handed to IdentifyAgainstCandidates, set by Finish.
    CandidateList list{};

    void Add(const std::vector<std::uint8_t>& t, std::uint32_t offered) {
        // The buffer holds at most t.size() bytes, while the descriptor reports `offered`.
        buffers.emplace_back(t.data(), std::min<std::size_t>(offered, t.size()));
        // The descriptor points at the copy in the Exact, not at t.
        descriptors.push_back({offered, buffers.back().bytes.get()});
    }
    // A one-view size with a null data pointer.
    void AddNullData() { descriptors.push_back({static_cast<std::uint32_t>(TemplateBytes(1)), nullptr}); }
    // Items over the descriptors; `nullMember` (if >= 0) gets a null descriptor reference.
    void Finish(int nullMember = -1) {
        // Items are built only here, after every descriptor exists.
        for (std::size_t i = 0; i < descriptors.size(); ++i) {
            CandidateItem item{};
            // The first identity byte is i + 1, so members read 1, 2, ...; the other bytes stay
            // zero.
            item.identity[0] = static_cast<std::uint8_t>(i + 1);
            // The chosen member gets a null descriptor pointer; a negative nullMember leaves every
            // item with one.
            item.descriptor = static_cast<int>(i) == nullMember ? nullptr : &descriptors[i];
            items.push_back(item);
        }
        // The count matches the items built, unless a test overwrites it afterwards.
        list.count = static_cast<std::uint32_t>(items.size());
        list.items = items.data();
    }
};

// Loads the probe into the candidate area: a pair template with profiles 3 and 1, or a single
// template of the first view.
void LoadProbe(MatcherContext* context, bool pair) {
    // The same seeds and counts as StoredTemplate's first two views.
    View a = test::PrintLikeView(21, 30), b = test::PrintLikeView(22, 30);
    SetViewProfile(a.data(), 3);
    SetViewProfile(b.data(), 1);
    auto t = pair ? test::MakeTemplate({a, b}, kTemplateKindPair) : test::MakeTemplate({a}, kTemplateKindSingle);
    TemplateDescriptor d = test::DescriptorOf(t);
    // An assertion failure returns from this helper only; the calling test goes on.
    ASSERT_EQ(LoadCandidateTemplate(context, &d), kSdkOk);
}

// A stored template the members below are made from, views of profile 3.
std::vector<std::uint8_t> StoredTemplate(int views, std::uint16_t profile = 3) {
    // View k uses seed 21 + k and 30 minutiae, so the first view has the same seed and count as
    // the probe's first view.
    std::vector<View> v;
    for (int k = 0; k < views; ++k) {
        v.push_back(test::PrintLikeView(static_cast<unsigned>(21 + k), 30));
        // Profile 3 by default, as the probe's first view has.
        SetViewProfile(v.back().data(), profile);
    }
    // Stored templates are always of the enrollment kind.
    return test::MakeTemplate(v, kTemplateKindEnrollment);
}

// One malformed argument per shape; every shape must end in kSdkBadArgument with the result list
// untouched.
enum class Shape {
    NullList,
    NullItems,
    NullItemsNoCount,
    NullResults,
    ZeroCapacity,
    NullEntries,
    NullCount,
    CountAboveCapacity,
    NullMember,
    NullData,
    ShortMember,
    ElevenViews,
    LengthBetweenViews,
    HeaderOnly,
    InvalidStoredView,
    GoodThenShort
};

// A shape with its name for the trace.
struct ShapeCase {
    Shape shape;
    const char* name;
};

// Every shape once, in the order of the enum.
constexpr ShapeCase kShapes[] = {
    {Shape::NullList, "null list"},
    {Shape::NullItems, "null items with a count"},
    {Shape::NullItemsNoCount, "null items, count 0"},
    {Shape::NullResults, "null result list"},
    {Shape::ZeroCapacity, "capacity 0"},
    {Shape::NullEntries, "null result entries"},
    {Shape::NullCount, "null result count"},
    {Shape::CountAboveCapacity, "count above capacity"},
    {Shape::NullMember, "member without descriptor"},
    {Shape::NullData, "member without template"},
    {Shape::ShortMember, "member shorter than its length"},
    {Shape::ElevenViews, "member of eleven views"},
    {Shape::LengthBetweenViews, "length between view counts"},
    {Shape::HeaderOnly, "length 3"},
    {Shape::InvalidStoredView, "invalid stored view"},
    {Shape::GoodThenShort, "a good member, then a short one"},
};

// Each shape is run with a single and with a pair probe, each in a fresh context.
TEST(HostileInput, IdentificationRefusesMalformedListsAndKeepsTheCount) {
    for (const bool pair : {false, true}) {
        for (const ShapeCase& c : kShapes) {
            SCOPED_TRACE(std::string(c.name) + (pair ? " (pair loaded)" : ""));
            auto context = test::NewContext();
            LoadProbe(context.get(), pair);
            Members m;
            // A valid two-view stored template that most shapes start from.
            const auto good = StoredTemplate(2);
            int nullMember = -1;
            switch (c.shape) {
            case Shape::NullMember:
                // The descriptor is valid, but Finish gives item 0 a null pointer to it.
                m.Add(good, static_cast<std::uint32_t>(good.size()));
                nullMember = 0;
                break;
            case Shape::NullData:
                // A descriptor with a one-view size and no data.
                m.AddNullData();
                break;
            case Shape::ShortMember:
                // The buffer and the offer are one byte short of the length in the header.
                m.Add(good, static_cast<std::uint32_t>(good.size() - 1));
                break;
            case Shape::ElevenViews: {
                // Eleven views, one more than the most parameter 10 allows elsewhere in this file.
                auto t = StoredTemplate(11);
                m.Add(t, static_cast<std::uint32_t>(t.size()));
                break;
            }
            case Shape::LengthBetweenViews: {
                auto t = good;
                // The length is one byte below the true size, not a whole number of views, while
                // every byte is still offered.
                SetTemplateLength(t.data(), static_cast<std::uint16_t>(good.size() - 1));
                m.Add(t, static_cast<std::uint32_t>(t.size()));
                break;
            }
            case Shape::HeaderOnly: {
                auto t = good;
                // A length of 3, while the whole template is still offered.
                SetTemplateLength(t.data(), 3);
                m.Add(t, static_cast<std::uint32_t>(t.size()));
                break;
            }
            case Shape::InvalidStoredView: {
                auto t = good;
                // The second view's count becomes 71, one past the 70 kLimitCases accepts.
                TemplateView(t.data(), 1)[kViewMinutiaCountOffset] = 71;
                m.Add(t, static_cast<std::uint32_t>(t.size()));
                break;
            }
            case Shape::GoodThenShort:
                m.Add(good, static_cast<std::uint32_t>(good.size()));
                // A second member offered two bytes, fewer than a header, after a good one: the
                // list is refused even though a good member comes first.
                m.Add(good, 2);
                break;
            default:
                // The other shapes use one good member and change the list or the results below.
                m.Add(good, static_cast<std::uint32_t>(good.size()));
                break;
            }
            m.Finish(nullMember);
            // Items null while the count still says 1.
            if (c.shape == Shape::NullItems) m.list.items = nullptr;
            if (c.shape == Shape::NullItemsNoCount) {
                m.list.items = nullptr;
                m.list.count = 0;
            }
            // Two entries offered, or none for the zero capacity shape.
            GuardedResults results(c.shape == Shape::ZeroCapacity ? 0 : 2);
            // One entry already in use: it must survive a refusal.
            if (c.shape != Shape::ZeroCapacity) {
                // One entry already in use (identity 0x77, value 1000) with the count at 1.
                results.entries[0] = ResultEntry{{0x77}, 1000};
                results.count = 1;
            }
            // A count of 3 against a capacity of 2.
            if (c.shape == Shape::CountAboveCapacity) results.count = 3;
            // Taken after the shape changes, so a refused call must leave even a bad count as it
            // was.
            const std::uint32_t countBefore = results.count;
            // The list still reports a capacity but has no entries to write.
            if (c.shape == Shape::NullEntries) results.list.entries = nullptr;

            // Each null shape replaces only its own argument; the others stay valid.
            const SdkResult r = IdentifyAgainstCandidates(context.get(), c.shape == Shape::NullList ? nullptr : &m.list,
                                                          c.shape == Shape::NullCount ? nullptr : &results.count,
                                                          c.shape == Shape::NullResults ? nullptr : &results.list, 0);
            // Every shape must give this code, whatever the probe.
            EXPECT_EQ(r, kSdkBadArgument);
            // A refusal may not add, drop or reset entries.
            EXPECT_EQ(results.count, countBefore);
            // Nothing is written past the capacity.
            EXPECT_TRUE(results.CanaryIntact());
            // busyCount is back at zero after a refusal.
            EXPECT_EQ(context->busyCount, 0);
        }
    }
}

// 250 random lists in one context: identification may succeed or refuse, but must never write
// outside its list and must keep its entries ordered.
TEST(HostileInput, IdentificationOnRandomListsStaysInItsResultList) {
    auto context = test::NewContext();
    Random random(0x5EED0004);
    for (int i = 0; i < 250; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // One case in three loads a pair probe.
        const bool pair = random.OneIn(3);
        // Each case replaces the probe left by the one before.
        LoadProbe(context.get(), pair);
        // The parameters that steer scoring, anywhere in their ranges.
        ASSERT_EQ(SetSdkParameter(context.get(), 16, random.Below(2)), kSdkOk);
        // Parameter 18 ranges over 0..4.
        ASSERT_EQ(SetSdkParameter(context.get(), 18, random.Below(5)), kSdkOk);
        // Parameter 13 is 0 half the time, else any value in 0..1000.
        ASSERT_EQ(SetSdkParameter(context.get(), 13, random.OneIn(2) ? 0 : random.Below(1001)), kSdkOk);
        Members m;
        // One to five members.
        const int members = 1 + random.Below(5);
        for (int j = 0; j < members; ++j) {
            // One member in three is a mutated template with its own offer.
            if (random.OneIn(3)) {
                std::uint32_t offered = 0;
                const auto t = MutatedTemplate(random, offered);
                m.Add(t, offered);
            } else {
                // Profile 3 appears twice to double its chance; 7 is a value none of the other
                // templates in this file use.
                static const std::uint16_t kProfiles[] = {1, 2, 3, 3, 7};
                auto t = StoredTemplate(1 + random.Below(3), random.Pick(kProfiles));
                m.Add(t, static_cast<std::uint32_t>(t.size()));
            }
        }
        // One list in eight has a member whose descriptor pointer is null.
        m.Finish(random.OneIn(8) ? random.Below(members) : -1);
        // Capacity 1..3 entries.
        const std::uint32_t capacity = 1 + static_cast<std::uint32_t>(random.Below(3));
        GuardedResults results(capacity);
        // The list may start full, with the count equal to the capacity and no room left.
        results.count = static_cast<std::uint32_t>(random.Below(static_cast<int>(capacity) + 1));
        // Prefilled entries carry identity 0x55 and value 1000.
        for (std::uint32_t k = 0; k < results.count; ++k) results.entries[k] = ResultEntry{{0x55}, 1000};
        const std::uint32_t countBefore = results.count;
        // One case in four passes byFar as 1.
        const std::uint32_t byFar = random.OneIn(4) ? 1 : 0;

        // The count sits in a WithCanary so a wider write past it is caught; it is copied back
        // afterwards.
        WithCanary<std::uint32_t> count;
        count.value = results.count;
        const SdkResult r = IdentifyAgainstCandidates(context.get(), &m.list, &count.value, &results.list, byFar);
        results.count = count.value;
        // Identification may only succeed or refuse with kSdkBadArgument.
        ASSERT_TRUE(r == kSdkOk || r == kSdkBadArgument) << r;
        ASSERT_TRUE(results.CanaryIntact());
        ASSERT_TRUE(count.CanaryIntact());
        ASSERT_EQ(context->busyCount, 0);
        if (r != kSdkOk) {
            // A refusal keeps the count it was given.
            ASSERT_EQ(results.count, countBefore);
            continue;
        }
        // Success only appends: the count does not drop and never exceeds the capacity.
        ASSERT_GE(results.count, countBefore);
        ASSERT_LE(results.count, capacity);
        for (std::uint32_t k = 0; k < results.count; ++k) {
            // With byFar set no value is checked; otherwise each entry, the prefilled ones
            // included, must be in 0..1000, at least scoreThreshold, and not above the entry
            // before it.
            if (byFar) continue;
            ASSERT_TRUE(InRange(results.entries[k].value)) << results.entries[k].value;
            ASSERT_GE(static_cast<std::uint32_t>(results.entries[k].value), context->scoreThreshold);
            if (k > 0) {
                ASSERT_GE(results.entries[k - 1].value, results.entries[k].value);
            }
        }
    }
}

// --- AddEnrollmentView --------------------------------------------------------------------------

std::vector<std::uint8_t> SingleView(unsigned seed) {
    // A single template with one 30-minutia view from the seed.
    return test::MakeTemplate({test::PrintLikeView(seed, 30)}, kTemplateKindSingle);
}

// One bad argument or input per case, with its expected result in kEnrollCases.
enum class Enroll {
    NullMore,
    NullInput,
    NullInputData,
    InputHeaderShort,
    InputShorterThanLength,
    KindEnrollment,
    KindPair,
    LengthTwoViews,
    LengthShort,
    InvalidView,
    OutputNullData,
    OutputOneByteShort,
    NoOpenEnrollment
};

struct EnrollCase {
    Enroll what;
    SdkResult expected;
    const char* name;
};

// Wrong kinds give kSdkWrongKind, an invalid view gives kSdkNoView, and every other case gives
// kSdkBadArgument.
constexpr EnrollCase kEnrollCases[] = {
    {Enroll::NullMore, kSdkBadArgument, "null more flag"},
    {Enroll::NullInput, kSdkBadArgument, "null input"},
    {Enroll::NullInputData, kSdkBadArgument, "null input template"},
    {Enroll::InputHeaderShort, kSdkBadArgument, "input of 2 bytes"},
    {Enroll::InputShorterThanLength, kSdkBadArgument, "input shorter than its length"},
    {Enroll::KindEnrollment, kSdkWrongKind, "input of kind 3"},
    {Enroll::KindPair, kSdkWrongKind, "input of kind 4"},
    {Enroll::LengthTwoViews, kSdkBadArgument, "input length of two views"},
    {Enroll::LengthShort, kSdkBadArgument, "input length 668"},
    {Enroll::InvalidView, kSdkNoView, "invalid input view"},
    {Enroll::OutputNullData, kSdkBadArgument, "output without template"},
    {Enroll::OutputOneByteShort, kSdkBadArgument, "output one byte short"},
    {Enroll::NoOpenEnrollment, kSdkBadArgument, "no output and none open"},
};

// Each case runs in a fresh context, so no enrollment is open beforehand.
TEST(HostileInput, EnrollmentRefusesMalformedInputAndShortOutputs) {
    for (const EnrollCase& c : kEnrollCases) {
        SCOPED_TRACE(c.name);
        auto context = test::NewContext();
        auto input = SingleView(5);
        // The whole input is offered unless the case changes it.
        std::uint32_t offered = static_cast<std::uint32_t>(input.size());
        switch (c.what) {
        case Enroll::InputHeaderShort:
            // Two bytes, fewer than a header.
            offered = 2;
            break;
        case Enroll::InputShorterThanLength:
            offered = static_cast<std::uint32_t>(input.size() - 1);
            break;
        case Enroll::KindEnrollment:
            SetTemplateKind(input.data(), kTemplateKindEnrollment);
            break;
        case Enroll::KindPair:
            SetTemplateKind(input.data(), kTemplateKindPair);
            break;
        case Enroll::LengthTwoViews:
            // The buffer is grown with zero bytes to a two-view size and the length set to match,
            // while the kind stays single.
            input.resize(TemplateBytes(2), 0);
            offered = static_cast<std::uint32_t>(input.size());
            SetTemplateLength(input.data(), static_cast<std::uint16_t>(input.size()));
            break;
        case Enroll::LengthShort:
            // One byte below the one-view length of 669.
            SetTemplateLength(input.data(), 668);
            break;
        case Enroll::InvalidView:
            // x = 7 is one below the lowest x that kLimitCases accepts.
            TemplateView(input.data(), 0)[kViewXOffset] = 7;
            break;
        default:
            break;
        }
        Exact in(input.data(), offered);
        TemplateDescriptor inD = in.Descriptor();
        // The descriptor keeps its size but loses its data.
        if (c.what == Enroll::NullInputData) inD.data = nullptr;
        // Room for maxViews views, the size a full enrollment output takes.
        const std::uint32_t capacity = static_cast<std::uint32_t>(TemplateBytes(context->maxViews));
        // One byte short of that room.
        Guarded out(c.what == Enroll::OutputOneByteShort ? capacity - 1 : capacity);
        // The output may have a size but no data.
        TemplateDescriptor outD{out.offered(), c.what == Enroll::OutputNullData ? nullptr : out.data()};
        // A value no result would write, so any change is visible.
        std::uint32_t more = 0xEE;
        // Snapshot of the offered output bytes.
        const std::vector<std::uint8_t> outBefore(out.data(), out.data() + out.offered());

        // A null output with no enrollment open must be refused as well.
        const SdkResult r = AddEnrollmentView(context.get(), c.what == Enroll::NullInput ? nullptr : &inD,
                                              c.what == Enroll::NoOpenEnrollment ? nullptr : &outD,
                                              c.what == Enroll::NullMore ? nullptr : &more, nullptr);
        EXPECT_EQ(r, c.expected);
        // No offered output byte may change, refusal or not.
        EXPECT_EQ(std::memcmp(outBefore.data(), out.data(), out.offered()), 0) << "output written";
        EXPECT_TRUE(out.CanaryIntact());
        // A refused call leaves no view counted toward an enrollment.
        EXPECT_EQ(context->enrollmentViewCount, 0u);
    }
}

// A caller that enrolls one view into the buffer it came in: opening the output must not
// wipe the view before it is taken.
TEST(HostileInput, EnrollmentIntoTheInputBufferKeepsTheView) {
    // Parameter 10 at 1, so a single view completes the enrollment.
    auto context = test::NewContext();
    ASSERT_EQ(SetSdkParameter(context.get(), 10, 1), kSdkOk);
    auto t = SingleView(5);
    // A copy of the view made before the call, since the call reuses the same buffer for its
    // output.
    const View original = [&] {
        View v;
        std::memcpy(v.data(), TemplateView(t.data(), 0), kViewRecordBytes);
        return v;
    }();
    TemplateDescriptor d = test::DescriptorOf(t);
    std::uint32_t more = 0xEE;
    // The same descriptor serves as input and output.
    ASSERT_EQ(AddEnrollmentView(context.get(), &d, &d, &more, nullptr), kSdkOk);
    // 0 means the enrollment is complete.
    EXPECT_EQ(more, 0u);
    // Header rewritten as a one-view enrollment template.
    EXPECT_EQ(TemplateLength(t.data()), TemplateBytes(1));
    EXPECT_EQ(TemplateKind(t.data()), kTemplateKindEnrollment);
    const std::uint8_t* merged = TemplateView(t.data(), 0);
    EXPECT_EQ(ValidateView(merged, context.get()), 0);
    // The view as it came in; the merge adds only its quality bits.
    EXPECT_EQ(std::memcmp(merged + kViewGridWidthOffset, original.data() + kViewGridWidthOffset,
                          kViewRecordBytes - kViewGridWidthOffset),
              0);
}

// 300 steps in one context, so an enrollment left open by one step carries into the next.
TEST(HostileInput, RandomEnrollmentSequencesStayInTheirOutputs) {
    auto context = test::NewContext();
    Random random(0x5EED0005);
    // Outputs outlive the enrollments that remember them.
    std::vector<std::unique_ptr<Guarded>> outputs;
    std::vector<std::unique_ptr<TemplateDescriptor>> descriptors;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // One step in 12 sets parameter 10 to 1..5.
        if (random.OneIn(12)) {
            ASSERT_EQ(SetSdkParameter(context.get(), 10, 1 + random.Below(5)), kSdkOk);
        }
        // One step in 10 sets parameter 12 to 0 or 1.
        if (random.OneIn(10)) {
            ASSERT_EQ(SetSdkParameter(context.get(), 12, random.Below(2)), kSdkOk);
        }
        std::uint32_t offered = 0;
        std::vector<std::uint8_t> input;
        // One input in four is a mutated template with its own offer.
        if (random.OneIn(4)) {
            input = MutatedTemplate(random, offered);
        } else {
            // Seeds 0..5 only, so the same view comes back often.
            input = SingleView(static_cast<unsigned>(random.Below(6)));
            offered = static_cast<std::uint32_t>(input.size());
        }
        Exact in(input.data(), offered);
        TemplateDescriptor inD = in.Descriptor();

        TemplateDescriptor* outD = nullptr;
        // One step in four passes a fresh output; the others pass null and go on with whatever
        // enrollment is open.
        if (random.OneIn(4)) {
            const std::uint32_t capacity = static_cast<std::uint32_t>(TemplateBytes(context->maxViews));
            // A quarter of these outputs are one to three bytes short of full room.
            const std::uint32_t size =
                random.OneIn(4) ? capacity - 1 - static_cast<std::uint32_t>(random.Below(3)) : capacity;
            outputs.push_back(std::make_unique<Guarded>(size));
            descriptors.push_back(
                std::make_unique<TemplateDescriptor>(TemplateDescriptor{size, outputs.back()->data()}));
            outD = descriptors.back().get();
        }
        // Taken before the call, for the bounds on what a merge keeps.
        const std::uint32_t maxViews = context->maxViews;
        WithCanary<EnrollmentExtra> extra;
        // Half the time the tag is kEnrollmentQualityTag, otherwise 1; the second field is 0xDEAD
        // either way.
        extra.value = {random.OneIn(2) ? kEnrollmentQualityTag : 1u, 0xDEAD};
        WithCanary<std::uint32_t> moreFlag;
        moreFlag.value = 0xEE;
        // Reads the flag through the guarded struct.
        const std::uint32_t& more = moreFlag.value;

        const SdkResult r =
            AddEnrollmentView(context.get(), &inD, outD, &moreFlag.value, random.OneIn(2) ? &extra.value : nullptr);
        // The only results allowed here.
        ASSERT_TRUE(r == kSdkOk || r == kSdkBadArgument || r == kSdkWrongKind || r == kSdkViewsDisagree ||
                    r == kSdkNoView)
            << r;
        // Nothing is written past the extra record or the flag.
        ASSERT_TRUE(extra.CanaryIntact());
        ASSERT_TRUE(moreFlag.CanaryIntact());
        // Every output given so far is checked, not just this step's.
        for (const auto& o : outputs) ASSERT_TRUE(o->CanaryIntact());
        // A count left by an enrollment that parameter 10 cut short stays until the next output.
        ASSERT_LE(context->enrollmentViewCount, kContextViews);
        // Only a finished merge is checked further.
        if (r != kSdkOk || more != 0) continue;

        // A merge: the output it wrote is a loadable enrollment template.
        const TemplateDescriptor* merged = nullptr;
        // Finds an output whose kind is the enrollment kind and whose size equals its length; if
        // several match, the last one wins.
        for (const auto& d : descriptors)
            if (TemplateKind(d->data) == kTemplateKindEnrollment && d->size == TemplateLength(d->data))
                merged = d.get();
        // A finished merge must have written one of the outputs.
        ASSERT_NE(merged, nullptr);
        const std::uint32_t length = TemplateLength(merged->data);
        // The length covers a whole number of views.
        ASSERT_EQ((length - kTemplateHeaderBytes) % kViewRecordBytes, 0u);
        const std::uint32_t kept = (length - kTemplateHeaderBytes) / kViewRecordBytes;
        // At least min(3, maxViews) views are kept and at most maxViews; with maxViews 1 the floor
        // is 1.
        ASSERT_GE(kept, std::min<std::uint32_t>(3, maxViews));
        ASSERT_LE(kept, maxViews);
        // The low nibble of the first view's quality must be 1..10 after a merge.
        const int quality = ViewQuality(TemplateView(merged->data, 0)) & 0x0F;
        ASSERT_GE(quality, 1);
        ASSERT_LE(quality, 10);
        // The merged template must load as a candidate.
        ASSERT_EQ(LoadCandidateTemplate(context.get(), merged), kSdkOk);
        // Seen once; a later merge into another output is found afresh.
        const_cast<TemplateDescriptor*>(merged)->size = 0;
    }
}

// --- ExtractView --------------------------------------------------------------------------------

enum class Pattern {
    // Frame contents for ExtractView, from flat fields and stripes to noise and synthetic prints.
    Black,
    White,
    RowStripes2,
    RowStripes8,
    ColumnStripes9,
    Diagonal,
    Checker1,
    Checker8,
    Noise,
    FaintNoise,
    OneBrightPixel,
    BrightCorner,
    PrintInCorner,
    NoisyPrint,
    Ramp
};

// Frame size in pixels.
struct FrameSize {
    int width;
    int height;
};

// The values 288, 400 and 605, which the parameter test also probes next to their neighbours,
// combined in pairs, plus 289 x 401 and 320 x 480.
constexpr FrameSize kFrameSizes[] = {{288, 400}, {289, 401}, {320, 480}, {605, 605}, {288, 605}, {605, 400}};

std::vector<std::uint8_t> MakeFrame(Pattern p, int w, int h, Random& random) {
    // Starts black, so Black and the patterns drawn on top begin from zero.
    std::vector<std::uint8_t> f(static_cast<std::size_t>(w) * h, 0);
    // Row-major: pixel (x, y) is at y * w + x.
    auto at = [&](int x, int y) -> std::uint8_t& { return f[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = 0;
            switch (p) {
            case Pattern::White:
                v = 255;
                break;
            case Pattern::RowStripes2:
                // Rows alternate between 0 and 255.
                v = (y & 1) * 255;
                break;
            case Pattern::RowStripes8:
                // Bands four rows high, a period of eight rows.
                v = ((y / 4) & 1) * 255;
                break;
            case Pattern::ColumnStripes9:
                // Columns with a period of nine: four white, then five black.
                v = (x % 9) < 4 ? 255 : 0;
                break;
            case Pattern::Diagonal:
                // Diagonal bands with a period of ten between 230 and 20.
                v = ((x + y) % 10) < 5 ? 230 : 20;
                break;
            case Pattern::Checker1:
                // A one-pixel checkerboard.
                v = ((x + y) & 1) * 255;
                break;
            case Pattern::Checker8:
                // A checkerboard of 8 x 8 squares.
                v = (((x / 8) + (y / 8)) & 1) * 255;
                break;
            case Pattern::Noise:
                // One draw per pixel, so the frame size changes the stream every later frame sees.
                v = random.Below(256);
                break;
            case Pattern::FaintNoise:
                // Values 120..127 only.
                v = 120 + random.Below(8);
                break;
            case Pattern::Ramp:
                // x + 2y wrapped to a byte, e.g. (10, 3) gives 16.
                v = (x + 2 * y) & 255;
                break;
            default:
                break;
            }
            at(x, y) = static_cast<std::uint8_t>(v);
        }
    }
    // A black frame with one white pixel at the bottom right.
    if (p == Pattern::OneBrightPixel) at(w - 1, h - 1) = 255;
    // A white 40 x 40 square in the top right corner of a black frame.
    if (p == Pattern::BrightCorner)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) at(w - 1 - x, y) = 255;
    if (p == Pattern::PrintInCorner || p == Pattern::NoisyPrint) {
        const bool corner = p == Pattern::PrintInCorner;
        // The print is centred at (w - 100, 120) for the corner pattern, at the frame's centre
        // otherwise.
        const auto print = test::SyntheticPrint(w, h, corner ? w - 100.0 : w / 2.0, corner ? 120.0 : h / 2.0);
        // Replaces the frame built above.
        f = print;
        if (!corner)
            for (auto& b : f) b = static_cast<std::uint8_t>(std::clamp(b + random.Below(121) - 60, 0, 255));
    }
    return f;
}

// Every Pattern once.
constexpr Pattern kPatterns[] = {Pattern::Black,         Pattern::White,          Pattern::RowStripes2,
                                 Pattern::RowStripes8,   Pattern::ColumnStripes9, Pattern::Diagonal,
                                 Pattern::Checker1,      Pattern::Checker8,       Pattern::Noise,
                                 Pattern::FaintNoise,    Pattern::OneBrightPixel, Pattern::BrightCorner,
                                 Pattern::PrintInCorner, Pattern::NoisyPrint,     Pattern::Ramp};

// One extraction of the frame into a template buffer of exactly 669 bytes: a valid view in
// range, or no view with the template's length untouched.
void ExtractAndCheck(MatcherContext& context, const std::vector<std::uint8_t>& pixels, const View& reference) {
    // Exactly the frame's bytes, so a read past the last pixel is reported.
    Exact frame(pixels.data(), pixels.size());
    // Exactly one view's room, every byte 0xAB.
    Guarded t(TemplateBytes(1));
    TemplateDescriptor d{t.offered(), t.data()};
    // The frame length passed is the pixel count, equal to the frame size set in the context.
    const SdkResult r = ExtractView(&context, frame.bytes.get(), frame.size, &d);
    ASSERT_TRUE(r == kSdkOk || r == kSdkNoView) << r;
    ASSERT_TRUE(t.CanaryIntact());
    // The kind byte is written whether or not a view was found.
    ASSERT_EQ(TemplateKind(t.data()), kTemplateKindSingle);
    const std::uint8_t* view = TemplateView(t.data(), 0);
    if (r == kSdkNoView) {
        // With no view, the length keeps its 0xAB fill and the view record is all zeros.
        ASSERT_EQ(TemplateLength(t.data()), 0xABAB) << "length kept";
        ASSERT_TRUE(std::all_of(view, view + kViewRecordBytes, [](std::uint8_t b) { return b == 0; }));
        return;
    }
    // One-view length.
    ASSERT_EQ(TemplateLength(t.data()), 669);
    // The descriptor size stays at the one-view length.
    ASSERT_EQ(d.size, 669u);
    ASSERT_EQ(ValidateView(view, &context), 0);
    // Extraction leaves the low quality nibble at 0, which a merge later fills; the high nibble
    // must be 1..5.
    ASSERT_EQ(ViewQuality(view) & 0x0F, 0);
    ASSERT_GE(ViewQuality(view) >> 4, 1);
    ASSERT_LE(ViewQuality(view) >> 4, 5);
    // The extracted view must score in range against a fixed view and against itself in both sets.
    ASSERT_TRUE(ScoresInRange(context, view, reference.data()));
    ASSERT_TRUE(ScoresInRange(context, view, view));
}

// Parameters 1 and 2 take the frame width and height.
void SetFrameSize(MatcherContext& context, const FrameSize& size) {
    ASSERT_EQ(SetSdkParameter(&context, 1, static_cast<std::uint64_t>(size.width)), kSdkOk);
    ASSERT_EQ(SetSdkParameter(&context, 2, static_cast<std::uint64_t>(size.height)), kSdkOk);
}

// Both extraction profiles: mode 2 (the default) and mode 1, whose wider kernels reach
// further into the margins.
constexpr std::uint32_t kModes[] = {2, 1};

// 2 modes x 6 sizes x 15 patterns, 180 extractions in one context.
TEST(HostileInput, ExtractionOfOddFramesGivesAViewOrNoView) {
    auto context = test::NewContext();
    Random random(0x5EED0006);
    const View reference = test::PrintLikeView(9, 30);
    for (const std::uint32_t mode : kModes) {
        // Parameter 14 selects the extraction mode.
        ASSERT_EQ(SetSdkParameter(context.get(), 14, mode), kSdkOk);
        for (const FrameSize& size : kFrameSizes) {
            SetFrameSize(*context, size);
            for (const Pattern p : kPatterns) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " pattern " + std::to_string(static_cast<int>(p)));
                ExtractAndCheck(*context, MakeFrame(p, size.width, size.height, random), reference);
                // ExtractAndCheck's assertions return only from it; this stops the pattern loop,
                // while the size and mode loops go on.
                if (HasFatalFailure()) break;
            }
        }
    }
    // Leaves mode 2 for later tests.
    ASSERT_EQ(SetSdkParameter(context.get(), 14, 2), kSdkOk);
}

// Tangled ridges: a few plane waves of random period and angle, with breaks and speckle, so
// that the skeleton holds far more endings and bifurcations than a finger.
std::vector<std::uint8_t> TangledRidges(int w, int h, Random& random) {
    // One plane wave: its wave vector and phase.
    struct Wave {
        double kx, ky, phase;
    };
    // One to three waves are summed.
    std::vector<Wave> waves(static_cast<std::size_t>(1 + random.Below(3)));
    for (auto& wave : waves) {
        // A whole-degree angle in 0..359, in radians.
        const double angle = random.Below(360) * 3.14159265358979323846 / 180;
        // Period of 4..15 pixels.
        const double period = 4 + random.Below(12);
        // The wave vector has length 2π / period; the phase is 0..6.27 in steps of 0.01.
        wave = {std::cos(angle) * 6.283185307179586 / period, std::sin(angle) * 6.283185307179586 / period,
                random.Below(628) / 100.0};
    }
    // Half the frames are binary (230 or 25), the others smooth at 128 + 110 * sum, which spans
    // 18..238.
    const bool hard = random.OneIn(2);
    // 0..3; each pixel becomes a random byte with a chance of speckle / 16, none at 0.
    const int speckle = random.Below(4);
    std::vector<std::uint8_t> f(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (const Wave& wave : waves) sum += std::cos(wave.kx * x + wave.ky * y + wave.phase);
            // The mean of the cosines, in -1..1.
            sum /= static_cast<double>(waves.size());
            int v = hard ? (sum > 0 ? 230 : 25) : static_cast<int>(128 + 110 * sum);
            if (speckle && random.Below(16) < speckle) v = random.Below(256);
            f[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(v);
        }
    }
    return f;
}

// The template ExtractView makes of a 320 x 480 print in mode 2.
std::vector<std::uint8_t> PrintTemplate(MatcherContext& context) {
    // Sets mode 2 and 320 x 480 first, so the result does not depend on what the previous case
    // set; EXPECT is used because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(SetSdkParameter(&context, 14, 2), kSdkOk);
    SetFrameSize(context, {320, 480});
    const auto pixels = test::SyntheticPrint(320, 480, 160, 240);
    // Zeroed, one view's room.
    std::vector<std::uint8_t> t(TemplateBytes(1), 0);
    TemplateDescriptor d{static_cast<std::uint32_t>(t.size()), t.data()};
    // The print is 320 x 480 bytes, matching the size just set.
    EXPECT_EQ(ExtractView(&context, pixels.data(), pixels.size(), &d), kSdkOk);
    return t;
}

// 48 tangled frames, with a print extracted again between them to check that each frame leaves no
// trace in the next extraction.
TEST(HostileInput, ExtractionOfTangledRidgesGivesAViewOrNoView) {
    auto context = test::NewContext();
    Random random(0x5EED0009);
    const View reference = test::PrintLikeView(9, 30);
    // Whatever a hostile frame leaves in the work area, a print extracts as it did first.
    const std::vector<std::uint8_t> print = PrintTemplate(*context);
    for (int i = 0; i < 48; ++i) {
        // After cases 2, 6, 10, ... the print is extracted again and must match byte for byte.
        if (i % 4 == 3) {
            ASSERT_EQ(PrintTemplate(*context), print) << "after case " << i - 1;
        }
        // Modes alternate case by case.
        const std::uint32_t mode = kModes[i % 2];
        ASSERT_EQ(SetSdkParameter(context.get(), 14, mode), kSdkOk);
        // A random size from the table; SetFrameSize writes it into the context.
        const FrameSize size = random.Pick(kFrameSizes);
        SetFrameSize(*context, size);
        SCOPED_TRACE("case " + std::to_string(i) + ", mode " + std::to_string(mode));
        ExtractAndCheck(*context, TangledRidges(size.width, size.height, random), reference);
        if (HasFatalFailure()) break;
    }
    ASSERT_EQ(SetSdkParameter(context.get(), 14, 2), kSdkOk);
}

// Short frames and short template buffers are refused with no byte written to the template, the
// descriptor or the candidate area.
TEST(HostileInput, ExtractionRefusesShortFramesAndShortTemplatesBeforeWriting) {
    auto context = test::NewContext();
    // Filled so that a write into the candidate area shows.
    FillCandidateArea(*context);
    Random random(0x5EED0007);
    for (const FrameSize& size : {FrameSize{288, 400}, FrameSize{320, 480}}) {
        ASSERT_EQ(SetSdkParameter(context.get(), 1, static_cast<std::uint64_t>(size.width)), kSdkOk);
        ASSERT_EQ(SetSdkParameter(context.get(), 2, static_cast<std::uint64_t>(size.height)), kSdkOk);
        // One noisy print per size, its bytes shared by every case.
        const auto pixels = MakeFrame(Pattern::NoisyPrint, size.width, size.height, random);
        struct Case {
            std::size_t frameLength;
            std::uint32_t offered;
        };
        const std::size_t full = pixels.size();
        // One byte short of a frame, an empty frame, one byte short of a one-view template,
        // nothing offered, and a short frame with a header-sized buffer.
        for (const Case c : {Case{full - 1, 669}, Case{0, 669}, Case{full, 668}, Case{full, 0}, Case{full - 1, 3}}) {
            SCOPED_TRACE(std::to_string(c.frameLength) + " frame bytes, " + std::to_string(c.offered) + " offered");
            // At least one byte is allocated so a zero-length frame still has a pointer; the
            // length passed is c.frameLength.
            Exact frame(pixels.data(), std::max<std::size_t>(c.frameLength, 1));
            Guarded t(c.offered);
            TemplateDescriptor d{t.offered(), t.data()};
            // The first view of the candidate area, compared after each refusal.
            const std::vector<std::uint8_t> candidateBefore(context->candidateViews,
                                                            context->candidateViews + kViewRecordBytes);
            EXPECT_EQ(ExtractView(context.get(), frame.bytes.get(), c.frameLength, &d), kSdkBadArgument);
            // Every offered byte keeps its 0xAB fill.
            EXPECT_TRUE(std::all_of(t.data(), t.data() + c.offered, [](std::uint8_t b) { return b == 0xAB; }));
            EXPECT_TRUE(t.CanaryIntact());
            // The descriptor size is left as offered.
            EXPECT_EQ(d.size, c.offered);
            EXPECT_EQ(std::memcmp(candidateBefore.data(), context->candidateViews, kViewRecordBytes), 0);
        }
    }
}

// --- parameters -----------------------------------------------------------------------------------

TEST(HostileInput, ParametersRefuseWithoutChangingAnythingAndWriteOnlyTheirValue) {
    // 2500 random gets and sets: a refused set changes no byte of the context, and a get writes
    // only its value.
    auto context = test::NewContext();
    Random random(0x5EED0008);
    // Small values, 287/288, 399/400, 605/606 and 999..1001, the 32-bit sign and all-ones
    // boundaries, a value that differs from 300 only above bit 31, and all 64 bits set.
    static const std::uint64_t kValues[] = {0,
                                            1,
                                            2,
                                            3,
                                            4,
                                            5,
                                            10,
                                            11,
                                            287,
                                            288,
                                            399,
                                            400,
                                            605,
                                            606,
                                            999,
                                            1000,
                                            1001,
                                            0x7FFFFFFF,
                                            0x80000000,
                                            0xFFFFFFFF,
                                            0x1000000000ull | 300,
                                            0xFFFFFFFFFFFFFFFFull};
    for (int i = 0; i < 2500; ++i) {
        // Mostly codes 0..33; one in ten is any 32-bit value.
        const std::uint32_t code = static_cast<std::uint32_t>(random.OneIn(10) ? random.Next() : random.Below(34));
        SCOPED_TRACE("case " + std::to_string(i) + " code " + std::to_string(code));
        // Half the steps read a parameter instead of setting one.
        if (random.OneIn(2)) {
            std::uint8_t out[8 + kCanaryBytes];
            std::memset(out, kCanary, sizeof out);
            // Code 5 may write 8 bytes, every other code 4; the bytes beyond must keep their guard
            // value.
            const std::size_t width = code == 5 ? 8 : 4;
            const SdkResult r = GetSdkParameter(context.get(), code, out);
            // Reads may also end in kSdkNoScannerAccess.
            ASSERT_TRUE(r == kSdkOk || r == kSdkBadArgument || r == kSdkNoScannerAccess) << r;
            ASSERT_TRUE(std::all_of(out + width, out + sizeof out, [](std::uint8_t b) { return b == kCanary; }));
            continue;
        }
        // A third of the values are random 64-bit numbers, the others from the table.
        const std::uint64_t value = random.OneIn(3) ? random.Next() : random.Pick(kValues);
        // A byte copy of the whole context, compared after a refusal.
        std::vector<std::uint8_t> before(sizeof(MatcherContext));
        std::memcpy(before.data(), context.get(), sizeof(MatcherContext));
        const SdkResult r = SetSdkParameter(context.get(), code, value);
        // Sets may also end in kSdkOutOfMemory or kSdkNoScannerAccess.
        ASSERT_TRUE(r == kSdkOk || r == kSdkBadArgument || r == kSdkOutOfMemory || r == kSdkNoScannerAccess) << r;
        if (r != kSdkOk) {
            ASSERT_EQ(std::memcmp(before.data(), context.get(), sizeof(MatcherContext)), 0) << "partly applied";
        }
    }
    // After the random steps, parameters 10, 13 and 14 must still hold values in their ranges.
    std::uint32_t v = 0;
    ASSERT_EQ(GetSdkParameter(context.get(), 10, &v), kSdkOk);
    EXPECT_TRUE(v >= 1 && v <= 10) << v;
    ASSERT_EQ(GetSdkParameter(context.get(), 13, &v), kSdkOk);
    EXPECT_LE(v, 1000u);
    ASSERT_EQ(GetSdkParameter(context.get(), 14, &v), kSdkOk);
    EXPECT_TRUE(v >= 1 && v <= 3) << v;

    // Whatever frame size the parameters now give, an extraction of that size stays in bounds.
    const int w = ExtractionFrameWidth(*context), h = ExtractionFrameHeight(*context);
    // One noisy print of that size, held in an Exact buffer.
    const auto pixels = MakeFrame(Pattern::NoisyPrint, w, h, random);
    Exact frame(pixels.data(), pixels.size());
    Guarded t(TemplateBytes(1));
    TemplateDescriptor d{t.offered(), t.data()};
    // Passes exactly the frame size the context expects.
    const SdkResult r = ExtractView(context.get(), frame.bytes.get(), frame.size, &d);
    EXPECT_TRUE(r == kSdkOk || r == kSdkNoView) << r;
    EXPECT_TRUE(t.CanaryIntact());
    // Leave the process-wide tuning as a fresh context finds it.
    ASSERT_EQ(SetSdkParameter(context.get(), 14, 2), kSdkOk);
}

// A null context, argument or data pointer is refused on each entry point.
TEST(HostileInput, NullArgumentsAreRefused) {
    EXPECT_EQ(CreateMatcherContext(nullptr), kSdkBadArgument);
    // Must return without touching anything.
    FreeMatcherContext(nullptr);
    auto context = test::NewContext();
    std::uint32_t v = 0;
    EXPECT_EQ(GetSdkParameter(nullptr, 10, &v), kSdkBadArgument);
    EXPECT_EQ(GetSdkParameter(context.get(), 10, nullptr), kSdkBadArgument);
    EXPECT_EQ(SetSdkParameter(nullptr, 10, 5), kSdkBadArgument);
    EXPECT_EQ(LoadCandidateTemplate(context.get(), nullptr), kSdkBadArgument);
    EXPECT_EQ(LoadCandidateTemplate(nullptr, nullptr), kSdkBadArgument);
    // A one-view size with no data, reused for each entry point below.
    TemplateDescriptor nullData{static_cast<std::uint32_t>(TemplateBytes(1)), nullptr};
    EXPECT_EQ(LoadCandidateTemplate(context.get(), &nullData), kSdkBadArgument);
    std::vector<std::uint8_t> frame(320 * 480, 0);
    // A null frame, a null descriptor, a descriptor without data and a null context are each
    // refused.
    EXPECT_EQ(ExtractView(context.get(), nullptr, frame.size(), &nullData), kSdkBadArgument);
    EXPECT_EQ(ExtractView(context.get(), frame.data(), frame.size(), nullptr), kSdkBadArgument);
    EXPECT_EQ(ExtractView(context.get(), frame.data(), frame.size(), &nullData), kSdkBadArgument);
    EXPECT_EQ(ExtractView(nullptr, frame.data(), frame.size(), &nullData), kSdkBadArgument);
    std::uint32_t more = 0;
    // A null context is refused even with a flag to write.
    EXPECT_EQ(AddEnrollmentView(nullptr, &nullData, nullptr, &more, nullptr), kSdkBadArgument);
    std::uint32_t count = 0;
    // A null context is refused even with a count to write.
    EXPECT_EQ(IdentifyAgainstCandidates(nullptr, nullptr, &count, nullptr, 0), kSdkBadArgument);
}

}  // namespace
}  // namespace fpsdk
