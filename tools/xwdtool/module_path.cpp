#include "module_path.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "status_names.h"

namespace xwdtool {

Status findModulePath(std::string* path) {
  const char* chosen = std::getenv("XWDTOOL_MODULE");
  if (chosen != nullptr && *chosen != '\0') {
    *path = chosen;
    return statusOk;
  }
  std::vector<char> self(4096);
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  // readlink adds no terminator and cuts silently, so a result that fills the space counts as cut
  // off.
  if (length <= 0 || size_t(length) >= self.size() - 1)
    return statusSystemError;
  std::string executable(self.data(), size_t(length));
  const size_t slash = executable.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : executable.substr(0, slash);
  // The build tree keeps the module in ../lib; an installed tree in its
  // library directory, which may be multiarch (lib/x86_64-linux-gnu).
  const std::string libdir = XWDTOOL_INSTALL_LIBDIR;
  // For /opt/x/bin/xwdtool the first is /opt/x/bin/../lib/libxwdfilter.so. A relative libdir is
  // also taken from bin/, an absolute one as it is.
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
  // With neither present the first is still returned as a success, so that the failed open names a
  // path.
  return statusOk;
}

}  // namespace xwdtool
