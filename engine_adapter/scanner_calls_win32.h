// The fingerprint SDK's scanner calls over the DLL's scan-library imports.
#pragma once

namespace haskeld {

// At process attach: the SDK's scanner component gets the imported calls and its table
// becomes the one SDK parameter 4 installs.
void InstallSdkScannerCalls();

}  // namespace haskeld
