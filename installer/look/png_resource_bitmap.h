// The page background as a bitmap: the "PNG" resource 1028 decoded into a 32-bit top-down
// DIB section (alpha copied, not premultiplied).
#pragma once

#include <windows.h>

#include <cstddef>

namespace perivox {

// Null when the resource is missing, does not decode or has no pixels. The caller owns it.
HBITMAP LoadPngResourceBitmap();
// The same from PNG bytes in memory.
HBITMAP CreatePngBitmap(const void* data, std::size_t size);

}  // namespace perivox
