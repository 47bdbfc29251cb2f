// The library's two process-wide objects, in one translation unit so that they are built in
// this order and destroyed in the reverse one: the capture buffer goes before the runtime.
#include "vein_sdk/capture_buffer_cache.h"
#include "vein_sdk/tarsendo_runtime.h"

namespace solmirra {
namespace {
TarsendoRuntime g_tarsendoRuntime;
CaptureBufferCache g_captureBufferCache;
}  // namespace

TarsendoRuntime& tarsendoRuntime() { return g_tarsendoRuntime; }
CaptureBufferCache& captureBufferCache() { return g_captureBufferCache; }

}  // namespace solmirra
