#include "bench_decode.h"
#include "picture_names.h"

#include <cstdio>

#include "exit_codes.h"
#include "module_path.h"
#include "owned_bitmap.h"
#include "status_names.h"
#include "text_escape.h"
#include "tool_commands.h"
#include "xwd_decode.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace xwdtool {

int32_t deliveredRowLength(const char* path, uint64_t* length) {
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return statusOpenFailed;
  XwdPictureDescription description;
  const Status status = xwdPictureDescribe(file, &description);
  hkClose(file);
  if (status == statusOk)
    *length = description.deliveredRowBytes;
  xwdPictureDescriptionRelease(&description);
  return status;
}

// The path is handed on afresh at each step, so it must name something that can be opened
// repeatedly.
int32_t decodeToBitmap(const XwdModule& module, const char* path) {
  XwdInfo info;
  Status status = describeXwd(module, path, &info);
  if (status != statusOk)
    return status;
  uint64_t length = 0;
  status = deliveredRowLength(path, &length);
  if (status != statusOk)
    return status;
  // The upper bound keeps the cast to int32_t below exact: 2147483647 passes, 2147483648 is
  // refused.
  if (length < 1 || length > 0x7FFFFFFF || info.width < 1 || info.height < 1)
    return statusInconsistentHeader;
  HostBitmap* made = nullptr;
  status = xwdHostBitmapCreate(info.width, info.height, info.bitsPerPixel, int32_t(length), &made);
  if (status != statusOk)
    return status;
  // Declared before the request, which holds its pointer, so the bitmap outlives the load.
  const OwnedBitmap bitmap(made);
  // Each row lands in its place in the bitmap, exactly as long as delivered.
  LoadRequest request;
  status = xwdHostLoadRequestInit(&request, path, bitmap.get(), xwdHostStoreRow, length, 0);
  if (status == statusOk)
    status = module.load(&request);
  return status;
}

const CommandHelp& benchDecodeHelp() {
  static const std::vector<OptionSpec> options = {
      {"help", 'h', nullptr, "show this help and exit"},
  };
  static const CommandHelp help{
      "usage: xwdtool bench-decode FILE...\n",
      "Decodes each XWD file through fltLoad into a bitmap of the rows the module\n"
      "delivers and writes nothing: no pixel conversion, no output. What\n"
      "bench/compare-peers.sh times. FILE must be a regular file.\n",
      options, commonFooter};
  return help;
}

int runBenchDecode(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (parseArguments(args, benchDecodeHelp().options, &parsed, &error) != statusOk)
    return usageError("bench-decode", error);
  // Help is the only option, so any parsed option means help; it wins even when no file is named.
  if (!parsed.options.empty()) {
    std::fputs(helpText(benchDecodeHelp()).c_str(), stdout);
    return exitOk;
  }
  const std::vector<std::string>& files = parsed.operands;
  if (files.empty())
    return usageError("bench-decode", "bench-decode needs at least one file");
  XwdModule module;
  std::string message;
  if (loadModule(&module, &message) != statusOk) {
    std::fprintf(stderr, "xwdtool: %s\n", message.c_str());
    return exitUsage;
  }
  // One bad file does not stop the rest; it only changes the exit code.
  bool failed = false;
  for (const std::string& file : files) {
    const Status status = decodeToBitmap(module, file.c_str());
    if (status != statusOk) {
      std::fprintf(stderr, "xwdtool: %s: %s\n", shownName(file).c_str(),
                   statusName(status).c_str());
      failed = true;
    }
  }
  xwdModuleClose(&module);
  return failed ? exitSomeFailed : exitOk;
}

}  // namespace xwdtool
