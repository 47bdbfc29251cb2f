/*
 * Finds and rewrites the import address table slots through which a loaded module calls imported
 * functions. Find walks the import descriptors, matches the DLL and function names through the
 * lookup table and returns the slot at the same index in the address table. WriteImportSlot lifts
 * page protection for one pointer-sized write, and ImportReplacements records each slot with its
 * prior value so Restore can put them back.
 */
#include "platform/wbf/service_host/import_patch.h"

#include <cstdint>
#include <cstring>

#include "platform/wbf/service_host/pe_image.h"

namespace wbfhost {
namespace {

// Turns a relative virtual address into a pointer inside the mapped image.
template <typename T>
T* At(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(module) + rva);
}

// `dll` keeps the name as the image spells it, for the "dll!function" labels.
struct SlotFind {
    void** slot = nullptr;
    std::string dll;
};

SlotFind Find(HMODULE module, const std::string& dll, const std::string& function) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = At<const IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return {};
    // The descriptor array ends at an entry whose Name is zero.
    for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); d->Name; ++d) {
        const char* name = At<const char>(module, d->Name);
        if (!dll.empty() && !SameDllName(name, dll)) continue;
        // After binding, the address table holds addresses instead of names, so only the lookup
        // table can identify a slot.
        if (!d->OriginalFirstThunk) continue;  // no names left to find the slot by
        auto* names = At<IMAGE_THUNK_DATA>(module, d->OriginalFirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA>(module, d->FirstThunk);
        // The lookup table and address table are parallel, so the two pointers advance together
        // and a name's index is its slot's index; imports by ordinal are passed over and the first
        // name match wins.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            if (function == reinterpret_cast<const char*>(byName->Name))
                return {reinterpret_cast<void**>(&slots->u1.Function), name};
        }
    }
    return {};
}

}  // namespace

void** FindImportSlot(HMODULE module, const std::string& dll, const std::string& function) {
    return Find(module, dll, function).slot;
}

bool WriteImportSlot(void** slot, void* value) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return false;
    *slot = value;
    DWORD ignored = 0;
    // The old protection is put back so the table's pages keep the loader's settings; a failure
    // here is not reported.
    VirtualProtect(slot, sizeof(void*), old, &ignored);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
    return true;
}

// The original is read before the write and an entry is recorded only when the write succeeded, so
// Restore never writes a slot that was not changed.
void* ImportReplacements::Replace(HMODULE module, const std::string& dll, const std::string& function,
                                  void* replacement) {
    const SlotFind found = Find(module, dll, function);
    if (!found.slot) return nullptr;
    void* original = *found.slot;
    if (!WriteImportSlot(found.slot, replacement)) return nullptr;
    entries_.push_back({found.slot, original, found.dll + "!" + function});
    return original;
}

// E.g. slot A holding X is replaced by Y, then by Z: entries (A,X) then (A,Y); walking back writes
// Y, then X. Clearing afterwards stops the destructor from writing the slots a second time.
void ImportReplacements::Restore() {
    // Backwards, so that a slot replaced twice ends with its first value.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) WriteImportSlot(it->slot, it->original);
    entries_.clear();
}

std::vector<std::string> ImportReplacements::Replaced() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.label);
    return out;
}

}  // namespace wbfhost
