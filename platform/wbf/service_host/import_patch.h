// Replacing a loaded module's imports in its import address table, so that the DLL under test
// calls the host instead of the system while staying the DLL that ships.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wbfhost {

// The address-table slot through which `module` calls `function` imported by name from `dll`
// (compared without case; an empty `dll` takes the first DLL that supplies the name); null
// when the module does not import it.
void** FindImportSlot(HMODULE module, const std::string& dll, const std::string& function);

// Stores `value` in the slot, lifting the page's protection for the write; false when the
// protection cannot be changed.
bool WriteImportSlot(void** slot, void* value);

// A set of replaced slots, each put back by the destructor (or by Restore).
class ImportReplacements {
public:
    ImportReplacements() = default;
    ~ImportReplacements() { Restore(); }
    ImportReplacements(const ImportReplacements&) = delete;
    ImportReplacements& operator=(const ImportReplacements&) = delete;

    // Points the slot at `replacement` and returns what it held, or null when the module does
    // not import the function (nothing is changed then).
    void* Replace(HMODULE module, const std::string& dll, const std::string& function, void* replacement);
    void Restore();
    // The module was unloaded and its slots with it: nothing is put back.
    void Forget() { entries_.clear(); }

    // "dll!function" for every slot replaced, in order.
    std::vector<std::string> Replaced() const;

private:
    struct Entry {
        void** slot;
        void* original;
        std::string label;
    };
    std::vector<Entry> entries_;
};

}  // namespace wbfhost
