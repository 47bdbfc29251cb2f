// The DLL tests' samples: the service's BIR builder, and a handle to edit what it built.
#pragma once

#include <vector>

#include "engine_adapter/tools/image_bir.h"

namespace haskeld::test {

using haskeld_bir::BirFormat;
using haskeld_bir::BuildImageBir;
using haskeld_bir::kAnsi381HeadersSize;
using haskeld_bir::kAnsi381Owner;
using haskeld_bir::kAnsi381Type;
using haskeld_bir::kBirHeaderOffset;
using haskeld_bir::kFactorFingerprint;
using haskeld_bir::kPurposeEnroll;
using haskeld_bir::kPurposeVerify;
using haskeld_bir::kStandardDataOffset;

// The BIR root at the start of a sample, to edit its block offsets.
inline WINBIO_BIR& BirOf(std::vector<std::uint8_t>& sample) { return *reinterpret_cast<WINBIO_BIR*>(sample.data()); }

}  // namespace haskeld::test
