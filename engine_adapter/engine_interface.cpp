#include "engine_adapter/engine_interface.h"

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/engine_members.h"
#include "engine_adapter/member_support.h"
#include "engine_adapter/sensor_control.h"

namespace haskeld {
namespace {

// A reader that trusts Version 2.0 may read members of the later, longer table behind the 216
// bytes. They lie inside this zero-filled block, so they read as null rather than whatever the
// linker put next. 64 pointers is far more than any later table version adds.
constexpr std::size_t kLaterMemberRoom = 64;

struct EngineInterfaceBlock {
    WINBIO_ENGINE_INTERFACE table;
    void* laterMembers[kLaterMemberRoom];
};

constinit EngineInterfaceBlock g_interface = {
    {
        {2, 0},
        WINBIO_ADAPTER_TYPE_ENGINE,
        kEngineInterfaceSize,
        kAdapterId,
        Attach,
        Detach,
        ClearContext,
        QueryPreferredFormat,
        QueryIndexVectorSize,
        QueryHashAlgorithms,
        SetHashAlgorithm,
        QuerySampleHint,
        AcceptSampleData,
        ExportEngineData,
        VerifyFeatureSet,
        IdentifyFeatureSet,
        CreateEnrollment,
        UpdateEnrollment,
        GetEnrollmentStatus,
        GetEnrollmentHash,
        CheckForDuplicate,
        CommitEnrollment,
        DiscardEnrollment,
        ControlUnit,
        ControlUnitPrivileged,
        NotifyPowerChange,
        nullptr,
    },
    {},
};

}  // namespace

const WINBIO_ENGINE_INTERFACE& StaticEngineInterface() { return g_interface.table; }

std::size_t EngineInterfaceTailBytes() { return sizeof g_interface.laterMembers; }

}  // namespace haskeld

extern "C" KstHResult KST_WINBIO_CALL WbioQueryEngineInterface(
    WINBIO_ENGINE_INTERFACE** EngineInterface) {
    using namespace haskeld;
    return RunMember("WbioQueryEngineInterface", [&]() -> KstHResult {
        if (EngineInterface == nullptr) return E_POINTER;
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        if (CurrentSystem().QueryOsVersion(&major, &minor)) {
            Trace(kTraceInfo, "WbioQueryEngineInterface: Windows %u.%u", major, minor);
            if (major == 6 && (minor == 0 || minor == 1)) {
                g_interface.table.Version = {1, 0};
                g_interface.table.Size = kEngineInterfaceSize;
            }
        } else {
            Trace(kTraceError, "WbioQueryEngineInterface: version query failed, table stays 2.0");
        }
        *EngineInterface = &g_interface.table;
        return S_OK;
    });
}
