// Output that never leaves a partial file, a stray temporary file or an
// exposed one. A file is written as a private file (private_file.h) in the
// destination's directory and put in place only once complete: an unnamed
// one is linked in (linkat of /proc/self/fd/N; over an existing file through
// a hidden name and rename), a named one renamed over the destination. A
// failure, or a signal, leaves an existing destination as it was. A symbolic
// link as target is written through to the file it names, as cp does; the
// replaced file keeps its mode, owner and group (where the system lets the
// tool give them), a new one gets 0666 less the umask.
// Standard output, and a target that is a device or FIFO, take the bytes as
// they are written, with no file between: the writer writes into a pipe of
// the tool's that a thread copies onward. (The module opens its file for
// reading and writing, which on a pipe or FIFO would make it a reader of its
// own output: a reader that closed the pipe, as head does, would then never
// be noticed and a full pipe would block for ever. The copy notices, drains
// the rest and reports the closed pipe.) Standard output redirected to a
// regular file goes through a private file copied to it on success, so that
// nothing is appended by a failed conversion and the descriptor's own offset
// and O_APPEND hold.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

#include "picture_names.h"
#include "private_file.h"
#include "run_context.h"
#include "status_names.h"

namespace xwdtool {

struct SafeOutput {
  enum class Way { replace, stream, copyToStandardOutput };
  std::string target;       // as given; "-" is standard output
  std::string destination;  // the file replaced: target through its links
  Way way = Way::replace;
  PrivateFile file;       // the file written, for replace and copy
  std::string writePath;  // what the writer opens
  int streamFd = -1;      // stream: where the bytes go
  int pipeIn = -1;        // stream: the pipe's end the writer reaches
  std::thread copier;     // stream: pipe to streamFd
  int copyError = 0;      // stream: errno of the copier's first failed write
  bool existed = false;   // destination was there at the start
  mode_t mode = 0;        // what destination gets
  uid_t owner = 0;        // an existing destination's, for the file replacing it
  gid_t group = 0;
  int error = 0;                      // errno of a failure; 0 when the system was not at fault
  std::string reason;                 // a failure in words, when errno alone does not say it
  std::vector<std::string> warnings;  // what succeeded only in part, one line each
};

// Prepares the write. statusCreateFailed (error or reason tell why) when the
// output cannot be made, also when the target is a directory or a dangling
// symbolic link.
Status safeOutputBegin(RunContext* context, const std::string& target, SafeOutput* output);
// Puts the complete file in place (on disk first: fsync), or copies it to
// standard output. statusWriteFailed with error. An owner and group the
// system refuses to give is a warning, not a failure.
Status safeOutputCommit(RunContext* context, SafeOutput* output);
// Drops what was written; the destination is untouched.
Status safeOutputAbandon(RunContext* context, SafeOutput* output);

}  // namespace xwdtool
