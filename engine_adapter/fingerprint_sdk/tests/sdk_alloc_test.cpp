/*
 * Tests SdkAlloc's size rounding by reading back the size it last asked the heap for. It also
 * checks the refusal of a size that would wrap when rounded, and failure injection counted per
 * allocation. Each block is freed, so the live count returns to where it began.
 */
#include "engine_adapter/fingerprint_sdk/sdk_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fpsdk {
namespace {

struct AllocCase {
    std::uint32_t asked;
    std::uint32_t heapRequest;
};

class SdkAllocRounding : public ::testing::TestWithParam<AllocCase> {};

TEST_P(SdkAllocRounding, AsksTheHeapForTheRoundedSize) {
    const AllocCase c = GetParam();
    void* block = SdkAlloc(c.asked);
    ASSERT_NE(block, nullptr);
    // Rounding example: 17 becomes 32, and 367235 becomes 367248 = 22953 x 16.
    EXPECT_EQ(testing::LastSdkHeapRequest(), c.heapRequest);
    SdkFree(block);
}

// Below 16 the size is passed unchanged; from 16 on it is raised to a multiple of 16.
INSTANTIATE_TEST_SUITE_P(Sizes, SdkAllocRounding,
                         ::testing::Values(AllocCase{0, 0}, AllocCase{1, 1}, AllocCase{15, 15}, AllocCase{16, 16},
                                           AllocCase{17, 32}, AllocCase{32, 32}, AllocCase{33, 48},
                                           AllocCase{367235, 367248}, AllocCase{554378, 554384}));

// Rounding 0xFFFFFFF1 up to a multiple of 16 would give 0x100000000, which does not fit in 32
// bits.
TEST(SdkAlloc, SizeThatWouldWrapWhenRoundedFails) { EXPECT_EQ(SdkAlloc(0xFFFFFFF1u), nullptr); }

TEST(SdkAlloc, InjectedFailureHitsTheChosenAllocationOnly) {
    const long live = testing::LiveSdkAllocations();
    // 2 makes only the second allocation after this call fail; the third succeeds again.
    testing::FailSdkAllocationAt(2);
    void* first = SdkAlloc(64);
    void* second = SdkAlloc(64);
    void* third = SdkAlloc(64);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    SdkFree(first);
    SdkFree(third);
    // Freeing null is accepted and leaves the live count unchanged.
    SdkFree(nullptr);
    EXPECT_EQ(testing::LiveSdkAllocations(), live);
}

}  // namespace
}  // namespace fpsdk
