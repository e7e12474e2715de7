#include "module_path.h"
#include "picture_names.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "status_names.h"
#include "text_escape.h"

namespace xwdtool {

Status findModulePath(std::string* path) {
  const char* chosen = std::getenv("XWDTOOL_MODULE");
  if (chosen != nullptr && *chosen != '\0') {
    *path = chosen;
    return statusOk;
  }
  std::vector<char> self(4096);
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0 || size_t(length) >= self.size() - 1)
    return statusSystemError;
  std::string executable(self.data(), size_t(length));
  const size_t slash = executable.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : executable.substr(0, slash);
  // The build tree keeps the module in ../lib; an installed tree in its
  // library directory, which may be multiarch (lib/x86_64-linux-gnu).
  const std::string libdir = XWDTOOL_INSTALL_LIBDIR;
  const std::string candidates[] = {
      directory + "/../lib/libxwdfilter.so",
      (libdir.starts_with('/') ? libdir : directory + "/../" + libdir) + "/libxwdfilter.so"};
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), F_OK) == 0) {
      *path = candidate;
      return statusOk;
    }
  }
  *path = candidates[0];
  return statusOk;
}

Status loadModule(XwdModule* module, std::string* message) {
  std::string path;
  Status status = findModulePath(&path);
  if (status != statusOk) {
    *message =
        "cannot tell where the filter module is (/proc/self/exe unreadable)\n"
        "xwdtool: set XWDTOOL_MODULE to the path of libxwdfilter.so";
    return status;
  }
  dlerror();  // only this open's words
  status = xwdModuleOpen(path.c_str(), module);
  if (status == statusOk)
    return statusOk;
  const char* loader = dlerror();
  *message = "cannot load the filter module " + shownName(path) + ": " +
             (loader != nullptr ? shownName(loader) : statusName(status)) +
             "\nxwdtool: set XWDTOOL_MODULE to the path of libxwdfilter.so to load another";
  return status;
}

}  // namespace xwdtool
