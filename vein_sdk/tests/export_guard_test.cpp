// The frame of every export: what each kind of escaping exception comes back as.
#include "vein_sdk/export_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace solmirra {
namespace {

// Each case pairs a body with the code guardedCall must return: a returned code passes through, a
// kstException yields the code it carries (87 or 8), and std::bad_alloc, any other std exception
// and even a thrown int all give 8. So the thrown 87 does not become the result.
TEST(ExportGuard, ResultOrTheCodeOfWhatWasThrown) {
    struct Case {
        const char* what;
        std::function<std::int32_t()> body;
        std::int32_t result;
    };
    const Case cases[] = {
        {"result passes through", [] { return kBadMagic; }, kBadMagic},
        {"library error: its own code", []() -> std::int32_t { throw kstException(kInvalidParameter); }, 87},
        {"library error 8", []() -> std::int32_t { throw kstException(kNotEnoughMemory); }, 8},
        {"allocation failure", []() -> std::int32_t { throw std::bad_alloc(); }, 8},
        {"anything else", []() -> std::int32_t { throw std::runtime_error("x"); }, 8},
        {"not even an exception class", []() -> std::int32_t { throw 87; }, 8},
    };
    // c.what names the failing case in the assertion message.
    for (const Case& c : cases) EXPECT_EQ(c.result, guardedCall(c.body)) << c.what;
}

}  // namespace
}  // namespace solmirra
