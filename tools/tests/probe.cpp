// The program that the tests of tools/wine-run.sh run under Wine:
//   hang            never ends
//   hang-with-child starts a copy of itself that hangs, then hangs too
//   echo            copies one line of stdin to stdout
//   exit N          ends with status N
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

bool startHangingCopy() {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return false;
    wchar_t commandLine[MAX_PATH + 8];
    std::swprintf(commandLine, MAX_PATH + 8, L"\"%ls\" hang", self);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return false;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "exit") == 0 && argc > 2) return std::atoi(argv[2]);
    if (std::strcmp(mode, "echo") == 0) {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) return 1;
        std::fputs(line, stdout);
        return 0;
    }
    if (std::strcmp(mode, "hang-with-child") == 0 && !startHangingCopy()) return 3;
    if (std::strcmp(mode, "hang") != 0 && std::strcmp(mode, "hang-with-child") != 0) return 2;
    std::printf("hanging\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
