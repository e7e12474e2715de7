// The system's words for an errno value, as messages quote them.
#pragma once

#include <string>

namespace xwdtool {

// strerror's text ("No such file or directory"); "failed" for 0, when the
// system was not at fault. Safe on any thread.
std::string systemReason(int error);

}  // namespace xwdtool
