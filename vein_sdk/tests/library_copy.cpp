#include "vein_sdk/tests/library_copy.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tarsendo/tarsendo_standin.h"

namespace solmirra::test {

// GetModuleFileNameW with a null module gives the running executable's path. The result keeps
// everything up to and including the last backslash; with no backslash, npos + 1 wraps to 0 and
// the result is empty.
std::wstring programDirectory() {
    wchar_t path[1024];
    DWORD n = GetModuleFileNameW(nullptr, path, 1024);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

std::string utf8(const std::wstring& wide) {
    // With a null buffer and length -1, the call returns the size needed, terminator included. The
    // string is sized n - 1 so the terminator is not part of it. A failure (0) or an empty input
    // (1) leaves the string empty.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

LibraryCopy::LibraryCopy(const std::wstring& name, Runtime runtime) {
    directory = programDirectory() + L"library_cases\\" + name + L"\\";
    std::error_code ec;
    // The error_code overload keeps a missing directory from throwing, so the first run of a case
    // starts the same as a rerun.
    std::filesystem::remove_all(std::filesystem::path(directory), ec);
    std::filesystem::create_directories(std::filesystem::path(directory));
    // FALSE lets the copy overwrite, though the directory was just emptied.
    CopyFileW((programDirectory() + L"Solmirra.dll").c_str(), (directory + L"Solmirra.dll").c_str(), FALSE);
    installRuntime(runtime);
    SetEnvironmentVariableW(tarsendo_standin::kLogVariable, (directory + L"tarsendo.log").c_str());
    SetEnvironmentVariableW(tarsendo_standin::kFailVariable, nullptr);
    SetEnvironmentVariableW(tarsendo_standin::kGateVariable, nullptr);
}

LibraryCopy::~LibraryCopy() {
    unload();
    SetEnvironmentVariableW(tarsendo_standin::kFailVariable, nullptr);
    SetEnvironmentVariableW(tarsendo_standin::kGateVariable, nullptr);
    SetEnvironmentVariableW(tarsendo_standin::kLogVariable, nullptr);
}

void LibraryCopy::installRuntime(Runtime runtime) const {
    if (runtime == Runtime::none) return;
    // Runtime::withoutErrorText takes the DLL from the tarsendo_without_err_str subfolder; the
    // model files always come from the program directory.
    const std::wstring from = programDirectory() + (runtime == Runtime::full ? L"" : L"tarsendo_without_err_str\\");
    CopyFileW((from + L"Tarsendo.dll").c_str(), (directory + L"Tarsendo.dll").c_str(), FALSE);
    for (const wchar_t* model : {L"tarsendo-init.aux1", L"tarsendo-predict.aux2"})
        CopyFileW((programDirectory() + model).c_str(), (directory + model).c_str(), FALSE);
}

void LibraryCopy::writeFile(const std::wstring& fileName, const std::string& content) const {
    // Truncating binary mode replaces the whole file and writes content byte for byte.
    std::ofstream out(std::filesystem::path(directory + fileName), std::ios::binary | std::ios::trunc);
    out << content;
}

HMODULE LibraryCopy::load() {
    module = LoadLibraryW((directory + L"Solmirra.dll").c_str());
    return module;
}

bool LibraryCopy::unload() {
    // Nothing loaded counts as unloaded.
    if (!module) return true;
    FreeLibrary(module);
    module = nullptr;
    // Looked up by full path after FreeLibrary: any other reference still held in the process
    // keeps the module and yields false.
    return GetModuleHandleW((directory + L"Solmirra.dll").c_str()) == nullptr;
}

std::vector<std::string> LibraryCopy::logLines() const {
    // A missing log opens as a failed stream, giving an empty vector.
    std::ifstream in(std::filesystem::path(directory + L"tarsendo.log"), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

PredictionGate::PredictionGate() {
    // Named after the process: test programs sharing a wineserver must not meet here.
    static int instances = 0;
    // The per-process counter gives consecutive gates in one process distinct objects.
    const std::wstring name =
        L"kestrova-tarsendo-gate-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++instances);
    // The count starts at 0, so each successful waitInside matches one arrival.
    inside_ = CreateSemaphoreW(nullptr, 0, 0x7fffffff, (name + tarsendo_standin::kGateInsideSuffix).c_str());
    // Manual reset, initially clear: once set, it stays set and every later prediction passes
    // without waiting.
    release_ = CreateEventW(nullptr, TRUE, FALSE, (name + tarsendo_standin::kGateReleaseSuffix).c_str());
    SetEnvironmentVariableW(tarsendo_standin::kGateVariable, name.c_str());
}

PredictionGate::~PredictionGate() {
    // Released before the variable is cleared and the handles closed, so predictions held inside
    // are not left waiting.
    release();
    SetEnvironmentVariableW(tarsendo_standin::kGateVariable, nullptr);
    if (inside_) CloseHandle(inside_);
    if (release_) CloseHandle(release_);
}

bool PredictionGate::waitInside(DWORD timeoutMs) {
    return inside_ && WaitForSingleObject(inside_, timeoutMs) == WAIT_OBJECT_0;
}

void PredictionGate::release() {
    if (release_) SetEvent(release_);
}

}  // namespace solmirra::test
