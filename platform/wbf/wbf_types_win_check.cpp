// The adapter's shell sees the framework types beside <windows.h>: both must compile together.
#include <windows.h>

#include "platform/wbf/wbf_types.h"

static_assert(sizeof(KstHResult) == sizeof(HRESULT));
static_assert(sizeof(std::size_t) == sizeof(SIZE_T));

// The values the header falls back to where no platform header defines the codes.
static_assert(S_OK == static_cast<KstHResult>(0));
static_assert(E_NOTIMPL == static_cast<KstHResult>(0x80004001u));
static_assert(E_POINTER == static_cast<KstHResult>(0x80004003u));
static_assert(E_FAIL == static_cast<KstHResult>(0x80004005u));
static_assert(E_OUTOFMEMORY == static_cast<KstHResult>(0x8007000Eu));
static_assert(E_INVALIDARG == static_cast<KstHResult>(0x80070057u));
