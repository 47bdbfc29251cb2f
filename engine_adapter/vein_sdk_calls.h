// The two vein SDK calls of the vein engine. The DLL imports the match call by ordinal and
// looks up the unnamed image call in the loaded module at Initialize; tests give their own.
#pragma once

#include <cstdint>

#include "platform/wbf/wbf_types.h"

namespace haskeld {

// Ordinal 100 of the vein SDK: a 200 x 400 grey image (80,000 bytes) into a 6282-byte template.
using CreateTemplateFromImageFn = std::int32_t(KST_WINBIO_CALL*)(const std::uint8_t* image, std::int32_t height,
                                                                 std::int32_t width, void* tmpl);

class VeinSdkCalls {
public:
    // Ordinal 100 of the already loaded vein SDK module, without loading it; null when the
    // module or the ordinal is missing.
    virtual CreateTemplateFromImageFn FindCreateTemplateFromImage() = 0;
    // Ordinal 102: 0 with the score, non-zero for a template the SDK does not accept.
    virtual std::int32_t MatchTemplates(const void* a, const void* b, float* score) = 0;

protected:
    ~VeinSdkCalls() = default;
};

}  // namespace haskeld
