// A private copy of Solmirra.dll in a directory of its own, for tests whose subject is state
// that lives until the library unloads (the vein feature runtime, the capture buffer): each
// case loads and unloads its own copy. Windows-only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace solmirra::test {

// The folder of the running test program, with a trailing backslash.
std::wstring programDirectory();

enum class Runtime { none, full, withoutErrorText };

struct LibraryCopy {
    // Creates (afresh) programDirectory() + "library_cases\\" + name, copies Solmirra.dll into
    // it and, unless `runtime` is none, the Tarsendo.dll stand-in and its two model files.
    LibraryCopy(const std::wstring& name, Runtime runtime);
    ~LibraryCopy();

    HMODULE load();
    // FreeLibrary of the copy; true when the module is gone afterwards.
    bool unload();

    // Copies the stand-in (or a model file) in later, to show that a failed load is retried.
    void installRuntime(Runtime runtime) const;
    void writeFile(const std::wstring& fileName, const std::string& content) const;

    // The stand-in's call log for this copy (it is pointed there by the constructor).
    std::vector<std::string> logLines() const;

    std::wstring directory;  // with a trailing backslash
    HMODULE module = nullptr;
};

// UTF-8 form of a wide path, as the library hands it to the runtime.
std::string utf8(const std::wstring& wide);

// Holds the stand-in's predictions inside until released (TARSENDO_STANDIN_GATE), so that a
// test knows how many are inside at once instead of hoping a delay makes them meet. While it
// lives, every prediction of the process goes through it.
class PredictionGate {
public:
    PredictionGate();
    // Releases whatever is still held.
    ~PredictionGate();
    PredictionGate(const PredictionGate&) = delete;
    PredictionGate& operator=(const PredictionGate&) = delete;

    // Waits until one more prediction is inside; false after `timeoutMs`.
    bool waitInside(DWORD timeoutMs);
    // Lets every prediction through, those held and those to come.
    void release();

private:
    HANDLE inside_ = nullptr;
    HANDLE release_ = nullptr;
};

}  // namespace solmirra::test
