// Verification, identification and enrollment: not offered yet. Each answers E_NOTIMPL so the
// table is complete and the service sees a defined answer.
#include "engine_adapter/engine_members.h"
#include "engine_adapter/member_support.h"

namespace haskeld {

KstHResult KST_WINBIO_CALL VerifyFeatureSet(WINBIO_PIPELINE*, WINBIO_IDENTITY*, std::uint8_t,
                                            std::uint8_t*, std::uint8_t**, std::size_t*,
                                            std::uint8_t**, std::size_t*, std::uint32_t*) {
    return RunMember("VerifyFeatureSet", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL IdentifyFeatureSet(WINBIO_PIPELINE*, WINBIO_IDENTITY*, std::uint8_t*,
                                              std::uint8_t**, std::size_t*, std::uint8_t**,
                                              std::size_t*, std::uint32_t*) {
    return RunMember("IdentifyFeatureSet", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL CreateEnrollment(WINBIO_PIPELINE*) {
    return RunMember("CreateEnrollment", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL UpdateEnrollment(WINBIO_PIPELINE*, std::uint32_t*) {
    return RunMember("UpdateEnrollment", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL GetEnrollmentStatus(WINBIO_PIPELINE*, std::uint32_t*) {
    return RunMember("GetEnrollmentStatus", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL GetEnrollmentHash(WINBIO_PIPELINE*, std::uint8_t**, std::size_t*) {
    return RunMember("GetEnrollmentHash", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL CheckForDuplicate(WINBIO_PIPELINE*, WINBIO_IDENTITY*, std::uint8_t*,
                                             std::uint8_t*) {
    return RunMember("CheckForDuplicate", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL CommitEnrollment(WINBIO_PIPELINE*, WINBIO_IDENTITY*, std::uint8_t,
                                            std::uint8_t*, std::size_t) {
    return RunMember("CommitEnrollment", [] { return E_NOTIMPL; });
}

KstHResult KST_WINBIO_CALL DiscardEnrollment(WINBIO_PIPELINE*) {
    return RunMember("DiscardEnrollment", [] { return E_NOTIMPL; });
}

}  // namespace haskeld
