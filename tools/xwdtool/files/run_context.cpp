#include "run_context.h"

#include <sys/stat.h>

#include <cstdlib>

namespace xwdtool {

Status runContextInit(RunContext* context) {
  const mode_t mask = umask(0);
  umask(mask);
  context->newFileMode = 0666 & ~mask;
  const char* directory = std::getenv("TMPDIR");
  context->temporaryDirectory = directory != nullptr && *directory != '\0' ? directory : "/tmp";
  const char* named = std::getenv("XWDTOOL_NO_TMPFILE");
  context->unnamedFiles = named == nullptr || *named == '\0';
  return statusOk;
}

}  // namespace xwdtool
