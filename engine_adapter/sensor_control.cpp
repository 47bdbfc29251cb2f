#include "engine_adapter/sensor_control.h"

#include <cstring>
#include <limits>

#include "engine_adapter/adapter_system.h"
#include "engine_adapter/member_support.h"

namespace haskeld {
namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool ForwardableCode(std::uint32_t code) {
    return code == IOCTL_SENSOR_PASSTHROUGH_801 || code == IOCTL_SENSOR_PASSTHROUGH_802 ||
           code == IOCTL_SENSOR_QUERY_ALGORITHM;
}

bool BufferFits(const std::uint8_t* buffer, std::size_t size) {
    return size <= std::numeric_limits<std::uint32_t>::max() && (buffer != nullptr || size == 0);
}

KstHResult ControlUnitCommon(const char* name, WINBIO_PIPELINE* pipeline, std::uint32_t code, std::uint8_t* sendBuffer,
                             std::size_t sendBufferSize, std::uint8_t* receiveBuffer, std::size_t receiveBufferSize,
                             std::size_t* receiveDataSize, std::uint32_t* operationStatus) {
    return RunMember(name, [&]() -> KstHResult {
        if (pipeline == nullptr || receiveDataSize == nullptr || operationStatus == nullptr) {
            return E_POINTER;
        }
        if (!ForwardableCode(code)) {
            Trace(kTraceError, "%s: control code 0x%X refused", name, code);
            return E_INVALIDARG;
        }
        return ForwardControlCode(pipeline, code, sendBuffer, sendBufferSize, receiveBuffer, receiveBufferSize,
                                  receiveDataSize, operationStatus);
    });
}

}  // namespace

KstHResult QueryAlgorithmKind(WINBIO_PIPELINE* pipeline, std::uint32_t* kind) {
    std::uint8_t reply[8] = {};
    std::uint32_t returned = 0;
    std::uint32_t lastError = 0;
    if (!CurrentSystem().SensorIoControl(pipeline->SensorHandle, IOCTL_SENSOR_QUERY_ALGORITHM, nullptr, 0, reply,
                                         sizeof reply, &returned, &lastError)) {
        Trace(kTraceError, "QueryAlgorithmKind: driver failed, error %u", lastError);
        return E_FAIL;
    }
    if (returned < sizeof reply) {
        Trace(kTraceError, "QueryAlgorithmKind: %u bytes returned", returned);
        return E_FAIL;
    }
    const std::uint32_t status = ReadU32(reply);
    if (status != 0) {
        Trace(kTraceError, "QueryAlgorithmKind: status %u", status);
        return E_FAIL;
    }
    *kind = ReadU32(reply + 4);
    Trace(kTraceInfo, "QueryAlgorithmKind: kind %u", *kind);
    return S_OK;
}

KstHResult SetIndicatorLights(WINBIO_PIPELINE* pipeline, std::uint8_t successLevel, std::uint8_t failureLevel) {
    std::uint8_t levels[2] = {failureLevel, successLevel};
    std::uint8_t reply[4] = {};
    std::uint32_t returned = 0;
    std::uint32_t lastError = 0;
    if (!CurrentSystem().SensorIoControl(pipeline->SensorHandle, IOCTL_SENSOR_SET_INDICATORS, levels, sizeof levels,
                                         reply, sizeof reply, &returned, &lastError)) {
        Trace(kTraceError, "SetIndicatorLights: driver failed, error %u", lastError);
        return E_FAIL;
    }
    if (returned < sizeof reply || ReadU32(reply) != 0) {
        Trace(kTraceError, "SetIndicatorLights: %u bytes, status %u", returned, ReadU32(reply));
        return E_FAIL;
    }
    return S_OK;
}

KstHResult ForwardControlCode(WINBIO_PIPELINE* pipeline, std::uint32_t controlCode, std::uint8_t* sendBuffer,
                              std::size_t sendBufferSize, std::uint8_t* receiveBuffer, std::size_t receiveBufferSize,
                              std::size_t* receiveDataSize, std::uint32_t* operationStatus) {
    if (!BufferFits(sendBuffer, sendBufferSize) || !BufferFits(receiveBuffer, receiveBufferSize)) {
        Trace(kTraceError, "ForwardControlCode: buffer refused (send %llu, receive %llu)",
              static_cast<unsigned long long>(sendBufferSize), static_cast<unsigned long long>(receiveBufferSize));
        return E_INVALIDARG;
    }
    std::uint32_t returned = 0;
    std::uint32_t lastError = 0;
    if (!CurrentSystem().SensorIoControl(pipeline->SensorHandle, controlCode, sendBuffer,
                                         static_cast<std::uint32_t>(sendBufferSize), receiveBuffer,
                                         static_cast<std::uint32_t>(receiveBufferSize), &returned, &lastError)) {
        Trace(kTraceError, "ForwardControlCode: 0x%X failed, error %u", controlCode, lastError);
        *operationStatus = lastError;
        return E_FAIL;
    }
    *receiveDataSize = returned;
    *operationStatus = 0;
    return S_OK;
}

KstHResult KST_WINBIO_CALL ControlUnit(WINBIO_PIPELINE* Pipeline, std::uint32_t ControlCode, std::uint8_t* SendBuffer,
                                       std::size_t SendBufferSize, std::uint8_t* ReceiveBuffer,
                                       std::size_t ReceiveBufferSize, std::size_t* ReceiveDataSize,
                                       std::uint32_t* OperationStatus) {
    return ControlUnitCommon("ControlUnit", Pipeline, ControlCode, SendBuffer, SendBufferSize, ReceiveBuffer,
                             ReceiveBufferSize, ReceiveDataSize, OperationStatus);
}

// The same codes as the unprivileged member: the lights stay the adapter's own.
KstHResult KST_WINBIO_CALL ControlUnitPrivileged(WINBIO_PIPELINE* Pipeline, std::uint32_t ControlCode,
                                                 std::uint8_t* SendBuffer, std::size_t SendBufferSize,
                                                 std::uint8_t* ReceiveBuffer, std::size_t ReceiveBufferSize,
                                                 std::size_t* ReceiveDataSize, std::uint32_t* OperationStatus) {
    return ControlUnitCommon("ControlUnitPrivileged", Pipeline, ControlCode, SendBuffer, SendBufferSize, ReceiveBuffer,
                             ReceiveBufferSize, ReceiveDataSize, OperationStatus);
}

}  // namespace haskeld
