// Native builds (tests and tools) have no critical section; a mutex gives the same exclusion.
#include <mutex>
#include <new>

#include "vein_sdk/ct_locked_resource.h"

namespace solmirra {

static_assert(sizeof(std::mutex) <= 64);

namespace {
std::mutex* mutexIn(unsigned char* storage) { return std::launder(reinterpret_cast<std::mutex*>(storage)); }
}  // namespace

ctLockedResource::ctLockedResource() {
    initialised = 0;
    new (section_) std::mutex;
    initialised = 1;
}

ctLockedResource::~ctLockedResource() {
    if (initialised) mutexIn(section_)->~mutex();
    initialised = 0;
}

void ctLockedResource::enter() { mutexIn(section_)->lock(); }
void ctLockedResource::leave() { mutexIn(section_)->unlock(); }

}  // namespace solmirra
