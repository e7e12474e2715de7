// What one run of the tool shares between its steps and threads: the cleanup
// registry and the facts about the process read once at the start.
#pragma once

#include <sys/types.h>

#include <string>

#include "picture_names.h"
#include "signal_cleanup.h"
#include "status_names.h"

namespace xwdtool {

struct RunContext {
  CleanupRegistry cleanup;
  std::string temporaryDirectory = "/tmp";  // TMPDIR when set: where streams are spooled
  mode_t newFileMode = 0644;                // 0666 less the umask: a new output's mode
  // Temporary files unnamed (O_TMPFILE) where the system allows; false when
  // XWDTOOL_NO_TMPFILE is set, which the tests use to run the named fallback.
  bool unnamedFiles = true;
};

// Reads the umask and the environment. Call while the process has one thread:
// the umask can only be read by setting it.
Status runContextInit(RunContext* context);

}  // namespace xwdtool
