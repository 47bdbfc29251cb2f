// What the members share of a unit's state: freeing its kept sample and its enrollment slots.
#include "engine_adapter/adapter_context.h"

#include "engine_adapter/adapter_system.h"

namespace haskeld {

void FreeSampleCopy(AdapterContext& context) {
    CurrentSystem().FreeLocal(context.SampleCopy);
    context.SampleCopy = nullptr;
    context.SampleCopySize = 0;
}

void ReleaseEnrollmentSlots(AdapterContext& context) {
    if (context.Slots == nullptr) return;
    AdapterSystem& system = CurrentSystem();
    // Slots are made only for an engine's sample hint; without an engine there is only the array.
    const std::uint32_t count = context.Engine != nullptr ? context.Engine->GetSampleHint() : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (context.Slots[i].Buffer != nullptr) {
            system.FreeLocal(context.Slots[i].Buffer);
            context.Slots[i].Buffer = nullptr;
        }
    }
    system.FreeLocal(context.Slots);
    context.Slots = nullptr;
}

}  // namespace haskeld
