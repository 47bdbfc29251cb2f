#include "installer/core/msi_api.h"

#include <cstdlib>

namespace perivox {

namespace {
MsiApi* g_msi = nullptr;
}  // namespace

MsiApi* CurrentMsi() { return g_msi; }

MsiApi& Msi() {
    // Every caller runs after the start-up (or a test) chose the library.
    if (!g_msi) std::abort();
    return *g_msi;
}

void SetMsi(MsiApi* api) { g_msi = api; }

ScopedMsi::ScopedMsi(MsiApi& api) : previous_(g_msi) { g_msi = &api; }
ScopedMsi::~ScopedMsi() { g_msi = previous_; }

void MsiHandleHolder::reset(MsiHandle h) {
    if (handle_ && g_msi) g_msi->CloseHandle(handle_);
    handle_ = h;
}

}  // namespace perivox
