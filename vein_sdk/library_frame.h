// What the library's entry point records for the rest of the library.
#pragma once

namespace solmirra {

// The library's own module handle (an HMODULE), kept at process attach; null before.
void* libraryModule();

// True once the entry point has seen the process detach of a terminating process, that is
// before the static destructors run at process exit: other DLLs may already be gone then.
bool processIsTerminating();

}  // namespace solmirra
