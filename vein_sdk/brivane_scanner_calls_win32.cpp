/*
 * Binds the portable ScannerCalls table to the scanner library: each forwarder passes its
 * arguments and its result straight through, and brivaneScannerCalls returns one constant table of
 * them by reference.
 */
#include "vein_sdk/brivane_scanner_calls.h"

#include "platform/brivane/brivane_api.h"

namespace solmirra {
namespace {

// Thin forwarders: the library's functions use the Windows calling convention, the table the
// portable one.
int getImageSize(void* handle, std::uint32_t sizeRecord[3]) { return BrivaneGetImageSize(handle, sizeRecord); }
int getImage(void* handle, std::uint8_t* buffer, void* reserved) { return BrivaneGetImage(handle, buffer, reserved); }
int setOptions(void* handle, std::uint32_t mask, std::uint32_t values) {
    return BrivaneSetOptions(handle, mask, values);
}
int getOptions(void* handle, std::uint32_t* options) { return BrivaneGetOptions(handle, options); }
int getDeviceInfo(void* handle, std::uint8_t record[16]) { return BrivaneGetDeviceInfo(handle, record); }
std::uint32_t getLastError() { return BrivaneGetLastError(); }
void setLastError(std::uint32_t code) { BrivaneSetLastError(code); }

// Aggregate initialisation, so the entries must follow the member order of ScannerCalls;
// constexpr, so the table needs no set-up at run time.
constexpr ScannerCalls kBrivane = {getImageSize,  getImage,     setOptions,  getOptions,
                                   getDeviceInfo, getLastError, setLastError};

}  // namespace

const ScannerCalls& brivaneScannerCalls() { return kBrivane; }

}  // namespace solmirra
