// The extraction entry on one frame of the default size (320 x 480) made of the fuzz input:
// the input's first 153600 bytes are the frame (zero where the input is shorter); one byte
// more, when present, selects mode 1 by its low bit (the wider kernels), else mode 2. The
// frame and the 669-byte template are exactly as large as the caller offers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine_adapter/fingerprint_sdk/extraction/extract_view.h"
#include "engine_adapter/fingerprint_sdk/fuzz/fp_fuzz_input.h"
#include "engine_adapter/fingerprint_sdk/sdk_parameters.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

using namespace fpsdk;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kFrameBytes = 320 * 480;
    auto context = fuzz::NewContext();
    const bool modeOne = size > kFrameBytes && (data[kFrameBytes] & 1);
    if (modeOne) Require(SetSdkParameter(context.get(), 14, 1) == kSdkOk, "parameter 14");

    auto frame = std::make_unique<std::uint8_t[]>(kFrameBytes);  // zero-filled
    if (size != 0) std::memcpy(frame.get(), data, std::min(size, kFrameBytes));
    auto templ = std::make_unique<std::uint8_t[]>(TemplateBytes(1));
    std::memset(templ.get(), 0xAB, TemplateBytes(1));
    TemplateDescriptor descriptor{static_cast<std::uint32_t>(TemplateBytes(1)), templ.get()};

    const SdkResult r = ExtractView(context.get(), frame.get(), kFrameBytes, &descriptor);
    // The tuning set is process-wide: the next input starts from mode 2 again.
    if (modeOne) Require(SetSdkParameter(context.get(), 14, 2) == kSdkOk, "parameter 14");
    Require(r == kSdkOk || r == kSdkNoView, "extract: unexpected result");
    const std::uint8_t* t = templ.get();
    Require(TemplateKind(t) == kTemplateKindSingle, "extract: kind not 2");
    const std::uint8_t* view = TemplateView(t, 0);
    if (r == kSdkNoView) {
        Require(std::all_of(view, view + kViewRecordBytes, [](std::uint8_t b) { return b == 0; }),
                "extract: no view, yet view bytes written");
        Require(TemplateLength(t) == 0xABAB, "extract: no view, yet length written");
        return 0;
    }
    Require(TemplateLength(t) == TemplateBytes(1) && descriptor.size == TemplateBytes(1), "extract: length");
    Require(ValidateView(view, context.get()) == 0, "extract: invalid view");
    const int qualityClass = ViewQuality(view) >> 4;
    Require(qualityClass >= 1 && qualityClass <= 5 && (ViewQuality(view) & 0x0F) == 0, "extract: quality byte");
    return 0;
}
