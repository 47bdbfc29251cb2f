// The adapter's shell sees the framework types beside <windows.h>: both must compile together.
#include <windows.h>

#include "platform/wbf/wbf_types.h"

static_assert(sizeof(KstHResult) == sizeof(HRESULT));
static_assert(sizeof(std::size_t) == sizeof(SIZE_T));
