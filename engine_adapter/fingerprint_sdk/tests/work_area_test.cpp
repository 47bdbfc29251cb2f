#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {
namespace {

TEST(WorkArea, FitsTheBytesEveryContextReserves) {
    MatcherContext* context = nullptr;
    ASSERT_EQ(CreateMatcherContext(&context), kSdkOk);
    ASSERT_NE(context, nullptr);
    const auto start = reinterpret_cast<std::uintptr_t>(context->workArea);
    EXPECT_EQ(start % alignof(WorkArea), 0u);
    EXPECT_GE(context->workAreaSize, sizeof(WorkArea));
    // The work area ends before the view arrays that follow it in the block.
    EXPECT_LE(start + sizeof(WorkArea), reinterpret_cast<std::uintptr_t>(context->candidateViews));
    FreeMatcherContext(context);
}

}  // namespace
}  // namespace fpsdk
