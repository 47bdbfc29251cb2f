/*
 * Reads what a module mapped in memory exports and imports straight from its PE directories.
 * NtHeaders checks the DOS and NT signatures, Directory checks the index against the header's
 * directory count and rejects an empty entry, and At turns RVAs into pointers. Exports are listed
 * by ordinal with any name attached, imports per DLL in the image's order.
 */
#include "platform/wbf/service_host/pe_image.h"

#include <cctype>

namespace wbfhost {
namespace {

const IMAGE_NT_HEADERS* NtHeaders(HMODULE module) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

// Null when the headers are not valid, the optional header has too few directories for `index`, or
// the directory's RVA is zero.
const IMAGE_DATA_DIRECTORY* Directory(HMODULE module, int index) {
    const IMAGE_NT_HEADERS* nt = NtHeaders(module);
    if (!nt || nt->OptionalHeader.NumberOfRvaAndSizes <= static_cast<DWORD>(index)) return nullptr;
    const IMAGE_DATA_DIRECTORY* dir = &nt->OptionalHeader.DataDirectory[index];
    return dir->VirtualAddress ? dir : nullptr;
}

template <typename T>
const T* At(HMODULE module, DWORD rva) {
    return reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(module) + rva);
}

}  // namespace

// Compares byte by byte after lowering ASCII case: "KERNEL32.dll" equals "kernel32.DLL", while
// names of different length never match.
bool SameDllName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Entries of the name-ordinal table are indices into the function table, not biased by Base, so
// index i exports ordinal Base + i; e.g. Base 1 and i 0 give ordinal 1. Each index scans every
// name, and when several names point at one index, the last one scanned is kept.
std::vector<ExportEntry> ModuleExports(HMODULE module) {
    std::vector<ExportEntry> out;
    const IMAGE_DATA_DIRECTORY* dir = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!dir) return out;
    const auto* exp = At<IMAGE_EXPORT_DIRECTORY>(module, dir->VirtualAddress);
    const auto* functions = At<DWORD>(module, exp->AddressOfFunctions);
    const auto* names = At<DWORD>(module, exp->AddressOfNames);
    const auto* nameOrdinals = At<WORD>(module, exp->AddressOfNameOrdinals);
    for (DWORD i = 0; i < exp->NumberOfFunctions; ++i) {
        // A zero address marks an unused ordinal, so no entry is produced for it.
        if (functions[i] == 0) continue;  // a gap in the ordinal range
        ExportEntry e{exp->Base + i, {}};
        for (DWORD n = 0; n < exp->NumberOfNames; ++n)
            if (nameOrdinals[n] == i) e.name = At<char>(module, names[n]);
        out.push_back(e);
    }
    return out;
}

// Each ImportedModule keeps the DLL name as written in the image and its entries in table order;
// the list stops at the descriptor with a zero Name.
std::vector<ImportedModule> ModuleImports(HMODULE module) {
    std::vector<ImportedModule> out;
    const IMAGE_DATA_DIRECTORY* dir = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!dir) return out;
    for (const auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir->VirtualAddress); d->Name; ++d) {
        ImportedModule m{At<char>(module, d->Name), {}};
        // The lookup table keeps the names after binding has overwritten the address table.
        const DWORD table = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
        for (const auto* t = At<IMAGE_THUNK_DATA>(module, table); t->u1.AddressOfData; ++t) {
            if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal)) {
                // IMAGE_ORDINAL keeps only the low 16 bits that hold the ordinal.
                m.entries.push_back({true, static_cast<std::uint32_t>(IMAGE_ORDINAL(t->u1.Ordinal)), {}});
            } else {
                const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(t->u1.AddressOfData));
                m.entries.push_back({false, 0, reinterpret_cast<const char*>(byName->Name)});
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Returns a pointer into `imports`, valid only while that vector is unchanged; the first DLL whose
// name matches wins.
const ImportedModule* FindImports(const std::vector<ImportedModule>& imports, const std::string& dll) {
    for (const ImportedModule& m : imports)
        if (SameDllName(m.dll, dll)) return &m;
    return nullptr;
}

}  // namespace wbfhost
