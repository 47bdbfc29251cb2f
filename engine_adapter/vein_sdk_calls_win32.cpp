// The vein SDK as the DLL reaches it: the match call imported by ordinal 102 (so loading the
// adapter loads Solmirra), the unnamed image call looked up by ordinal 100 in the loaded module.
#include <windows.h>

#include "engine_adapter/adapter_system.h"

extern "C" std::int32_t WINAPI SolmirraMatchTemplates(const void* a, const void* b, float* score);

namespace haskeld {
namespace {

class SolmirraCalls final : public VeinSdkCalls {
public:
    CreateTemplateFromImageFn FindCreateTemplateFromImage() override {
        // Only the module already loaded with the adapter; never a load of our own.
        HMODULE module = ::GetModuleHandleW(L"Solmirra.dll");
        if (module == nullptr) return nullptr;
        FARPROC entry = ::GetProcAddress(module, MAKEINTRESOURCEA(100));
        return reinterpret_cast<CreateTemplateFromImageFn>(reinterpret_cast<void (*)()>(entry));
    }

    std::int32_t MatchTemplates(const void* a, const void* b, float* score) override {
        return SolmirraMatchTemplates(a, b, score);
    }
};

constinit SolmirraCalls g_veinSdk;

}  // namespace

VeinSdkCalls& SolmirraVeinSdk() { return g_veinSdk; }

}  // namespace haskeld
