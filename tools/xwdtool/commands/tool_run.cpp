#include <cstdio>

#include "module_path.h"
#include "tool_commands.h"

namespace xwdtool {

Status startRun(RunContext* context, XwdModule* module) {
  Status status = runContextInit(context);
  if (status == statusOk)
    status = cleanupStart(&context->cleanup);
  if (status != statusOk) {
    std::fprintf(stderr, "xwdtool: cannot watch for signals: %s\n", statusName(status).c_str());
    return status;
  }
  std::string message;
  status = loadModule(module, &message);
  if (status != statusOk) {
    std::fprintf(stderr, "xwdtool: %s\n", message.c_str());
    cleanupFinish(&context->cleanup);
  }
  return status;
}

Status finishRun(RunContext* context, XwdModule* module) {
  cleanupFinish(&context->cleanup);
  return xwdModuleClose(module);
}

}  // namespace xwdtool
