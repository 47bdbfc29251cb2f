// The engine interface table the service finds through the library's one export.
#pragma once

#include "platform/wbf/wbf_types.h"

namespace haskeld {

inline constexpr WINBIO_UUID kAdapterId = {
    0xB876FDC8, 0x34E7, 0x471A, {0x82, 0xC8, 0x9C, 0xBA, 0x6A, 0x35, 0x38, 0xEC}};

// Size of the version-1.0 table, written also while Version reads 2.0.
inline constexpr std::size_t kEngineInterfaceSize = 216;

// The static table itself, for tests that look past its end.
const WINBIO_ENGINE_INTERFACE& StaticEngineInterface();
// Bytes behind the table that belong to it and read as zero.
std::size_t EngineInterfaceTailBytes();

}  // namespace haskeld

// The library's one export. Applies the version rule (Windows 6.0 and 6.1 read 1.0; every other
// version, and a failed version query, keeps 2.0) to the static table and stores its address.
// E_POINTER for null.
extern "C" KstHResult KST_WINBIO_CALL WbioQueryEngineInterface(WINBIO_ENGINE_INTERFACE** EngineInterface);
