// The one exception of the installer: a Windows Installer or system code with its text.
#pragma once

#include <cstdint>
#include <string>

#include "installer/core/msi_api.h"

namespace perivox {

class CMsiException {
public:
    // The text comes from the thread's last installer error record, formatted on `install`,
    // else from the system's message table.
    explicit CMsiException(std::uint32_t code, MsiHandle install = 0);
    CMsiException(const CMsiException& other) = default;
    ~CMsiException() = default;

    std::wstring GetDescription() const { return m_strDescription; }

    std::uint32_t m_code;
    std::wstring m_strDescription;
};

}  // namespace perivox
