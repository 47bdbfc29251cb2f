// The five string readers of the installer: ask with a small buffer, then again with the size
// the installer reported plus one. Each returns the installer's code and fills `text` on
// success only.
#pragma once

#include <cstdint>
#include <string>

#include "installer/core/msi_api.h"

namespace perivox {

std::uint32_t GetRecordString(MsiHandle record, unsigned field, std::wstring& text);
std::uint32_t GetPropertyString(MsiHandle install, const wchar_t* name, std::wstring& text);
std::uint32_t GetTargetPathString(MsiHandle install, const wchar_t* folder, std::wstring& text);
// `install` may be 0: the record is formatted without the package's properties.
std::uint32_t FormatRecordString(MsiHandle install, MsiHandle record, std::wstring& text);
// Product information "VersionString" of `productCode`.
std::uint32_t GetProductVersionString(const wchar_t* productCode, std::wstring& text);

}  // namespace perivox
