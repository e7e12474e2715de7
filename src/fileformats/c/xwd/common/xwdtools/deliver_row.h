// Handing one decoded row to the host.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// Calls the request's rowCallback for row rowIndex of height rows, with the
// first and last row marked in the flags; returns the callback's result.
Status deliverRow(const LoadRequest* request, const uint8_t* row, uint32_t rowIndex,
                  uint32_t height);

}  // namespace xwd
