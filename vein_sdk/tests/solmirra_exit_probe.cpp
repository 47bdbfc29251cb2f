// solmirra_exit_probe DIR: loads DIR\Solmirra.dll, asks once for a descriptor and lets the
// process end with the library still loaded, so that a test can read from the runtime's call
// log what the library did to the runtime while the process was terminating.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vein_sdk/fixtures/scanner_images.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HMODULE module = LoadLibraryW((std::wstring(argv[1]) + L"\\Solmirra.dll").c_str());
    if (!module) return 3;
    using Fn = std::int32_t(WINAPI*)(const std::uint8_t*, std::int32_t, std::int32_t, void*);
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(104))));
    if (!fn) return 4;
    const auto image = solmirra::test_images::scannerFingerImage();
    std::vector<std::uint8_t> tmpl(6538);
    return fn(image.data(), 400, 200, tmpl.data()) == 0 ? 0 : 5;
}
