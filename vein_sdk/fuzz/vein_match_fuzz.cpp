// Ordinals 102 and 105 on two stored templates made of the fuzz input: template a takes the
// bytes its header says the matcher may read, template b the bytes after it. Each lives in a
// buffer of exactly that size, so a read beyond what the header allows is a finding, while
// the reads the header does allow (a raw payload of 20000 bytes) are not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vein_sdk/fuzz/vein_fuzz_input.h"
#include "vein_sdk/result_codes.h"
#include "vein_sdk/vein_matcher.h"

namespace {

using solmirra::fuzz::takeTemplate;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "vein_match_fuzz: %s\n", what);
    std::abort();
}

bool isWholeScore(float s) {
    return s >= 0.0f && s <= 1013.0f && s == static_cast<float>(static_cast<std::int32_t>(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t used = 0;
    const auto a = takeTemplate(data, size, used);
    const auto b = takeTemplate(data, size, used);

    float ab = -1.0f, ba = -1.0f;
    const std::int32_t r = solmirra::compareVeinTemplates(a.get(), b.get(), &ab);
    require(r == solmirra::kSuccess || r == solmirra::kInvalidParameter, "102: unexpected result");
    require(r == solmirra::kSuccess ? isWholeScore(ab) : ab == 0.0f, "102: score out of range");
    // Both passes are searched and the better is kept: the order of the two must not matter.
    require(solmirra::compareVeinTemplates(b.get(), a.get(), &ba) == r && ba == ab, "102: order matters");

    float ex = -1.0f;
    const std::int32_t rex = solmirra::matchTemplatesEx(a.get(), b.get(), &ex);
    if (rex == solmirra::kBadMagic) {
        require(ex == -1.0f, "105: score written with a wrong magic");
    } else {
        require(rex == solmirra::kSuccess || rex == solmirra::kInvalidParameter, "105: unexpected result");
        require(rex == solmirra::kSuccess ? isWholeScore(ex) : ex == 0.0f, "105: score out of range");
    }
    return 0;
}
