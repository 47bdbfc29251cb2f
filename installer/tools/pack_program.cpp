// Packs a given copy of the bootstrapper around a package, with the program's own pack code:
// the shipped 32-bit program cannot run here to pack itself.
// Usage: perivox_pack_tool PROGRAM -pack -msi MSI -out OUT -prname NAME -filedsc DESCRIPTION -ver VERSION
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "installer/startup/pack_mode.h"
#include "installer/startup/pack_mode_win32.h"
#include "installer/core/startup_options.h"

namespace {

// The system's pack with `program` standing where the running module would.
class ProgramPackApi : public perivox::WindowsPackApi {
public:
    explicit ProgramPackApi(std::wstring program) : m_program(std::move(program)) {}

    std::uint32_t ModuleFileName(wchar_t* buffer, std::uint32_t size) override {
        if (size == 0) return 0;
        // Like GetModuleFileNameW: cut to the buffer, the full size returned when cut.
        const std::size_t n = m_program.size() < size ? m_program.size() : size - 1;
        wmemcpy(buffer, m_program.c_str(), n);
        buffer[n] = L'\0';
        return m_program.size() < size ? static_cast<std::uint32_t>(n) : size;
    }

private:
    std::wstring m_program;
};

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fwprintf(stderr, L"usage: perivox_pack_tool PROGRAM %ls\n", perivox::kPackInvalidParameters);
        return ERROR_INVALID_PARAMETER;
    }
    perivox::CStartupOptions options;
    options.ParseArguments(std::vector<std::wstring>(argv + 2, argv + argc));
    if (!options.m_bPackComplete) {
        std::fwprintf(stderr, L"%ls\n", perivox::kPackInvalidParameters);
        return ERROR_INVALID_PARAMETER;
    }
    ProgramPackApi api(argv[1]);
    if (!perivox::PackPackage(api, options)) {
        const DWORD error = GetLastError();
        std::fwprintf(stderr, L"%ls\n", perivox::PackFailedText(options.GetMsi(), options.GetOut(), error).c_str());
        return error ? static_cast<int>(error) : 1;
    }
    return 0;
}
