// A shell link read back as the shell reads it, for the tests and the installer road that check
// the shortcuts an installation made. COM must be initialised on the calling thread.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace support::test {

struct ShellLink {
    bool read = false;  // the link loaded and names a target
    std::wstring target, arguments, folder;
};

inline ShellLink ReadShellLink(const std::wstring& path) {
    ShellLink link;
    IShellLinkW* shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell))))
        return link;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH * 2] = {};
            if (SUCCEEDED(shell->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) link.target = text;
            text[0] = 0;
            if (SUCCEEDED(shell->GetArguments(text, MAX_PATH * 2))) link.arguments = text;
            text[0] = 0;
            if (SUCCEEDED(shell->GetWorkingDirectory(text, MAX_PATH * 2))) link.folder = text;
            link.read = !link.target.empty();
        }
        file->Release();
    }
    shell->Release();
    return link;
}

}  // namespace support::test
