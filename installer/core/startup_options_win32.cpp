#include <windows.h>

#include <shellapi.h>

#include "installer/core/startup_options.h"

namespace perivox {

void CStartupOptions::Parse(const wchar_t* commandLine) {
    int count = 0;
    // An empty line gives the program's path as the only argument, which is no option.
    LPWSTR* argv = CommandLineToArgvW(commandLine ? commandLine : L"", &count);
    std::vector<std::wstring> arguments;
    if (argv) {
        for (int i = 0; i < count; ++i) arguments.emplace_back(argv[i]);
        LocalFree(argv);
    }
    ParseArguments(arguments);
}

}  // namespace perivox
