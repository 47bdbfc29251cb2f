// The vein matcher: both payloads are unpacked to 100 x 200 images, the finger's edges found on
// rows 50, 100 and 150, one point per row placed at the finger's centre, and for each point the
// shift searched that best aligns a patch of one image with the other. The best two points, the
// consistency of their shifts, the finger width and the device codes give the score (0..1013).
// All arithmetic that reaches the score is single precision.
//
// Its parts: match_image.h (the image form), patch_search.h (patch costs and the shift search),
// vein_scoring.h (edges, pass weights, the score). This header holds the entry points the
// exports call.
//
// The entry points take no lengths. A header that says raw payload (20000 bytes) makes them read
// 20032 bytes of the record, more than the largest template (6538): a caller holding records
// of outside origin checks a record's length against its header before matching.
#pragma once

#include <cstdint>

#include "vein_sdk/match_image.h"
#include "vein_sdk/patch_search.h"
#include "vein_sdk/vein_scoring.h"

namespace solmirra {

// Ordinal 102. Null pointer -> 87 (score set to 0 when it can be); a header the matcher does not
// accept -> 87 with score 0; else result 0 and the score.
std::int32_t compareVeinTemplates(const void* a, const void* b, float* score);

// Ordinal 103: the prefilter on the caller's descriptors, then compareVeinTemplates when close.
std::int32_t fastMatchTemplates(const void* a, const void* b, const float* descA, const float* descB, float* score);

// Ordinal 105: magic of b, then of a (0x20000015, score untouched); with a descriptor in both,
// the prefilter on the stored descriptors; else compareVeinTemplates.
std::int32_t matchTemplatesEx(const void* a, const void* b, float* score);

}  // namespace solmirra
