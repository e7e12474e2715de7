/*
 * Finds the filter module's file and holds the two references a request needs while it uses the
 * module. moduleBindingOpen secures the host kernel first, asks findModulePath for a file and then
 * opens it. A failed open leaves the binding empty and the reason as text; a successful one has to
 * be paired with moduleBindingRelease.
 */
#include "module_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xwdfilter/host_kernel.h"

namespace xwdpixbuf {

namespace {

Status copyPath(const char* from, char* path, size_t size) {
  const size_t length = std::strlen(from);
  // The terminator needs a byte too, so a size of 4096 takes at most 4095 characters. A longer
  // path is refused, because a cut one would name another file.
  if (length >= size)
    return statusOpenFailed;
  std::memcpy(path, from, length + 1);
  return statusOk;
}

// The folder of the file this code was loaded from.
Status ownFolder(char* folder, size_t size) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&findModulePath), &info) == 0 || info.dli_fname == nullptr)
    return statusOpenFailed;
  const char* slash = std::strrchr(info.dli_fname, '/');
  if (slash == nullptr)
    return copyPath(".", folder, size);
  // "/a/b.so" has its last slash at 2 and gives "/a". A file in the root gives an empty folder,
  // which still joins correctly with the slash findModulePath adds.
  const size_t length = size_t(slash - info.dli_fname);
  if (length >= size)
    return statusOpenFailed;
  std::memcpy(folder, info.dli_fname, length);
  folder[length] = '\0';
  return statusOk;
}

void say(char* reason, size_t size, const char* what, const char* detail) {
  std::snprintf(reason, size, "%s: %s", what, detail ? detail : "unknown reason");
}

}  // namespace

Status findModulePath(char* path, size_t size) {
  const char* chosen = std::getenv("XWD_PIXBUF_MODULE");
  // Neither this path nor the installed one is tested for existence: a missing file shows up only
  // when the module is opened.
  if (chosen != nullptr && *chosen != '\0')
    return copyPath(chosen, path, size);
  char folder[4096];
  if (ownFolder(folder, sizeof folder) == statusOk) {
    const int length = std::snprintf(path, size, "%s/%s", folder, XWD_PIXBUF_MODULE_RELATIVE);
    // snprintf returns the length it wanted, so a value of size or more means a cut path, which is
    // passed over.
    if (length > 0 && size_t(length) < size && access(path, F_OK) == 0)
      return statusOk;
  }
  return copyPath(XWD_PIXBUF_MODULE_INSTALLED, path, size);
}

Status moduleBindingOpen(ModuleBinding* binding, char* reason, size_t size) {
  *binding = ModuleBinding{};
  Dl_info host;
  if (dladdr(reinterpret_cast<void*>(&hkOpen), &host) == 0 || host.dli_fname == nullptr) {
    say(reason, size, "the XWD host kernel library cannot be found", nullptr);
    return statusOpenFailed;
  }
  // Already loaded as the loader's dependency: this only makes it global.
  binding->host = dlopen(host.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
  // With RTLD_NOLOAD, dlopen returns null for a library that is not in the process instead of
  // loading it.
  if (binding->host == nullptr) {
    say(reason, size, host.dli_fname, "the XWD host kernel library is not loaded");
    return statusOpenFailed;
  }
  char path[4096];
  if (findModulePath(path, sizeof path) != statusOk) {
    moduleBindingRelease(binding);
    say(reason, size, "the XWD filter module cannot be named", "path too long");
    return statusOpenFailed;
  }
  const Status status = xwdModuleOpen(path, &binding->module);
  if (status != statusOk) {
    // dlopen's own words name the file.
    const char* detail = dlerror();
    // The text is used before the release below, because a later dl call can overwrite what
    // dlerror returned.
    if (status == statusBadFormat || detail == nullptr)
      say(reason, size, path, "not the XWD filter module");
    else
      std::snprintf(reason, size, "%s", detail);
    moduleBindingRelease(binding);
    return statusOpenFailed;
  }
  // Kept mapped once loaded: the next request's open is only a reference.
  void* pin = dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // Gives back only the extra reference; the RTLD_NODELETE mark stays with the library.
  if (pin != nullptr)
    dlclose(pin);
  return statusOk;
}

Status moduleBindingRelease(ModuleBinding* binding) {
  // The module goes first, since its imports are bound to the host kernel. Clearing the binding
  // afterwards makes a second release do nothing.
  if (binding->module.handle != nullptr)
    xwdModuleClose(&binding->module);
  if (binding->host != nullptr)
    dlclose(binding->host);
  *binding = ModuleBinding{};
  return statusOk;
}

}  // namespace xwdpixbuf
