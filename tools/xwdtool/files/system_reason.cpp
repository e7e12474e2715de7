#include "system_reason.h"

#include <cstring>

namespace xwdtool {

std::string systemReason(int error) {
  if (error == 0)
    return "failed";
  // The GNU strerror_r: strerror itself may share a buffer between threads.
  char buffer[128];
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace xwdtool
