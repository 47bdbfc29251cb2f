// The sensor driver's private control codes: the unit's algorithm kind, the two indicator
// lights, and the codes a client may send through ControlUnit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wbf/wbf_types.h"

namespace haskeld {

inline constexpr std::uint32_t IOCTL_SENSOR_PASSTHROUGH_801 = 0x442004;
inline constexpr std::uint32_t IOCTL_SENSOR_PASSTHROUGH_802 = 0x442008;
inline constexpr std::uint32_t IOCTL_SENSOR_QUERY_ALGORITHM = 0x44200C;
inline constexpr std::uint32_t IOCTL_SENSOR_SET_INDICATORS = 0x442010;

inline constexpr std::uint8_t kLightOff = 0;
inline constexpr std::uint8_t kLightFull = 100;

// E_FAIL when the driver fails, answers fewer than 8 bytes or a non-zero status; the kind is
// not judged here.
KstHResult QueryAlgorithmKind(WINBIO_PIPELINE* pipeline, std::uint32_t* kind);

// E_FAIL when the driver fails, answers fewer than 4 bytes or a non-zero status. Callers ignore
// the result: a unit whose driver cannot set lights works without them.
KstHResult SetIndicatorLights(WINBIO_PIPELINE* pipeline, std::uint8_t successLevel, std::uint8_t failureLevel);

// One DeviceIoControl with the client's buffers. Sizes beyond 32 bits, or a null buffer with a
// size, are refused with E_INVALIDARG before anything is sent: the driver call takes 32-bit
// lengths and would otherwise be told a shorter or a wild buffer.
KstHResult ForwardControlCode(WINBIO_PIPELINE* pipeline, std::uint32_t controlCode, std::uint8_t* sendBuffer,
                              std::size_t sendBufferSize, std::uint8_t* receiveBuffer, std::size_t receiveBufferSize,
                              std::size_t* receiveDataSize, std::uint32_t* operationStatus);

KstHResult KST_WINBIO_CALL ControlUnit(WINBIO_PIPELINE* Pipeline, std::uint32_t ControlCode, std::uint8_t* SendBuffer,
                                       std::size_t SendBufferSize, std::uint8_t* ReceiveBuffer,
                                       std::size_t ReceiveBufferSize, std::size_t* ReceiveDataSize,
                                       std::uint32_t* OperationStatus);
KstHResult KST_WINBIO_CALL ControlUnitPrivileged(WINBIO_PIPELINE* Pipeline, std::uint32_t ControlCode,
                                                 std::uint8_t* SendBuffer, std::size_t SendBufferSize,
                                                 std::uint8_t* ReceiveBuffer, std::size_t ReceiveBufferSize,
                                                 std::size_t* ReceiveDataSize, std::uint32_t* OperationStatus);

}  // namespace haskeld
