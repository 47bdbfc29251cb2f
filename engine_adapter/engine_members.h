// The engine interface table's members, in the table's order (the control-code members are in
// sensor_control.h). Each checks its pointers first and never throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wbf/wbf_types.h"

namespace haskeld {

KstHResult KST_WINBIO_CALL Attach(WINBIO_PIPELINE* Pipeline);
// Whatever frees the enrollment slots must do so while the context's Engine is still set:
// ReleaseEnrollmentSlots walks Engine->GetSampleHint() slots, and with Engine null it frees the
// array but none of the slot buffers.
KstHResult KST_WINBIO_CALL Detach(WINBIO_PIPELINE* Pipeline);
KstHResult KST_WINBIO_CALL ClearContext(WINBIO_PIPELINE* Pipeline);
KstHResult KST_WINBIO_CALL QueryPreferredFormat(WINBIO_PIPELINE* Pipeline, WINBIO_REGISTERED_FORMAT* StandardFormat,
                                                WINBIO_UUID* VendorFormat);
KstHResult KST_WINBIO_CALL QueryIndexVectorSize(WINBIO_PIPELINE* Pipeline, std::size_t* IndexElementCount);
KstHResult KST_WINBIO_CALL QueryHashAlgorithms(WINBIO_PIPELINE* Pipeline, std::size_t* AlgorithmCount,
                                               std::size_t* AlgorithmBufferSize, std::uint8_t** AlgorithmBuffer);
KstHResult KST_WINBIO_CALL SetHashAlgorithm(WINBIO_PIPELINE* Pipeline, std::size_t AlgorithmBufferSize,
                                            std::uint8_t* AlgorithmBuffer);
// The bench enrolls each user from exactly this many captures; a fingerprint engine's own
// GetSampleHint is its MaxModels setting.
KstHResult KST_WINBIO_CALL QuerySampleHint(WINBIO_PIPELINE* Pipeline, std::size_t* SampleHint);
// The bench places one of these before every VerifyFeatureSet and IdentifyFeatureSet, as the
// service does.
KstHResult KST_WINBIO_CALL AcceptSampleData(WINBIO_PIPELINE* Pipeline, WINBIO_BIR* SampleBuffer, std::size_t SampleSize,
                                            std::uint8_t Purpose, std::uint32_t* RejectDetail);
KstHResult KST_WINBIO_CALL ExportEngineData(WINBIO_PIPELINE* Pipeline, std::uint8_t Flags, WINBIO_BIR** SampleBuffer,
                                            std::size_t* SampleSize);
// Match is the flag the bench sums across iterations to label a claim matched or not.
KstHResult KST_WINBIO_CALL VerifyFeatureSet(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                            std::uint8_t SubFactor, std::uint8_t* Match, std::uint8_t** PayloadBlob,
                                            std::size_t* PayloadBlobSize, std::uint8_t** HashValue,
                                            std::size_t* HashSize, std::uint32_t* RejectDetail);
// With a probe nobody enrolled, every stored record is matched, so the bench's time grows with the
// users enrolled: 1, 10 and 50 prints, 1, 10 and 30 veins.
KstHResult KST_WINBIO_CALL IdentifyFeatureSet(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                              std::uint8_t* SubFactor, std::uint8_t** PayloadBlob,
                                              std::size_t* PayloadBlobSize, std::uint8_t** HashValue,
                                              std::size_t* HashSize, std::uint32_t* RejectDetail);
// The bench enrolls through the service's Enroll and adds up its committed results; a unit is
// ready only when that sum reaches the users wanted.
KstHResult KST_WINBIO_CALL CreateEnrollment(WINBIO_PIPELINE* Pipeline);
KstHResult KST_WINBIO_CALL UpdateEnrollment(WINBIO_PIPELINE* Pipeline, std::uint32_t* RejectDetail);
KstHResult KST_WINBIO_CALL GetEnrollmentStatus(WINBIO_PIPELINE* Pipeline, std::uint32_t* RejectDetail);
KstHResult KST_WINBIO_CALL GetEnrollmentHash(WINBIO_PIPELINE* Pipeline, std::uint8_t** HashValue,
                                             std::size_t* HashSize);
KstHResult KST_WINBIO_CALL CheckForDuplicate(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                             std::uint8_t* SubFactor, std::uint8_t* Duplicate);
KstHResult KST_WINBIO_CALL CommitEnrollment(WINBIO_PIPELINE* Pipeline, WINBIO_IDENTITY* Identity,
                                            std::uint8_t SubFactor, std::uint8_t* PayloadBlob, std::size_t PayloadSize);
KstHResult KST_WINBIO_CALL DiscardEnrollment(WINBIO_PIPELINE* Pipeline);
KstHResult KST_WINBIO_CALL NotifyPowerChange(WINBIO_PIPELINE* Pipeline, std::uint32_t PowerEventType);

}  // namespace haskeld
