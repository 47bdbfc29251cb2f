/*
 * Windows form of ctLockedResource: a CRITICAL_SECTION is placed in the opaque 64-byte storage and
 * initialised by the constructor, entered and left through Holder, and deleted by the destructor
 * only while initialised is set.
 */
#include <windows.h>

#include <new>

#include "vein_sdk/ct_locked_resource.h"

namespace solmirra {

static_assert(sizeof(CRITICAL_SECTION) <= 64);

namespace {
CRITICAL_SECTION* section(unsigned char* storage) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage)); }
}  // namespace

ctLockedResource::ctLockedResource() {
    initialised = 0;
    InitializeCriticalSection(new (section_) CRITICAL_SECTION);
    initialised = 1;
}

ctLockedResource::~ctLockedResource() {
    if (initialised) DeleteCriticalSection(section(section_));
    initialised = 0;
}

void ctLockedResource::enter() { EnterCriticalSection(section(section_)); }
void ctLockedResource::leave() { LeaveCriticalSection(section(section_)); }

}  // namespace solmirra
