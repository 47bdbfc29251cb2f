#include "engine_adapter/tests/fake_adapter_system.h"

namespace haskeld {

AdapterSystem& CurrentSystem() { return test::Fake(); }

namespace test {

FakeAdapterSystem& Fake() {
    static FakeAdapterSystem system;
    return system;
}

void FakeAdapterSystem::Reset() {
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
