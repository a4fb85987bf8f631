// Injected file faults for one scope: set on construction, cleared on every way out.
#pragma once

#include "platform/file.h"

namespace quorvel::testing {

class FaultGuard {
public:
    explicit FaultGuard(FileFaults faults) { set_file_faults(faults); }
    ~FaultGuard() { set_file_faults({}); }
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;
};

}  // namespace quorvel::testing
