// Views and templates built by hand for the matcher, identification and merge tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk::test {

using View = std::array<std::uint8_t, kViewRecordBytes>;

struct Minutia {
    int x;
    int y;
    int direction;
};

// A valid view: grid width and height set, every cell empty, no minutiae yet.
inline View EmptyView() {
    View v{};
    SetViewProfile(v.data(), 3);
    v[kViewGridWidthOffset] = kViewGridWidth;
    v[kViewGridHeightOffset] = kViewGridHeight;
    std::memset(v.data() + kViewGridOffset, kEmptyCell, kViewGridCells);
    return v;
}

inline std::uint8_t& Cell(View& v, int row, int column) {
    return v[kViewGridOffset + row * kViewGridWidth + column];
}

// Fills the inner cells (rows 1..23, columns 1..16) with orientation(r, c).
template <typename F>
void FillInner(View& v, F orientation) {
    for (int r = 1; r < kViewGridHeight - 1; ++r)
        for (int c = 1; c < kViewGridWidth - 1; ++c)
            Cell(v, r, c) = static_cast<std::uint8_t>(orientation(r, c));
}

inline void SetMinutiae(View& v, const std::vector<Minutia>& minutiae) {
    std::memset(v.data() + kViewXOffset, 0, 3 * kViewMaxMinutiae);
    for (std::size_t i = 0; i < minutiae.size(); ++i) {
        v[kViewXOffset + i] = static_cast<std::uint8_t>(minutiae[i].x);
        v[kViewYOffset + i] = static_cast<std::uint8_t>(minutiae[i].y);
        v[kViewDirectionOffset + i] = static_cast<std::uint8_t>(minutiae[i].direction);
    }
    v[kViewMinutiaCountOffset] = static_cast<std::uint8_t>(minutiae.size());
}

// A print-like view: a smooth orientation field without translation or rotation symmetry
// and `count` minutiae spread over the cells that trimming keeps.
inline View PrintLikeView(unsigned seed, int count = 36) {
    View v = EmptyView();
    const double phase = seed * 0.7;
    FillInner(v, [phase](int r, int c) {
        return static_cast<int>(std::lround(30 + 14 * std::sin(0.35 * r + phase) +
                                            12 * std::cos(0.45 * c + 0.2 * r + 1.3 * phase)));
    });
    std::vector<Minutia> minutiae;
    unsigned state = seed * 2654435761u + 12345u;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < count; ++i)
        minutiae.push_back({20 + next(108), 20 + next(164), next(24)});
    SetMinutiae(v, minutiae);
    return v;
}

// A template of the given kind holding `views`, in a buffer exactly as large as its length.
inline std::vector<std::uint8_t> MakeTemplate(const std::vector<View>& views,
                                              std::uint8_t kind = kTemplateKindEnrollment) {
    std::vector<std::uint8_t> t(TemplateBytes(views.size()));
    SetTemplateLength(t.data(), static_cast<std::uint16_t>(t.size()));
    SetTemplateKind(t.data(), kind);
    for (std::size_t k = 0; k < views.size(); ++k)
        std::memcpy(TemplateView(t.data(), k), views[k].data(), kViewRecordBytes);
    return t;
}

inline TemplateDescriptor DescriptorOf(std::vector<std::uint8_t>& t) {
    return TemplateDescriptor{static_cast<std::uint32_t>(t.size()), t.data()};
}

struct ContextDeleter {
    void operator()(MatcherContext* c) const { FreeMatcherContext(c); }
};
using ContextPtr = std::unique_ptr<MatcherContext, ContextDeleter>;

inline ContextPtr NewContext() {
    MatcherContext* c = nullptr;
    CreateMatcherContext(&c);
    return ContextPtr(c);
}

}  // namespace fpsdk::test

#include <functional>
#include <tuple>

#include "engine_adapter/fingerprint_sdk/matcher_tuning.h"
#include "engine_adapter/fingerprint_sdk/matching/view_matcher.h"

namespace fpsdk::test {

// A mark beyond the minutiae count, where neither validation nor the matcher looks.
inline constexpr std::size_t kMarkOffset = kViewXOffset + kViewMaxMinutiae - 1;

inline View MarkedView(int mark, unsigned seed = 1) {
    View v = PrintLikeView(seed, 20);
    v[kMarkOffset] = static_cast<std::uint8_t>(mark);
    return v;
}

inline int MarkOf(const std::uint8_t* view) { return view[kMarkOffset]; }

// Answers each comparison by rule(mark of A, mark of B) and records what it was asked.
class ScriptedScorer final : public ViewScorer {
public:
    struct Call {
        int a;
        int b;
        std::uint32_t routineSet;  // the tuning set in force during the call
        std::int32_t busyCount;
    };

    explicit ScriptedScorer(std::function<int(int, int)> rule) : rule_(std::move(rule)) {}

    int Score(MatcherContext& context, const std::uint8_t* viewA,
              const std::uint8_t* viewB) override {
        calls.push_back({MarkOf(viewA), MarkOf(viewB), gMatcherTuning.routineSet, context.busyCount});
        return rule_(MarkOf(viewA), MarkOf(viewB));
    }

    std::vector<Call> calls;

private:
    std::function<int(int, int)> rule_;
};

}  // namespace fpsdk::test
