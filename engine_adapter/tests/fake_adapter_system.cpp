/*
 * Routes CurrentSystem() to one process-wide fake, gives the fake vein SDK a free create function
 * that works through that fake, and puts every piece of fake state back to its defaults.
 */
#include "engine_adapter/tests/fake_adapter_system.h"

namespace haskeld {

AdapterSystem& CurrentSystem() { return test::Fake(); }

namespace test {

FakeAdapterSystem& Fake() {
    // A function-local static is built on first use, so all tests share this one object until
    // Reset is called.
    static FakeAdapterSystem system;
    return system;
}

std::int32_t KST_WINBIO_CALL FakeVeinSdk::CreateTemplate(const std::uint8_t* image, std::int32_t, std::int32_t,
                                                         void* tmpl) {
    FakeVeinSdk& sdk = Fake().veinSdk;
    ++sdk.createCalls;
    // The template is written only on a zero result, and the default createResult is 8, so by
    // default nothing is written.
    if (sdk.createResult == 0) WriteTemplate(static_cast<std::uint8_t*>(tmpl), image[0]);
    return sdk.createResult;
}

void FakeAdapterSystem::Reset() {
    // Blocks still live are freed here, so a leak must be checked before Reset.
    for (void* block : live) ::operator delete(block);
    live.clear();
    allocSizes.clear();
    failAllocationAt = 0;
    allocations = 0;
    ioCalls.clear();
    ioFails = false;
    ioLastError = 0;
    reply.clear();
    versionOk = true;
    major = 10;
    minor = 0;
    settings = FakeSettings{};
    veinSdk = FakeVeinSdk{};
    traces.clear();
}

}  // namespace test
}  // namespace haskeld
