// What the tool removes when it is stopped: the named temporary files it holds
// at that moment (unnamed ones, O_TMPFILE and spools, go with the process).
//
// SIGINT, SIGTERM and SIGHUP are blocked in every thread and taken by one
// watching thread with sigwait, which removes the registered names under the
// registry's lock and then ends the process by the same signal, so that the
// shell sees 128 + its number and a loop around the tool stops. No signal
// handler runs, so no code needs to be async-signal-safe and the registry is
// an ordinary record owned by main, not global state. SIGPIPE and SIGXFSZ are
// ignored: a closed pipe or a file-size limit then fails the write (EPIPE,
// EFBIG), which the tool reports and cleans up after like any failed write.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "picture_names.h"
#include "status_names.h"

namespace xwdtool {

struct CleanupRegistry {
  std::mutex lock;
  enum class State { idle, watching, finished, stopping } state = State::idle;
  std::vector<std::string> names;  // files to remove if a signal comes
  pthread_t watcher{};
};

// Blocks the three signals in the calling thread (and every thread it starts
// afterwards), ignores SIGPIPE and SIGXFSZ and starts the watching thread.
// Call before any other thread exists. statusSystemError when it cannot.
Status cleanupStart(CleanupRegistry* registry);
// Ends the watching thread; nothing registered is removed. The registry may
// then be destroyed.
Status cleanupFinish(CleanupRegistry* registry);

// open(name, flags, mode) with name registered, as one step that a signal
// cannot split: a file the signal's cleanup misses is never made. *fd is the
// descriptor; on failure *error is errno.
Status cleanupCreate(CleanupRegistry* registry, const std::string& name, int flags, mode_t mode,
                     int* fd, int* error);
// linkat(from, name) following from's link (a /proc/self/fd path), with name
// registered when it succeeds.
Status cleanupLink(CleanupRegistry* registry, const std::string& from, const std::string& name,
                   int* error);
// rename(name, target) with name no longer registered, in one step.
Status cleanupRename(CleanupRegistry* registry, const std::string& name, const std::string& target,
                     int* error);
// unlink(name) with name no longer registered.
Status cleanupRemove(CleanupRegistry* registry, const std::string& name);

}  // namespace xwdtool
