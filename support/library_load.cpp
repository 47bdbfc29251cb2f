#include "support/library_load.h"

namespace support {
namespace {

constexpr std::uint32_t kFirstCapacity = 260;

// The flag form where the loader has it; a refusal of the flags falls to the full-path form,
// since the export alone does not prove the loader takes them.
template <typename FullPathLoad>
void* loadWithFlagsOr(LibraryLoader& loader, const wchar_t* path, std::uint32_t flags, FullPathLoad fullPathLoad) {
    if (loader.SearchFlagsPresent()) {
        if (void* module = loader.Load(path, flags)) return module;
        if (loader.LastError() != kErrorInvalidParameter) return nullptr;
    }
    return fullPathLoad();
}

}  // namespace

bool SystemLibraryPath(LibraryLoader& loader, const wchar_t* name, std::wstring& path) {
    std::wstring folder(kFirstCapacity, L'\0');
    // A short buffer is answered with the size needed; asked again at that size. Twice more at
    // most, should the answer keep growing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint32_t capacity = static_cast<std::uint32_t>(folder.size());
        const std::uint32_t length = loader.SystemDirectory(folder.data(), capacity);
        if (length == 0) return false;
        if (length < capacity) {
            folder.resize(length);
            if (folder.back() != L'\\') folder += L'\\';
            path = folder + name;
            return true;
        }
        folder.assign(length, L'\0');
    }
    return false;
}

void* LoadSystemLibrary(LibraryLoader& loader, const wchar_t* name) {
    return loadWithFlagsOr(loader, name, kLoadLibrarySearchSystem32, [&]() -> void* {
        std::wstring path;
        if (!SystemLibraryPath(loader, name, path)) return nullptr;
        return loader.Load(path.c_str(), kLoadWithAlteredSearchPath);
    });
}

void* LoadLibraryAtPath(LibraryLoader& loader, const wchar_t* path) {
    return loadWithFlagsOr(loader, path, kLoadLibrarySearchDllLoadDir | kLoadLibrarySearchSystem32,
                           [&] { return loader.Load(path, kLoadWithAlteredSearchPath); });
}

}  // namespace support
