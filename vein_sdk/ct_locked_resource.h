// The lock of the library's shared state: a critical section that is deleted only if it was
// initialised. Entered through `ctLockedResource::Holder`, which leaves it on every exit path.
#pragma once

#include <cstdint>

namespace solmirra {

class ctLockedResource {
public:
    ctLockedResource();
    virtual ~ctLockedResource();
    ctLockedResource(const ctLockedResource&) = delete;
    ctLockedResource& operator=(const ctLockedResource&) = delete;

    void enter();
    void leave();

    class Holder {
    public:
        explicit Holder(ctLockedResource& lock) : lock_(lock) { lock_.enter(); }
        ~Holder() { lock_.leave(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        ctLockedResource& lock_;
    };

    std::int32_t initialised = 0;

private:
    // Room for the platform's critical section (a CRITICAL_SECTION on Windows), kept opaque so
    // that this header needs no system header.
    alignas(16) unsigned char section_[64];
};

}  // namespace solmirra
