// What a run of the installer does.
#pragma once

#include <cstdint>

namespace perivox {

enum InstallOperation : std::int32_t {
    kOperationInstall = 1,
    kOperationRepair = 2,
    kOperationModify = 3,
    kOperationRemove = 4,
    kOperationUpdate = 5,
};

}  // namespace perivox
