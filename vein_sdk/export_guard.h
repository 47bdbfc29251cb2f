// The frame every export runs its body in, so that no exception leaves the library: the
// library's own kstException gives back its result code, anything else can only be an
// allocation failure (8; OpenCV's exceptions are caught below us).
#pragma once

#include <cstdint>

#include "vein_sdk/kst_exception.h"
#include "vein_sdk/result_codes.h"

namespace solmirra {

template <typename Body>
std::int32_t guardedCall(Body body) noexcept {
    try {
        return body();
    } catch (const kstException& e) {
        return e.code;
    } catch (...) {
        return kNotEnoughMemory;
    }
}

}  // namespace solmirra
