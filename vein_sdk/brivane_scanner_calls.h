// The capture's scanner calls bound to the scanner library the DLL imports by ordinal.
#pragma once

#include "vein_sdk/scanner_calls.h"

namespace solmirra {

const ScannerCalls& brivaneScannerCalls();

}  // namespace solmirra
