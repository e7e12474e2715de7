// How many threads a step of the tool may use: the cores this process may
// run on (its affinity, so that `taskset -c 0` means one), not the machine's.
#pragma once

#include <cstdint>

#include "status_names.h"

namespace xwdpicture {

// At least 1.
Status usableCores(uint32_t* cores);

}  // namespace xwdpicture
