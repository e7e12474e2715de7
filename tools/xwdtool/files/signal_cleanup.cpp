#include "signal_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace xwdtool {

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void forget(CleanupRegistry* registry, const std::string& name) {
  auto& names = registry->names;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void* watch(void* argument) {
  auto* registry = static_cast<CleanupRegistry*>(argument);
  const sigset_t set = stopSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0)
      continue;
    // Held to the end: a thread that would add or rename a name waits for
    // the process to end.
    registry->lock.lock();
    if (registry->state == CleanupRegistry::State::finished) {
      registry->lock.unlock();
      return nullptr;
    }
    registry->state = CleanupRegistry::State::stopping;
    for (const std::string& name : registry->names)
      unlink(name.c_str());
    // Ended by the signal itself, its default action now that nothing is left.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + signal);
  }
}

}  // namespace

Status cleanupStart(CleanupRegistry* registry) {
  const sigset_t set = stopSignals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
    return statusSystemError;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  // Watching before the watcher can look: a signal may come at once.
  std::lock_guard<std::mutex> held(registry->lock);
  registry->state = CleanupRegistry::State::watching;
  if (pthread_create(&registry->watcher, nullptr, watch, registry) != 0) {
    registry->state = CleanupRegistry::State::idle;
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return statusSystemError;
  }
  return statusOk;
}

Status cleanupFinish(CleanupRegistry* registry) {
  {
    std::lock_guard<std::mutex> held(registry->lock);
    if (registry->state != CleanupRegistry::State::watching)
      return statusOk;
    registry->state = CleanupRegistry::State::finished;
  }
  // Wakes the watcher, which now only returns.
  pthread_kill(registry->watcher, SIGTERM);
  pthread_join(registry->watcher, nullptr);
  return statusOk;
}

Status cleanupCreate(CleanupRegistry* registry, const std::string& name, int flags, mode_t mode,
                     int* fd, int* error) {
  std::lock_guard<std::mutex> held(registry->lock);
  registry->names.push_back(name);
  do {
    *fd = open(name.c_str(), flags, mode);
  } while (*fd < 0 && errno == EINTR);
  if (*fd >= 0)
    return statusOk;
  *error = errno;
  registry->names.pop_back();
  return statusCreateFailed;
}

Status cleanupLink(CleanupRegistry* registry, const std::string& from, const std::string& name,
                   int* error) {
  std::lock_guard<std::mutex> held(registry->lock);
  if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    *error = errno;
    return statusWriteFailed;
  }
  registry->names.push_back(name);
  return statusOk;
}

Status cleanupRename(CleanupRegistry* registry, const std::string& name, const std::string& target,
                     int* error) {
  std::lock_guard<std::mutex> held(registry->lock);
  if (rename(name.c_str(), target.c_str()) != 0) {
    *error = errno;
    return statusWriteFailed;
  }
  forget(registry, name);
  return statusOk;
}

Status cleanupRemove(CleanupRegistry* registry, const std::string& name) {
  std::lock_guard<std::mutex> held(registry->lock);
  unlink(name.c_str());
  forget(registry, name);
  return statusOk;
}

}  // namespace xwdtool
