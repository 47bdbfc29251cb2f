// The library's error object for a failure deep inside a call; every export turns it back into
// its result code before returning (guardedCall, export_guard.h).
#pragma once

#include <cstdint>

namespace solmirra {

class kstException {
public:
    explicit kstException(std::int32_t resultCode) : code(resultCode) {}
    kstException(const kstException&) = default;
    kstException& operator=(const kstException&) = default;
    virtual ~kstException() = default;

    std::int32_t code;
};

}  // namespace solmirra
