// What a loaded module exports and imports, read from its own directories in memory, so that
// tests check the DLL that ships instead of what its build files meant it to be.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wbfhost {

struct ExportEntry {
    std::uint32_t ordinal;
    std::string name;  // empty for an export by ordinal only
};

struct ImportEntry {
    bool byOrdinal;
    std::uint32_t ordinal;  // when byOrdinal
    std::string name;       // otherwise
};

struct ImportedModule {
    std::string dll;  // as the image names it
    std::vector<ImportEntry> entries;
};

std::vector<ExportEntry> ModuleExports(HMODULE module);
std::vector<ImportedModule> ModuleImports(HMODULE module);

// The imports from `dll` (compared without case); empty when the module imports nothing from it.
const ImportedModule* FindImports(const std::vector<ImportedModule>& imports, const std::string& dll);

bool SameDllName(const std::string& a, const std::string& b);

}  // namespace wbfhost
