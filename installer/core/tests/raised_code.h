// The installer error a call raised, for the tests of code that reports failures by exception.
#pragma once

#include <cstdint>
#include <functional>

#include "installer/core/msi_exception.h"

namespace perivox::test {

// The code of the CMsiException `run` raised; 0 when it ran through.
inline std::uint32_t RaisedCode(const std::function<void()>& run) {
    try {
        run();
    } catch (const CMsiException& e) {
        return e.m_code;
    }
    return 0;
}

}  // namespace perivox::test
