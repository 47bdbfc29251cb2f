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

// Named members: the compiler refuses any two given out of the table's order, so a swap of
// two members of the same signature cannot slip through.
constinit EngineInterfaceBlock g_interface = {
    .table =
        {
            .Version = {2, 0},
            .Type = WINBIO_ADAPTER_TYPE_ENGINE,
            .Size = kEngineInterfaceSize,
            .AdapterId = kAdapterId,
            .Attach = Attach,
            .Detach = Detach,
            .ClearContext = ClearContext,
            .QueryPreferredFormat = QueryPreferredFormat,
            .QueryIndexVectorSize = QueryIndexVectorSize,
            .QueryHashAlgorithms = QueryHashAlgorithms,
            .SetHashAlgorithm = SetHashAlgorithm,
            .QuerySampleHint = QuerySampleHint,
            .AcceptSampleData = AcceptSampleData,
            .ExportEngineData = ExportEngineData,
            .VerifyFeatureSet = VerifyFeatureSet,
            .IdentifyFeatureSet = IdentifyFeatureSet,
            .CreateEnrollment = CreateEnrollment,
            .UpdateEnrollment = UpdateEnrollment,
            .GetEnrollmentStatus = GetEnrollmentStatus,
            .GetEnrollmentHash = GetEnrollmentHash,
            .CheckForDuplicate = CheckForDuplicate,
            .CommitEnrollment = CommitEnrollment,
            .DiscardEnrollment = DiscardEnrollment,
            .ControlUnit = ControlUnit,
            .ControlUnitPrivileged = ControlUnitPrivileged,
            .NotifyPowerChange = NotifyPowerChange,
            .Reserved_1 = nullptr,
        },
    .laterMembers = {},
};

}  // namespace

const WINBIO_ENGINE_INTERFACE& StaticEngineInterface() { return g_interface.table; }

std::size_t EngineInterfaceTailBytes() { return sizeof g_interface.laterMembers; }

}  // namespace haskeld

extern "C" KstHResult KST_WINBIO_CALL WbioQueryEngineInterface(WINBIO_ENGINE_INTERFACE** EngineInterface) {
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
