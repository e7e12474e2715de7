// Files no one else may read (mode 0600) that vanish with the process:
// unnamed (O_TMPFILE) in their directory and reached by other code through
// /proc/self/fd/N; where the file system or /proc does not allow that, under
// a hidden name made exclusively and registered for removal on a signal.
#pragma once

#include <string>

#include "picture_names.h"
#include "signal_cleanup.h"
#include "status_names.h"

namespace xwdtool {

struct PrivateFile {
  int fd = -1;           // open for reading and writing
  std::string name;      // the file's name; empty while it has none
  std::string openPath;  // what other code opens: /proc/self/fd/N, or name
};

// A new empty file in directory; a named one is prefix + a random suffix.
// unnamed false asks for a named file (the fallback, also for tests).
// statusCreateFailed with errno in *error.
Status privateFileCreate(CleanupRegistry* registry, const std::string& directory,
                         const std::string& prefix, bool unnamed, PrivateFile* file, int* error);
// Closes the file and removes its name, if it has one.
Status privateFileDiscard(CleanupRegistry* registry, PrivateFile* file);

// "/proc/self/fd/N" when opening it reaches fd's own file; statusSystemError
// where /proc is missing.
Status procFdPath(int fd, std::string* path);

// A name prefix + 12 random hexadecimal digits, for names made exclusively.
Status randomName(const std::string& prefix, std::string* name);

}  // namespace xwdtool
