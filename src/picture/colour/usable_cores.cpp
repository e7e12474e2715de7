#include "usable_cores.h"

#include <sched.h>

#include <thread>

namespace xwdpicture {

Status usableCores(uint32_t* cores) {
  if (cores == nullptr)
    return statusNullArgument;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  const unsigned online = std::thread::hardware_concurrency();
  *cores = count > 0 ? uint32_t(count) : online > 0 ? online : 1;
  return statusOk;
}

}  // namespace xwdpicture
